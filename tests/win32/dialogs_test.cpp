// The real message boxes and file dialogs (no handler on the seam): each box's buttons and
// its answer, the stderr answers, a long path in a box, and names typed into the file dialog.
#include "win32/dialogs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "TempFolder.h"

namespace {

// Runs action while a poll hands the modal dialog in front to handle, until the action has
// returned; handle closes the dialog or leaves it to the next round. A handler that opens a
// box of its own must do so later: the poll does not run while its handler does.
void WhileModal(const std::function<void()>& action, const std::function<void(QWidget*)>& handle) {
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (QWidget* dialog = QApplication::activeModalWidget()) handle(dialog);
  });
  poll.start(20);
  action();
}

struct BoxCase {
  UINT type;
  std::vector<QString> buttons;  // the shown buttons' texts, in their order
  int first;                     // the answer of Enter and of the stderr setting
};

std::vector<BoxCase> BoxCases() {
  return {{MB_OK, {"OK"}, IDOK},
          {MB_OKCANCEL, {"OK", "Cancel"}, IDOK},
          {MB_ABORTRETRYIGNORE, {"Abort", "Retry", "Ignore"}, IDABORT},
          {MB_YESNOCANCEL, {"Yes", "No", "Cancel"}, IDYES},
          {MB_YESNO, {"Yes", "No"}, IDYES},
          {MB_RETRYCANCEL, {"Retry", "Cancel"}, IDRETRY},
          {MB_CANCELTRYCONTINUE, {"Cancel", "Try Again", "Continue"}, IDCANCEL},
          {MB_RETRYCANCEL | MB_ICONEXCLAMATION, {"Retry", "Cancel"}, IDRETRY}};
}

// Enter presses the default button (a box without one is closed by its first).
void PressEnter(QMessageBox* box) {
  (box->defaultButton() ? box->defaultButton() : box->buttons().front())->click();
}

QString WithoutMnemonic(QString text) {
  return text.remove('&');
}

TEST(MessageBoxes, OnStandardErrorEachTypeIsAnsweredWithItsOwnFirstButton) {
  ::setenv("WIN32_MESSAGE_BOXES", "stderr", 1);
  for (const BoxCase& row : BoxCases()) {
    ::testing::internal::CaptureStderr();
    const int answer = MessageBoxA(nullptr, "Try once more?", "Bench", row.type);
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, row.first) << "type " << row.type;
    EXPECT_EQ(written, "Bench: Try once more?\n");
  }
  ::unsetenv("WIN32_MESSAGE_BOXES");
}

TEST(MessageBoxes, EachTypeShowsItsButtonsAndEnterGivesTheFirst) {
  for (const BoxCase& row : BoxCases()) {
    std::vector<QString> shown;
    int answer = 0;
    WhileModal([&] { answer = MessageBoxA(nullptr, "Try once more?", "Bench", row.type); },
               [&](QWidget* dialog) {
                 auto* box = qobject_cast<QMessageBox*>(dialog);
                 ASSERT_NE(box, nullptr);
                 for (QAbstractButton* button : box->buttons())
                   shown.push_back(WithoutMnemonic(button->text()));
                 EXPECT_NE(box->defaultButton(), nullptr) << "type " << row.type;
                 PressEnter(box);
               });
    // Qt orders the buttons by its platform's rule; the set is the type's.
    std::sort(shown.begin(), shown.end());
    std::vector<QString> expected = row.buttons;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected) << "type " << row.type;
    EXPECT_EQ(answer, row.first) << "type " << row.type;
  }
}

