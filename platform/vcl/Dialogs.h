// The file-open dialog, shown through the Windows layer's dialog seam.
#pragma once

#include "Controls.h"

using TOpenOptions = unsigned;
constexpr TOpenOptions ofReadOnly = 0x01;
constexpr TOpenOptions ofHideReadOnly = 0x04;
constexpr TOpenOptions ofPathMustExist = 0x800;
constexpr TOpenOptions ofFileMustExist = 0x1000;
constexpr TOpenOptions ofEnableSizing = 0x800000;

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* owner);

  AnsiString Title() const { return title_; }
  void SetTitle(const AnsiString& title) { title_ = title; }
  // "Description|pattern" pairs separated by '|'.
  AnsiString Filter() const { return filter_; }
  void SetFilter(const AnsiString& filter) { filter_ = filter; }
  // Without the dot; added to a chosen name that has no extension.
  AnsiString DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const AnsiString& extension) { defaultExt_ = extension; }
  AnsiString InitialDir() const { return initialDir_; }
  void SetInitialDir(const AnsiString& folder) { initialDir_ = folder; }
  TOpenOptions Options() const { return options_; }
  void SetOptions(TOpenOptions options) { options_ = options; }
  // The full path of the chosen file.
  AnsiString FileName() const { return fileName_; }

  // Shows the dialog; false when the operator cancelled it.
  bool Execute();

 private:
  AnsiString title_;
  AnsiString filter_;
  AnsiString defaultExt_;
  AnsiString initialDir_;
  TOpenOptions options_ = ofHideReadOnly | ofEnableSizing;
  AnsiString fileName_;
};
