// The about box: Enter closes it, and its links reach the shell.
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "About.h"
#include "WindowFixture.h"

namespace {

class AboutBoxTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // Each shell request is recorded as verb and target instead of being carried out.
    win32::SetShellHandler([this](const std::string& verb, const std::string& target) {
      opened.emplace_back(verb, target);
    });
    // The window is created only after the handler is installed, so no request can be missed.
    CreateWindow();
  }
  void TearDown() override {
    win32::SetShellHandler({});
    WindowFixture::TearDown();
  }

  // Shows the box through its action and runs `operate` while it is up.
  void WithAboutBox(const std::function<void(TAboutBox*)>& operate) {
    // A zero-delay timer runs operate from inside the modal loop that Execute starts, once the box
    // exists.
    QTimer::singleShot(0, [&] {
      ASSERT_NE(AboutBox, nullptr);
      operate(AboutBox);
      // OK is clicked only when operate left the box open, so Execute always returns.
      if (AboutBox->ModalResult() == mrNone) AboutBox->OKButton->Click();
    });
    Form1->Abaut->Execute();
    // The box must have cleared its global pointer when it closed.
    EXPECT_EQ(AboutBox, nullptr);
  }

  std::vector<std::pair<std::string, std::string>> opened;
};

TEST_F(AboutBoxTest, EnterClosesTheBox) {
  TModalResult result = mrNone;
  WithAboutBox([&](TAboutBox* box) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box->Widget(), &press);
    result = box->ModalResult();
  });
  EXPECT_EQ(result, mrOk);
}

TEST_F(AboutBoxTest, MailLinkCarriesTheSubjectAsEncodedUtf8) {
  WithAboutBox([](TAboutBox* box) {
    box->Label5->Click();
    EXPECT_EQ(box->ModalResult(), mrNone);  // a link leaves the box open
  });
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, "open");
  const std::string& link = opened[0].second;
  // Only printable ASCII with no spaces, which proves the Cyrillic subject left the program
  // percent-encoded.
  EXPECT_TRUE(std::all_of(link.begin(), link.end(), [](char c) { return c > ' ' && c < 0x7F; }))
      << link;
  // Decoding gives back the Cyrillic text only if the percent-encoded bytes were UTF-8.
  EXPECT_EQ(QUrl::fromPercentEncoding(QByteArray::fromStdString(link)).toStdString(),
            std::string("mailto:") + AboutMailAddress + "?subject=GSM контроллер ZDU");
}

TEST_F(AboutBoxTest, WebLinkOpensTheMakersPage) {
  WithAboutBox([](TAboutBox* box) { box->Label4->Click(); });
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], std::make_pair(std::string("open"), std::string(AboutWebAddress)));
}

}  // namespace