TEST(MessageBoxes, ALongUnbrokenPathWrapsWithinTheScreen) {
  const QString path =
      "/srv/bench/" + QString(150, 'd') + "/Прошивка/" + QString(120, 'x') + "/ROM_FILE_NAME.bin";
  const QString text = "Path is longer than the 255 bytes the library takes: " + path;
  bool checked = false;
  WhileModal([&] { MessageBoxA(nullptr, text.toUtf8().constData(), "Bench", MB_OK); },
             [&](QWidget* dialog) {
               auto* box = qobject_cast<QMessageBox*>(dialog);
               ASSERT_NE(box, nullptr);
               auto* label = box->findChild<QLabel*>("qt_msgbox_label");
               ASSERT_NE(label, nullptr);
               EXPECT_TRUE(label->wordWrap());
               EXPECT_LE(box->frameGeometry().width(), box->screen()->availableGeometry().width());
               // The text as shown is the text, and every one of its lines fits the label.
               EXPECT_EQ(label->text().remove(QChar(0x200B)), text);
               QTextLayout layout(label->text(), label->font());
               QTextOption option;
               option.setWrapMode(QTextOption::WordWrap);
               layout.setTextOption(option);
               layout.beginLayout();
               for (QTextLine line = layout.createLine(); line.isValid();
                    line = layout.createLine())
                 line.setLineWidth(label->contentsRect().width());
               layout.endLayout();
               for (int i = 0; i < layout.lineCount(); ++i)
                 EXPECT_LE(layout.lineAt(i).naturalTextWidth(), label->contentsRect().width())
                     << "line " << i << " is cut";
               checked = true;
               PressEnter(box);
             });
  EXPECT_TRUE(checked);
}

// A folder and a file whose names hold quotes of both kinds and blanks.
class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::path(temp.File("fw set 'q' \"dq\""));
    std::filesystem::create_directories(folder);
    file = folder / "scatter two.txt";
    std::ofstream(file) << "scatter\n";
  }

  // Opens the real dialog in the temporary folder, types the text into its name field and
  // presses Enter; a box that answers the Enter is closed and noted, and the dialog then
  // cancelled.
  std::optional<std::string> TypeAndEnter(const QString& typed, bool mustExist) {
    win32::FileDialogRequest request;
    request.initialFolder = temp.File("");
    request.mustExist = mustExist;
    std::optional<std::string> chosen;
    bool typedOnce = false;
    WhileModal([&] { chosen = win32::ShowFileDialog(request); },
               [&](QWidget* dialog) {
                 if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                   boxTexts.push_back(box->text());
                   PressEnter(box);
                 } else if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
                   if (typedOnce) {
                     files->reject();
                     return;
                   }
                   auto* edit = files->findChild<QLineEdit*>("fileNameEdit");
                   ASSERT_NE(edit, nullptr);
                   edit->setText(typed);
                   typedOnce = true;
                   // As Enter in the field; later, so that a box it opens meets the next poll.
                   QTimer::singleShot(0, files,
                                      [files] { static_cast<QDialog*>(files)->accept(); });
                 }
               });
    return chosen;
  }

  TempFolder temp;
  std::filesystem::path folder;
  std::filesystem::path file;
  std::vector<QString> boxTexts;
};

TEST_F(FileDialogs, ATypedNameIsOneNameWhateverQuotesItHolds) {
  struct Case {
    QString typed;
    bool mustExist;
  };
  const QString full = QString::fromStdString(file.string());
  const QString relative = QString::fromStdString((folder.filename() / file.filename()).string());
  for (const Case& row : {Case{full, true}, Case{full, false}, Case{relative, true}}) {
    boxTexts.clear();
    EXPECT_EQ(TypeAndEnter(row.typed, row.mustExist), file.string()) << row.typed.toStdString();
    EXPECT_TRUE(boxTexts.empty());
  }
}

TEST_F(FileDialogs, ATypedNameThatIsNotThereIsNeverReturnedByAnOpenDialog) {
  const QString missing = QString::fromStdString((folder / "scatter three.txt").string());
  EXPECT_EQ(TypeAndEnter(missing, true), std::nullopt);
  ASSERT_EQ(boxTexts.size(), 1u);
  EXPECT_TRUE(boxTexts[0].contains("scatter three.txt")) << boxTexts[0].toStdString();
  // Where the file need not exist, the typed name comes back whole.
  boxTexts.clear();
  EXPECT_EQ(TypeAndEnter(missing, false), missing.toStdString());
  EXPECT_TRUE(boxTexts.empty());
}

}  // namespace
