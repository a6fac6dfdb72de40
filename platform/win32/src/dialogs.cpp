#include "win32/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStringList>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <string_view>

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

int ShowQtMessageBox(const win32::MessageBoxRequest& request) {
  QMessageBox box(DialogOwner());
  win32::PlaceOverWindowOfAnotherProcess(&box, request.owner);
  box.setWindowTitle(QString::fromUtf8(request.caption));
  box.setText(QString::fromUtf8(request.text));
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
  switch (request.type & 0x0F) {
    case MB_OKCANCEL:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MB_YESNOCANCEL:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
    case MB_YESNO:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    default:
      box.setStandardButtons(QMessageBox::Ok);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Cancel:
      return IDCANCEL;
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    default:
      return IDOK;
  }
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

std::optional<std::string> ShowQtFileDialog(const win32::FileDialogRequest& request) {
  QFileDialog dialog(DialogOwner(), QString::fromUtf8(request.title),
                     QString::fromUtf8(win32::HostPath(request.initialFolder)));
  dialog.setNameFilters(QtFilters(request.filter));
  dialog.setDefaultSuffix(QString::fromUtf8(request.defaultExtension));
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save || !request.mustExist ? QFileDialog::AnyFile
                                                        : QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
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
  const UINT buttons = request.type & 0x0F;
  return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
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
