// A frame fitted to its form on screens of several sizes (tests/mfc/screens.json): it stays
// within the screen's work area, and where only one side is too small it scrolls that way
// alone, the other side taking the scroll bar as well.
#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "FormFixture.h"

namespace mfc_test {
namespace {

struct ScreenCase {
  const char* screen;  // by its name in screens.json
  bool scrollsDown;
  bool scrollsAcross;
};

void PrintTo(const ScreenCase& c, std::ostream* out) {
  *out << c.screen;
}

class FrameFitTest : public FormTest, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  static QScreen* Screen(const char* name) {
    for (QScreen* screen : QGuiApplication::screens())
      if (screen->name() == name) return screen;
    return nullptr;
  }
};

TEST_P(FrameFitTest, FitsTheWorkAreaAndScrollsOnlyWhereItMust) {
  const ScreenCase& c = GetParam();
  QScreen* screen = Screen(c.screen);
  ASSERT_NE(screen, nullptr) << "no screen " << c.screen << ": run through CTest";
  auto* window = qobject_cast<QMainWindow*>(Frame()->GetWidget());
  auto* area = qobject_cast<QScrollArea*>(window->centralWidget());
  ASSERT_NE(area, nullptr);
  const QRect workArea = screen->availableGeometry();
  const CSize form = View()->GetTotalSize();
  const QSize whole(form.cx, form.cy + window->menuBar()->sizeHint().height());
  const int barWidth = area->verticalScrollBar()->sizeHint().width();
  // What each screen is for.
  ASSERT_EQ(whole.height() > workArea.height(), c.scrollsDown);
  if (c.scrollsDown && !c.scrollsAcross) {
    ASSERT_LE(whole.width() + barWidth, workArea.width());
  }

  // A new frame on that screen: it takes the work area, then fits its form.
  window->resize(100, 100);
  window->move(workArea.topLeft());
  window->resize(workArea.size());
  QApplication::processEvents();
  ASSERT_EQ(window->screen(), screen);
  View()->ResizeParentToFit();
  QApplication::processEvents();

  EXPECT_TRUE(workArea.contains(window->frameGeometry())) << c.screen;
  EXPECT_EQ(area->verticalScrollBar()->isVisible(), c.scrollsDown);
  EXPECT_EQ(area->horizontalScrollBar()->isVisible(), c.scrollsAcross);
  if (c.scrollsDown && !c.scrollsAcross) {
    EXPECT_EQ(window->width(), whole.width() + barWidth);
  } else if (!c.scrollsDown && !c.scrollsAcross) {
    EXPECT_EQ(window->size(), whole);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, FrameFitTest,
                         ::testing::Values(ScreenCase{"desktop", false, false},
                                           ScreenCase{"short", true, false},
                                           ScreenCase{"narrow", false, true},
                                           ScreenCase{"small", true, true},
                                           // As wide as the form, no room for its scroll bar.
                                           ScreenCase{"tight", true, true}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                           return std::string(info.param.screen);
                         });

}  // namespace
}  // namespace mfc_test
