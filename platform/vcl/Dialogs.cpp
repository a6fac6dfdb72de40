/*
 * Collects the dialog's settings into a request for the Windows layer's file dialog, shows it on
 * the GUI thread and keeps the path that comes back.
 */
#include "Dialogs.h"

#include "GuiThread.h"
#include "win32/dialogs.h"

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}

bool TOpenDialog::Execute() {
  vcl::RequireGuiThread();
  win32::FileDialogRequest request;
  request.title = title_.str();
  request.filter = filter_.str();
  request.defaultExtension = defaultExt_.str();
  request.initialFolder = initialDir_.str();
  // Either must-exist flag asks for an existing file. The other option bits do not reach the
  // request.
  request.mustExist = (options_ & (ofFileMustExist | ofPathMustExist)) != 0;
  const std::optional<std::string> chosen = win32::ShowFileDialog(request);
  // On cancel, fileName_ keeps the previous choice.
  if (!chosen) return false;
  fileName_ = *chosen;
  return true;
}
