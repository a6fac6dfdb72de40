// The program's resources, registered as data when the program starts (before AfxWinMain
// runs InitInstance). Exports, in namespace afx:
//   ControlClass, DialogItem, DialogTemplate, RegisterDialog, FindDialog
//   RegisterString (read with CString::LoadString), RegisterBitmap (CBitmap::LoadBitmap),
//   RegisterIcon (CWinApp::LoadIcon), MenuItem, RegisterMenu, ACCEL, RegisterAccelerators
//   DialogBaseUnits, DialogFontBaseUnits, DialogUnitsToPixels, DialogItemToPixels
// A later registration under the same number replaces the earlier one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "afxgdi.h"
#include "afxres.h"

namespace afx {

// The window class of a dialog item. Group boxes are buttons with BS_GROUPBOX, icons and
// pictures statics with SS_ICON or SS_BITMAP, as in a Windows dialog template.
enum class ControlClass { Button, Edit, Static, ListBox, ComboBox, ProgressBar };

struct DialogItem {
  int id;  // IDC_STATIC (-1) for items nobody addresses
  ControlClass kind;
  DWORD style;    // WS_VISIBLE, WS_DISABLED, WS_TABSTOP, WS_GROUP, WS_BORDER, ... and the class's
  DWORD exStyle;  // WS_EX_STATICEDGE, WS_EX_CLIENTEDGE
  std::string text;  // UTF-8
  int x, y, cx, cy;  // dialog units; for a combo box cy is the height with its list open
  UINT imageId = 0;  // icon or bitmap resource of an SS_ICON / SS_BITMAP static
  std::vector<std::string> items = {};  // a list or combo box's initial items
};

struct DialogTemplate {
  UINT id;
  DWORD style;  // WS_CHILD for a form, WS_POPUP | WS_CAPTION | WS_SYSMENU for a dialog
  DWORD exStyle;
  std::string caption;
  std::string fontName;  // "宋体" maps to an installed CJK face
  int pointSize;
  int cx, cy;                     // dialog units
  std::vector<DialogItem> items;  // in tab and group order
};

void RegisterDialog(DialogTemplate dialog);
const DialogTemplate* FindDialog(UINT id);

void RegisterString(UINT id, std::string text);

// A 24-bit bitmap of width × height pixels, painted by the function through the device
// context when it is first loaded.
using PaintFunction = std::function<void(CDC& dc, int width, int height)>;
void RegisterBitmap(UINT id, int width, int height, PaintFunction paint);
void RegisterIcon(UINT id, int width, int height, PaintFunction paint);

struct MenuItem {
  std::string text;  // "&About" style; a pop-up when it has items
  UINT id = 0;
  std::vector<MenuItem> items = {};
};
void RegisterMenu(UINT id, std::vector<MenuItem> popups);

struct ACCEL {
  BYTE fVirt;  // FVIRTKEY, FNOINVERT, FSHIFT, FCONTROL, FALT
  WORD key;    // a virtual key with FVIRTKEY (VK_RETURN), else a character
  WORD cmd;
};
void RegisterAccelerators(UINT id, std::vector<ACCEL> table);

// Base units of a dialog font: baseY the text height, baseX the average width of
// "A".."Z""a".."z" rounded.
struct DialogBaseUnits {
  int baseX;
  int baseY;
};
DialogBaseUnits DialogFontBaseUnits(const std::string& fontName, int pointSize);
// The corners of a rectangle: x coordinates MulDiv(v, baseX, 4), y coordinates
// MulDiv(v, baseY, 8).
RECT DialogUnitsToPixels(const RECT& dialogUnits, DialogBaseUnits base);
// A dialog item's place: x, y, cx and cy mapped each on its own, as the dialog manager maps
// them, so that items of one size are of one size wherever they sit. Right and bottom are
// left + width and top + height.
RECT DialogItemToPixels(int x, int y, int cx, int cy, DialogBaseUnits base);

}  // namespace afx
