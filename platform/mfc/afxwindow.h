// The window behind a CWnd (layer-internal): a win32 HWND whose procedure runs the bound
// object's message map, a Qt widget, the window's id, styles and children. The kinds of
// control derive from it and implement their messages in DefaultProc. GUI thread only.
#pragma once

#include <QFont>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "afxresource.h"
#include "afxwnd.h"

namespace afx {

class Window {
 public:
  // Takes the widget (deleted with the window unless Qt deleted it with its parent). A
  // top-level window's title is visible to FindWindowA.
  Window(QWidget* widget, int id, DWORD style, DWORD exStyle, const std::string& title,
         bool topLevel);
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  static Window* FromHandle(HWND window);

  HWND Handle() const { return handle_; }
  QWidget* Widget() const { return widget_.data(); }
  int Id() const { return id_; }
  DWORD Style() const { return style_; }
  DWORD ExStyle() const { return exStyle_; }
  Window* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<Window>>& Children() const { return children_; }
  Window* Child(int id) const;
  Window* AddChild(std::unique_ptr<Window> child);
  // A parent that does not own this window (a view in its frame, a dialog over its owner).
  void LinkParent(Window* parent) { parent_ = parent; }

  // The bound object; a control bound to none gets a plain CWnd standing in, which lasts as
  // long as the window.
  CWnd* ObjectOrStandIn();
  bool Bind(CWnd* object);  // false when another object is bound
  void Unbind(CWnd* object);

  // The window procedure: the bound object's WindowProc, else the window's own behaviour.
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  // The window's own behaviour: text messages here, the control messages in the kinds.
  virtual LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

  virtual std::string Text() const { return title_; }
  virtual void SetText(const std::string& text);

  void SetEnabled(bool enabled);
  bool Enabled() const { return (style_ & WS_DISABLED) == 0; }
  void SetShown(bool shown);
  bool Shown() const { return (style_ & WS_VISIBLE) != 0; }
  // The kind of control for WM_CTLCOLOR (CTLCOLOR_STATIC, ...); CTLCOLOR_DLG for others.
  virtual UINT CtlColorKind() const { return CTLCOLOR_DLG; }
  virtual bool IsRadioButton() const { return false; }
  // The stand-in is an object of the control's own class, so that a program may treat
  // GetDlgItem's answer as, say, a CButton.
  virtual std::unique_ptr<CWnd> MakeStandIn() const;
  // Asks the parent's object for this control's colours and applies them; with children,
  // theirs too.
  void RefreshColours(bool withChildren = false);
  // Sends WM_COMMAND with the notification code to the parent.
  void NotifyParent(UINT code);

 protected:
  void SetStyleBits(DWORD bits, bool on);
  virtual void ApplyColours(const CDC& dc, HBRUSH brush);
  // What the colours are taken from when a handler chose none.
  QPalette basePalette_;

 private:
  HWND handle_ = nullptr;
  QPointer<QWidget> widget_;
  int id_;
  DWORD style_;
  DWORD exStyle_;
  std::string title_;
  bool topLevel_;
  Window* parent_ = nullptr;
  std::vector<std::unique_ptr<Window>> children_;
  CWnd* object_ = nullptr;
  std::unique_ptr<CWnd> standIn_;
  bool refreshing_ = false;
};

// The child controls of a dialog template in the font of the template, built into parent.
// Returns the template's size in pixels.
QSize BuildDialogItems(Window* parent, const DialogTemplate& dialog);
QFont DialogFont(const DialogTemplate& dialog);
// The buttons of the radio group that starts with the item (up to the next WS_GROUP item).
std::vector<Window*> RadioGroup(Window* first);

// Window flags for a top-level window of the styles (caption, boxes, frame).
Qt::WindowFlags TopLevelFlags(DWORD style);

}  // namespace afx
