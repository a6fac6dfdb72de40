#include "win32/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "win32/files.h"
#include "win32/native_windows.h"
#include "win32/windows_messages.h"

namespace {

// Set and used on the GUI thread only.
win32::MessageBoxHandler messageBoxHandler;
win32::FileDialogHandler fileDialogHandler;

// The program's active window, else its first window on screen: a dialog over it centres on
// it and keeps the operator from the window until the dialog ends.
QWidget* DialogOwner() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = window->windowType();
    if (window->isVisible() && (type == Qt::Window || type == Qt::Dialog)) return window;
  }
  return nullptr;
}

// The buttons of a box of each MB_ type, in the order the box shows them; the first is the
// one Enter presses. A type of no known buttons is an OK box, as on Windows.
struct BoxButton {
  int id;
  QMessageBox::StandardButton standard;  // NoButton: a button of its own text
  const char* text;
};

std::vector<BoxButton> ButtonsOf(UINT type) {
  using Box = QMessageBox;
  switch (type & 0x0F) {
    case MB_OKCANCEL:
      return {{IDOK, Box::Ok, nullptr}, {IDCANCEL, Box::Cancel, nullptr}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, Box::Abort, nullptr},
              {IDRETRY, Box::Retry, nullptr},
              {IDIGNORE, Box::Ignore, nullptr}};
    case MB_YESNOCANCEL:
      return {
          {IDYES, Box::Yes, nullptr}, {IDNO, Box::No, nullptr}, {IDCANCEL, Box::Cancel, nullptr}};
    case MB_YESNO:
      return {{IDYES, Box::Yes, nullptr}, {IDNO, Box::No, nullptr}};
    case MB_RETRYCANCEL:
      return {{IDRETRY, Box::Retry, nullptr}, {IDCANCEL, Box::Cancel, nullptr}};
    case MB_CANCELTRYCONTINUE:
      return {{IDCANCEL, Box::Cancel, nullptr},
              {IDTRYAGAIN, Box::NoButton, "&Try Again"},
              {IDCONTINUE, Box::NoButton, "&Continue"}};
    default:
      return {{IDOK, Box::Ok, nullptr}};
  }
}

// A message box wraps its text at blanks only, and would cut a longer word (a path) at its
// edge: such a word gets a zero-width space between its letters, so that it wraps anywhere.
QString WithBreaksInLongWords(const QString& text) {
  constexpr qsizetype kLongWord = 30;
  QString shown;
  for (qsizetype at = 0; at < text.size();) {
    const bool blank = text[at].isSpace();
    qsizetype end = at;
    while (end < text.size() && text[end].isSpace() == blank) ++end;
    const QString run = text.mid(at, end - at);
    if (blank || run.size() <= kLongWord) {
      shown += run;
    } else {
      QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, run);
      qsizetype from = 0;
      for (qsizetype to = letters.toNextBoundary(); to > 0; to = letters.toNextBoundary()) {
        if (from > 0) shown += QChar(0x200B);
        shown += run.mid(from, to - from);
        from = to;
      }
    }
    at = end;
  }
  return shown;
}

int ShowQtMessageBox(const win32::MessageBoxRequest& request) {
  QMessageBox box(DialogOwner());
  win32::PlaceOverWindowOfAnotherProcess(&box, request.owner);
  box.setWindowTitle(QString::fromUtf8(request.caption));
  box.setText(WithBreaksInLongWords(QString::fromUtf8(request.text)));
  switch (request.type & 0xF0) {
    case MB_ICONERROR:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONEXCLAMATION:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  const std::vector<BoxButton> buttons = ButtonsOf(request.type);
  std::vector<std::pair<QAbstractButton*, int>> answers;
  for (const BoxButton& button : buttons) {
    QAbstractButton* shown =
        button.standard != QMessageBox::NoButton
            ? box.addButton(button.standard)
            : box.addButton(QString::fromUtf8(button.text), QMessageBox::AcceptRole);
    answers.emplace_back(shown, button.id);
  }
  box.setDefaultButton(static_cast<QPushButton*>(answers.front().first));
  box.exec();
  for (const auto& [shown, id] : answers)
    if (box.clickedButton() == shown) return id;
  // Closed without a button: the answer of Cancel where the box has one, as Esc gives it.
  for (const BoxButton& button : buttons)
    if (button.id == IDCANCEL) return IDCANCEL;
  return buttons.front().id;
}

// "Firmware files (*.bin)|*.bin" to Qt's "Firmware files (*.bin)" form.
QStringList QtFilters(const std::string& filter) {
  const QStringList parts = QString::fromUtf8(filter).split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString patterns = QString(parts[i + 1]).replace(';', ' ');
    filters << (parts[i].contains('(') ? parts[i] : parts[i] + " (" + patterns + ")");
  }
  return filters;
}

