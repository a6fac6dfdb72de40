// mirandol's window under a real window manager: the whole window, title bar and borders
// included, keeps within the work area, and a screen that is only too short for the form
// scrolls it down alone, the window taking the vertical scroll bar's width as well.
#include <QScrollBar>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <thread>

#include "MirandolFixture.h"

// Beside the rectangle's own namespace, for the failure messages.
static std::ostream& operator<<(std::ostream& out, const XClient::Rectangle& r) {
  return out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

namespace {

struct ScreenCase {
  const char* name;
  const char* screen;
  bool tooShort;  // for the form with the window manager's frame around it
};

void PrintTo(const ScreenCase& c, std::ostream* out) {
  *out << c.name;
}

class FrameFitOnDesktop : public MirandolOnDesktop,
                          public ::testing::WithParamInterface<ScreenCase> {
 protected:
  // Waits until the window manager has framed the window and its client area has the given
  // size (as the window's own fit ends), then lets both settle; the frame, or nothing where
  // the window manager gave none.
  std::optional<XClient::Rectangle> Framed(
      const std::function<XClient::Rectangle(const XClient::Rectangle& frame)>& expectedClient) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::optional<XClient::Rectangle> frame;
    while (std::chrono::steady_clock::now() < deadline) {
      frame = client->FrameRectangle(window);
      if (frame) {
        const XClient::Rectangle now = client->ClientRectangle(window);
        const XClient::Rectangle expected = expectedClient(*frame);
        if (now.width == expected.width && now.height == expected.height) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Two round trips through mirandol's event loop: a fit that a late event starts has been
    // asked for by then.
    client->Ping(window, std::chrono::seconds(10));
    client->Ping(window, std::chrono::seconds(10));
    return client->FrameRectangle(window);
  }
};

TEST_P(FrameFitOnDesktop, KeepsWithinTheWorkAreaAndScrollsOneWayOnly) {
  const ScreenCase& c = GetParam();
  // The form's size, menu bar included: the client area on a screen with room to spare.
  ASSERT_TRUE(Start("1920x1200x24"));
  const auto roomyFrame = Framed([&](const XClient::Rectangle&) {
    return client->ClientRectangle(window);  // whatever it is once framed
  });
  ASSERT_TRUE(roomyFrame) << "openbox gave the window no frame";
  const XClient::Rectangle form = client->ClientRectangle(window);
  Stop();
  // The style's scroll bar, as mirandol's Qt draws it on a desktop without a theme.
  const int barWidth = QScrollBar(Qt::Vertical).sizeHint().width();

  ASSERT_TRUE(Start(c.screen));
  const XClient::Rectangle workArea = client->WorkArea();
  const auto fitted = [&](const XClient::Rectangle& frame) {
    const XClient::Rectangle now = client->ClientRectangle(window);
    if (!c.tooShort) return form;
    return XClient::Rectangle{0, 0, form.width + barWidth,
                              workArea.height - (frame.height - now.height)};
  };
  const auto frame = Framed(fitted);
  ASSERT_TRUE(frame) << "openbox gave the window no frame";
  const XClient::Rectangle clientArea = client->ClientRectangle(window);
  // What the screen is for: too short, or not, for the framed form, and wide enough for the
  // form with its scroll bar.
  ASSERT_EQ(form.height + frame->height - clientArea.height > workArea.height, c.tooShort);
  ASSERT_LE(form.width + barWidth + frame->width - clientArea.width, workArea.width);

  EXPECT_TRUE(workArea.Contains(*frame)) << "frame " << *frame << ", work area " << workArea;
  const XClient::Rectangle expected = fitted(*frame);
  EXPECT_EQ(clientArea.width, expected.width) << "form " << form << ", scroll bar " << barWidth;
  EXPECT_EQ(clientArea.height, expected.height) << "form " << form << ", frame " << *frame;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FrameFitOnDesktop,
    ::testing::Values(ScreenCase{"Roomy", "1280x800x24", false},
                      // Too short for the form itself.
                      ScreenCase{"OnlyTooShort", "1280x600x24", true},
                      // Tall enough for the form, too short once the title bar is on it.
                      ScreenCase{"TooShortByTheTitleBar", "1280x640x24", true}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

}  // namespace
