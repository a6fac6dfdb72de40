// The real dialogs, not the seam: Qt's texts in the system's language, and the program's
// window as their owner. CTest runs this under LANG=ru_RU.UTF-8 and under LANG=C, and
// DIALOG_CANCEL_TEXT names the Cancel button each of them must show.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>

#include "WindowFixture.h"

namespace {

struct SeenDialog {
  QStringList buttons;
  QWidget* owner = nullptr;
};

// Waits for the modal dialog that the action opens, notes its buttons and its owner, and
// presses the button of that text (or, without one, closes the dialog as Escape would).
template <typename Dialog>
std::optional<SeenDialog> PressInTheDialogOf(const QString& buttonText,
                                             const std::function<void()>& action) {
  std::optional<SeenDialog> seen;
  QElapsedTimer clock;
  clock.start();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      if (clock.elapsed() > 60000) poll.stop();
      return;
    }
    poll.stop();
    seen.emplace();
    seen->owner = dialog->parentWidget();
    QAbstractButton* pressed = nullptr;
    for (QAbstractButton* button : dialog->template findChildren<QAbstractButton*>()) {
      if (!button->isVisible()) continue;
      seen->buttons << button->text();
      if (button->text() == buttonText) pressed = button;
    }
    if (pressed)
      pressed->click();
    else
      dialog->reject();
  });
  poll.start(20);
  action();
  return seen;
}

class DialogLanguageTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // The programs call this right after making their Qt application.
    win32::TranslateStandardDialogs();
    win32::SetMessageBoxHandler({});
    win32::SetFileDialogHandler({});
    CreateWindow();
    window = Form1->Widget();
    window->show();
    window->activateWindow();
    QElapsedTimer clock;
    clock.start();
    while (QApplication::activeWindow() != window && clock.elapsed() < 60000)
      QApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  const char* const cancelText = std::getenv("DIALOG_CANCEL_TEXT");
  QWidget* window = nullptr;
};

TEST_F(DialogLanguageTest, TheOpenDialogSpeaksTheSystemsLanguageOverTheWindow) {
  ASSERT_NE(cancelText, nullptr);
  const auto seen = PressInTheDialogOf<QFileDialog>(QString::fromUtf8(cancelText),
                                                    [] { Form1->FileOpen1->Execute(); });
  ASSERT_TRUE(seen) << "no open dialog";
  EXPECT_TRUE(seen->buttons.contains(QString::fromUtf8(cancelText)))
      << seen->buttons.join(", ").toStdString();
  EXPECT_EQ(seen->owner, window);
  EXPECT_EQ(PanelText(0), "BIN - файл не загружен");  // Cancel changed nothing
}

TEST_F(DialogLanguageTest, AMessageBoxsButtonsSpeakItToo) {
  ASSERT_NE(cancelText, nullptr);
  const auto seen = PressInTheDialogOf<QMessageBox>(QString::fromUtf8(cancelText), [] {
    EXPECT_EQ(MessageBoxA(nullptr, "Продолжить?", " ZDUxxx Tornavel", MB_OKCANCEL), IDCANCEL);
  });
  ASSERT_TRUE(seen) << "no message box";
  EXPECT_TRUE(seen->buttons.contains(QString::fromUtf8(cancelText)))
      << seen->buttons.join(", ").toStdString();
  EXPECT_EQ(seen->owner, window);
}

}  // namespace