// Qt's dialog reads a typed text that holds double quotes as a list of names ("a" "b"); a
// dialog of one file takes the typed text as one name, whatever letters it holds (a double
// quote is one of a file name's letters), and a dialog whose file must exist never takes a
// name that does not.
class OneFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  // The accepted file's full path.
  QString Chosen() const { return chosen_.isEmpty() ? selectedFiles().value(0) : chosen_; }

  void accept() override {
    auto* edit = findChild<QLineEdit*>("fileNameEdit");
    const QString typed = edit ? edit->text() : QString();
    // Nothing typed: the list's own choice, which names files that are there.
    if (typed.isEmpty()) {
      QFileDialog::accept();
      return;
    }
    const QString path = TypedPath(typed);
    const QFileInfo file(path);
    if (file.isDir()) {
      setDirectory(path);
      edit->clear();
      return;
    }
    if (fileMode() == ExistingFile && !file.exists()) {
      QMessageBox::warning(this, windowTitle(),
                           tr("%1\nFile not found.\nPlease verify the correct file name was given.")
                               .arg(file.fileName()));
      return;
    }
    if (acceptMode() == AcceptSave && file.exists() && !testOption(DontConfirmOverwrite) &&
        QMessageBox::warning(
            this, windowTitle(),
            tr("%1 already exists.\nDo you want to replace it?").arg(file.fileName()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
      return;
    chosen_ = path;
    QDialog::accept();
  }

 private:
  // The typed name in the shown folder, "~" for the home folder, and the default suffix
  // added to a name without one.
  QString TypedPath(const QString& typed) const {
    QString path = typed;
    if (path == "~" || path.startsWith("~/")) path.replace(0, 1, QDir::homePath());
    path = directory().absoluteFilePath(path);
    const QFileInfo file(path);
    if (!defaultSuffix().isEmpty() && !file.isDir() && !file.fileName().contains('.'))
      path += '.' + defaultSuffix();
    return path;
  }

  QString chosen_;
};

std::optional<std::string> ShowQtFileDialog(const win32::FileDialogRequest& request) {
  OneFileDialog dialog(DialogOwner(), QString::fromUtf8(request.title),
                       QString::fromUtf8(win32::HostPath(request.initialFolder)));
  // The same dialog, and its rules, on every desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(QtFilters(request.filter));
  dialog.setDefaultSuffix(QString::fromUtf8(request.defaultExtension));
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save || !request.mustExist ? QFileDialog::AnyFile
                                                        : QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QString chosen = dialog.Chosen();
  // Also a file that went while the dialog closed is not returned as one that exists.
  if (chosen.isEmpty() || (request.mustExist && !QFileInfo::exists(chosen))) return std::nullopt;
  return chosen.toStdString();
}

// WIN32_MESSAGE_BOXES=stderr, for tests that run a whole program: every box is written to
// standard error as one line, "<caption>: <text>", and answered with its first button, as the
// Enter key would answer it.
bool BoxesOnStandardError() {
  const char* setting = std::getenv("WIN32_MESSAGE_BOXES");
  return setting && std::string_view(setting) == "stderr";
}

int AnswerOnStandardError(const win32::MessageBoxRequest& request) {
  std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
  return ButtonsOf(request.type).front().id;
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const win32::MessageBoxRequest request{owner, text ? text : "", caption ? caption : "Error",
                                         type};
  int result = IDOK;
  win32::SendCall([&] {
    if (messageBoxHandler)
      result = messageBoxHandler(request);
    else
      result = BoxesOnStandardError() ? AnswerOnStandardError(request) : ShowQtMessageBox(request);
  });
  return result;
}

namespace win32 {

bool TranslateStandardDialogs() {
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QLocale::system(), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(translator))
    return true;
  delete translator;
  return false;
}

int WindowWidthForTitle(const std::string& title) {
  QFont font = QApplication::font();
  font.setBold(true);  // as title bars draw it
  const int bar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
  // The icon, the close box and the frame's margins, each about as wide as the bar is high.
  constexpr int kTitleBarItems = 4;
  return QFontMetrics(font).horizontalAdvance(QString::fromUtf8(title)) + kTitleBarItems * bar;
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
  messageBoxHandler = std::move(handler);
}
void SetFileDialogHandler(FileDialogHandler handler) {
  fileDialogHandler = std::move(handler);
}

std::optional<std::string> ShowFileDialog(const FileDialogRequest& request) {
  std::optional<std::string> chosen;
  SendCall(
      [&] { chosen = fileDialogHandler ? fileDialogHandler(request) : ShowQtFileDialog(request); });
  return chosen;
}

}  // namespace win32
