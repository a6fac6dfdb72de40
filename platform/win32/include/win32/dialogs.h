// Modal message boxes and file dialogs, through one seam that tests answer.
// Without a handler they are real Qt dialogs; with WIN32_MESSAGE_BOXES=stderr in the
// environment a message box is one line on standard error, answered with its first button.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "win32/types.h"

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

namespace win32 {

struct MessageBoxRequest {
  HWND owner;
  std::string text;     // UTF-8
  std::string caption;  // UTF-8
  UINT type;            // MB_* buttons and icon
};
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

struct FileDialogRequest {
  std::string title;
  std::string filter;            // "Firmware files (*.bin)|*.bin" pairs, '|' separated
  std::string defaultExtension;  // without the dot; added to a typed name that has none
  std::string initialFolder;     // Windows or Linux form; empty means the default folder
  bool save = false;             // a save dialog instead of an open dialog
  bool mustExist = true;         // the chosen file must exist (open dialogs)
};
// The chosen full path, nothing when cancelled.
using FileDialogHandler = std::function<std::optional<std::string>(const FileDialogRequest&)>;

// Qt's own texts of the real dialogs and message-box buttons in the system's language (LANG),
// from Qt's translations; false when there is none for it (the texts stay English). Call once
// the Qt application exists.
bool TranslateStandardDialogs();

// The width a window of a dialog border needs for its whole title (UTF-8) beside the title
// bar's icon and buttons, which the window manager draws in a font of its own: the layers
// make such a fixed-size window at least this wide. Call once the Qt application exists.
int WindowWidthForTitle(const std::string& title);

// Run on the GUI thread. An empty function restores the real dialogs.
void SetMessageBoxHandler(MessageBoxHandler handler);
void SetFileDialogHandler(FileDialogHandler handler);
std::optional<std::string> ShowFileDialog(const FileDialogRequest& request);

}  // namespace win32
