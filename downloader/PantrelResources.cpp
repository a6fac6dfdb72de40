/*
 * Builds every resource the program loads by id and hands each to the class library's afx
 * registry: strings, the main icon, the slot and logo bitmaps painted in code, the menu with its
 * one accelerator, and the About and form dialog templates. The form's items are appended in three
 * passes whose order is its Tab order: first the visible controls with slot 3's cells placed among
 * them, then the remaining cells of every slot, then the hidden options. Slot and bitmap ids come
 * from CPantrelView::kSlots, so the resources follow the view's table.
 */
#include "PantrelResources.h"

#include <afx.h>

#include <string>

#include "PantrelApp.h"
#include "PantrelView.h"
#include "Resource.h"

namespace {

using afx::ControlClass;
using afx::DialogItem;

// The face and point size shared by both dialog templates; DS_SETFONT makes the dialog manager use
// them.
constexpr const char* kDialogFont = "宋体";
constexpr int kDialogPoints = 9;

constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
constexpr DWORD kHidden = WS_CHILD | WS_DISABLED;  // never shown by any code
constexpr DWORD kSunken = WS_EX_STATICEDGE;

constexpr COLORREF kPassGreen = RGB(0, 192, 0);
constexpr COLORREF kFailRed = RGB(224, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

void RegisterStrings() {
  // The document template's string, with its fields split by newlines in the framework's order:
  // window title, document name, File New name, two empty filter fields, and the registry's type
  // id and type name. InitInstance later replaces the window's title.
  afx::RegisterString(IDR_MAINFRAME, "Pantrel\n\nPant\n\n\nPantrel.Document\nPant Document");
  afx::RegisterString(AFX_IDS_APP_TITLE, "Brannoch");
  afx::RegisterString(AFX_IDS_IDLEMESSAGE, "就绪");
  afx::RegisterString(ID_APP_ABOUT, "显示程序信息，版本号和版权\n关于");
  afx::RegisterString(ID_APP_EXIT, "退出应用程序；提示保存文档\n退出");
  // These are registered at consecutive ids from ID_INDICATOR_EXT, which follows the framework's
  // order of its six indicator ids (EXT, CAPS, NUM, SCRL, OVR, REC), so this array must keep that
  // order.
  const char* indicators[] = {"扩展名", "大写", "数字", "滚动", "改写", "记录"};
  UINT id = ID_INDICATOR_EXT;
  for (const char* text : indicators) afx::RegisterString(id++, text);
}

// The slot's number in large black digits, on the result's colour.
void PaintSlotNumber(CDC& dc, int width, int height, int slot, COLORREF background) {
  // Fills the whole bitmap first, so it carries the result's colour before the digits are drawn
  // over it transparently.
  dc.FillSolidRect(0, 0, width, height, background);
  CFont digits;
  // A negative height asks for that character height in pixels, three quarters of the bitmap: for
  // the 40-pixel side, -40 * 3 / 4 = -30.
  digits.CreateFont(-height * 3 / 4, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                    VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
  // The previous font goes back before digits is destroyed at the end of the function, so the DC
  // never keeps a deleted font selected.
  CFont* previous = dc.SelectObject(&digits);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(kBlack);
  CRect all(0, 0, width, height);
  // The temporary string lives until the call returns; -1 lets DrawText measure it up to its NUL.
  dc.DrawText(std::to_string(slot).c_str(), -1, all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  dc.SelectObject(previous);
}

void RegisterBitmaps() {
  constexpr int kSide = 40;
  // Two 40-by-40 bitmaps for each row of kSlots, one green and one red: 36 for the 18 slots.
  for (const CPantrelView::SlotControls& row : CPantrelView::kSlots) {
    const int slot = row.slot;
    // The lambda copies slot, so each painter keeps its own number whenever the registry calls it.
    afx::RegisterBitmap(row.passBitmap, kSide, kSide, [slot](CDC& dc, int width, int height) {
      PaintSlotNumber(dc, width, height, slot, kPassGreen);
    });
    afx::RegisterBitmap(row.failBitmap, kSide, kSide, [slot](CDC& dc, int width, int height) {
      PaintSlotNumber(dc, width, height, slot, kFailRed);
    });
  }
  // Plain white: the picture that every slot's cell starts with in the form template.
  afx::RegisterBitmap(IDB_IDLE, kSide, kSide, [](CDC& dc, int width, int height) {
    dc.FillSolidRect(0, 0, width, height, kWhite);
  });
  // The About box's logo: the product's name on a dark blue band with a light rule.
  afx::RegisterBitmap(IDB_LOGO, 200, 29, [](CDC& dc, int width, int height) {
    dc.FillSolidRect(0, 0, width, height, RGB(16, 40, 96));
    // A two-pixel rule four pixels above the bottom: at height 29 it covers rows 25 and 26, and
    // the name is centred in rows 0 to 24 above it.
    dc.FillSolidRect(0, height - 4, width, 2, RGB(120, 180, 255));
    CFont name;
    name.CreateFont(-18, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS,
                    "MS Sans Serif");
    CFont* previous = dc.SelectObject(&name);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kWhite);
    CRect band(0, 0, width, height - 4);
    dc.DrawText("Skerrow", -1, band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(previous);
  });
}

// A module's chip with its pins and a download arrow.
void RegisterIcon() {
  afx::RegisterIcon(IDR_MAINFRAME, 48, 48, [](CDC& dc, int width, int height) {
    dc.FillSolidRect(0, 0, width, height, RGB(236, 240, 244));
    constexpr COLORREF kPin = RGB(176, 176, 176);
    // along takes 10, 16, 22, 28 and 34, so each side gets five pins 3 pixels wide and 6 long; the
    // chip body drawn next overlaps their inner ends.
    for (int along = 10; along < 40; along += 6) {
      dc.FillSolidRect(along, 4, 3, 6, kPin);
      dc.FillSolidRect(along, 38, 3, 6, kPin);
      dc.FillSolidRect(4, along, 6, 3, kPin);
      dc.FillSolidRect(38, along, 6, 3, kPin);
    }
    dc.FillSolidRect(9, 9, 30, 30, RGB(40, 44, 52));
    constexpr COLORREF kArrow = RGB(0, 192, 0);
    dc.FillSolidRect(21, 13, 6, 12, kArrow);
    // The shaft covers x 21 to 26 and y 13 to 24. The head below it narrows by one pixel on each
    // side per row, from 16 pixels at y 25 (x 16 to 31) to 2 at y 32 (x 23 and 24), centred on the
    // shaft.
    for (int row = 0; row < 8; ++row) dc.FillSolidRect(16 + row, 25 + row, 16 - 2 * row, 1, kArrow);
  });
}

void RegisterMenuAndKeys() {
  // One menu, About, with one item that sends ID_APP_ABOUT, which the application's message map
  // routes to OnAppAbout.
  afx::RegisterMenu(IDR_MAINFRAME, {{"About", 0, {{"About This Tool", ID_APP_ABOUT}}}});
  // Enter, as a virtual key, sends ID_ALL_START; FNOINVERT keeps the menu bar from flashing.
  afx::RegisterAccelerators(IDR_MAINFRAME, {{FVIRTKEY | FNOINVERT, VK_RETURN, ID_ALL_START}});
}

void RegisterAboutDialog() {
  afx::DialogTemplate about{IDD_ABOUTBOX,
                            WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                            0,
                            "About This Tool",
                            kDialogFont,
                            kDialogPoints,
                            251,
                            80,
                            {}};
  // The icon control shows IDR_MAINFRAME, the chip icon from RegisterIcon, and the logo control
  // shows IDB_LOGO. The product title's text is left empty in the template.
  about.items = {
      {IDC_STATIC, ControlClass::Static, kShown | SS_ICON, 0, "", 7, 22, 21, 21, IDR_MAINFRAME},
      {IDC_PRODUCT_TITLE, ControlClass::Static, kShown | SS_LEFT | SS_NOPREFIX, 0, "", 45, 14, 155,
       8},
      {IDC_STATIC, ControlClass::Static, kShown | SS_LEFT, 0, "版权所有 (C)", 45, 30, 53, 8},
      {IDOK, ControlClass::Button, kShown | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, "OK", 203,
       25, 41, 18},
      {IDC_LOGO, ControlClass::Static, kShown | SS_BITMAP, 0, "", 45, 46, 133, 19, IDB_LOGO},
  };
  afx::RegisterDialog(std::move(about));
}

// Template 101: the visible port's form, the hidden cells of every slot and the hidden
// options, in the template's order, which is also the order of Tab. Hidden items sit where
// they would not be in the way; no code shows them.

// A slot's cells; slot 3's result, progress, seconds and start button are the visible
// port's, the rest is hidden, and the cells of COM12 and COM13 are disabled too.
struct SlotCells {
  DialogItem picture, resultLabel, progressBar, secondsLabel, startButton, clearButton;
};

// Builds one row's six items from its ids. The button text is "&Start" for slot 3 and, for
// example, "COM 7" for slot 7. Every slot gets the same coordinates, so each hidden cell lies
// where slot 3's cell of the same kind does.
SlotCells MakeSlotCells(const CPantrelView::SlotControls& row) {
  const bool visible = row.slot == CPantrelView::kFirstSlot;
  const bool locked = row.slot == 12 || row.slot == 13;
  // Slot 12 gives WS_CHILD | WS_DISABLED, neither shown nor enabled; slot 3 gives WS_CHILD |
  // WS_VISIBLE; slot 7 gives plain WS_CHILD.
  const DWORD cell = (visible ? kShown : WS_CHILD) | (locked ? WS_DISABLED : 0);
  const std::string startText = visible ? "&Start" : "COM " + std::to_string(row.slot);
  return {
      {row.picture, ControlClass::Static, kHidden | SS_BITMAP, 0, "", 342, 238, 27, 27, IDB_IDLE},
      {row.resultLabel, ControlClass::Static, cell | SS_LEFT | SS_CENTERIMAGE, kSunken, "", 342,
       223, 33, 12},
      {row.progressBar, ControlClass::ProgressBar, cell | PBS_SMOOTH, kSunken, "", 89, 209, 250, 9},
      {row.secondsLabel, ControlClass::Static, cell | SS_LEFT, kSunken, "", 342, 209, 33, 12},
      {row.startButton, ControlClass::Button, cell | WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE,
       kSunken, startText, 7, 209, 68, 26},
      {row.clearButton, ControlClass::Button, kHidden | BS_PUSHBUTTON, 0, "Clear", 7, 238, 40, 14},
  };
}

// Appends the visible form in Tab order. Slot 3's Start button, bar, seconds and result items come
// from MakeSlotCells and are placed among the other controls, so they keep their place in that
// order.
void AddVisibleControls(std::vector<DialogItem>& items) {
  constexpr DWORD kLabel = kShown | SS_LEFT;
  constexpr DWORD kGroup = kShown | BS_GROUPBOX;
  constexpr DWORD kDropList = kShown | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
  constexpr DWORD kPathEdit = kShown | WS_TABSTOP | ES_AUTOHSCROLL;
  constexpr DWORD kButton = kShown | WS_TABSTOP | BS_PUSHBUTTON;
  const SlotCells port = MakeSlotCells(CPantrelView::kSlots[0]);
  // Each combo box's height is that of the box with its list dropped down, as Win32 templates
  // measure it; Model Name, for example, gets 113 units.
  std::vector<DialogItem> visible = {
      {IDC_STATIC, ControlClass::Button, kGroup, 0, "Information", 7, 3, 420, 55},
      {IDC_STATIC, ControlClass::Static, kLabel, 0, "Model Name:", 24, 21, 45, 8},
      {IDC_MODEL_NAME, ControlClass::ComboBox, kDropList, 0, "", 70, 18, 50, 113},
      {IDC_STATIC, ControlClass::Static, kLabel, 0, "BB Chip:", 172, 21, 33, 8},
      {IDC_BB_CHIP, ControlClass::Static, kLabel, 0, "", 207, 21, 84, 9},
      {IDC_STATIC, ControlClass::Static, kLabel, 0, "Flash Type:", 309, 21, 45, 8},
      {IDC_FLASH_TYPE,
       ControlClass::ComboBox,
       kDropList | WS_DISABLED,
       0,
       "",
       357,
       18,
       41,
       67,
       0,
       {"NOR", "NAND"}},
      {IDC_STATIC, ControlClass::Static, kLabel, 0, "Operation:", 28, 41, 41, 8},
      {IDC_OPERATION, ControlClass::ComboBox, kDropList, 0, "", 70, 38, 190, 50, 0, {""}},
      {IDC_STATIC, ControlClass::Button, kGroup, 0, "Config", 7, 63, 420, 34},
      {IDC_STATIC, ControlClass::Static, kLabel, 0, "Port:", 48, 79, 21, 8},
      {IDC_PORT, ControlClass::ComboBox, kShown | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN, 0, "", 70,
       77, 39, 85},
      {IDC_STATIC, ControlClass::Static, kShown | SS_RIGHT, 0, "Baudrate:", 169, 79, 37, 8},
      {IDC_BAUDRATE, ControlClass::ComboBox, kDropList, 0, "", 208, 77, 52, 125},
      {IDC_DEBUG_LOG, ControlClass::Button, kShown | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
       "Get Debug Log File", 311, 79, 88, 10},
      {IDC_STATIC, ControlClass::Button, kGroup, 0, "Files Setting", 7, 101, 420, 95},
      {IDC_STATIC, ControlClass::Static, kLabel, 0, "DA File:", 49, 116, 33, 8},
      {IDC_DA_FILE, ControlClass::Edit, kPathEdit | WS_DISABLED, kSunken, "", 84, 115, 283, 12},
      {IDC_STATIC, ControlClass::Static, kLabel, 0, "Scat File:", 41, 132, 41, 8},
      {IDC_SCAT_FILE, ControlClass::Edit, kPathEdit, kSunken, "", 84, 131, 283, 12},
      {IDC_SET_SCAT, ControlClass::Button, kButton, kSunken, "Set Scat", 373, 131, 42, 14},
      {IDC_STATIC, ControlClass::Static, kLabel, 0, "ROM File:", 45, 148, 37, 8},
      {IDC_ROM_LIST, ControlClass::ListBox,
       kShown | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT,
       kSunken, "", 84, 147, 283, 26},
      {IDC_BOOT_LOADER_LABEL, ControlClass::Static, kLabel, 0, "Boot Loader File:", 13, 177, 69, 8},
      {IDC_BOOT_LOADER_FILE, ControlClass::Edit, kPathEdit, kSunken, "", 84, 176, 283, 12},
      {IDC_SET_BL, ControlClass::Button, kButton, kSunken, "Set BL", 373, 175, 42, 14},
      port.startButton,
      port.progressBar,
      port.secondsLabel,
      {IDC_STATUS_EDIT, ControlClass::Edit, kShown | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY, 0,
       "", 89, 223, 250, 12},
      port.resultLabel,
      {IDC_STOP, ControlClass::Button, kButton | BS_MULTILINE, kSunken, "S&top", 386, 209, 35, 26},
  };
  // Adds to whatever the caller already holds; RegisterFormDialog calls this first, on an empty
  // list.
  items.insert(items.end(), visible.begin(), visible.end());
}

// The cells that the visible port does not show: its picture and Clear button, and every
// cell of the other slots.
void AddHiddenSlotCells(std::vector<DialogItem>& items) {
  // Slot 3's result, bar, seconds and Start items went in with the visible controls, so its row
  // adds only its picture and Clear button. Every other row adds all six items, for 2 + 17 × 6 =
  // 104 items, with each id appearing once.
  for (const CPantrelView::SlotControls& row : CPantrelView::kSlots) {
    const SlotCells cells = MakeSlotCells(row);
    if (row.slot == CPantrelView::kFirstSlot) {
      items.insert(items.end(), {cells.picture, cells.clearButton});
    } else {
      items.insert(items.end(), {cells.picture, cells.resultLabel, cells.progressBar,
                                 cells.secondsLabel, cells.startButton, cells.clearButton});
    }
  }
}

void AddHiddenOptions(std::vector<DialogItem>& items) {
  // WS_GROUP marks where a group begins: a radio group runs from its first button to the next item
  // that has WS_GROUP, and DDX_Radio walks that span.
  constexpr DWORD kCheck = kHidden | WS_TABSTOP | BS_AUTOCHECKBOX;
  constexpr DWORD kRadio = kHidden | BS_AUTORADIOBUTTON;
  constexpr DWORD kEdit = kHidden | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL;
  constexpr DWORD kButton = kHidden | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON;
  constexpr DWORD kDropList = kHidden | WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST;
  constexpr DWORD kLabel = kHidden | SS_LEFT;
  items.push_back({IDC_ALL_START, ControlClass::Button, kButton, 0, "All Start", 7, 260, 40, 14});
  items.push_back({IDC_DA_SET, ControlClass::Button, kButton, 0, "DA Set", 373, 115, 42, 14});
  items.push_back({IDC_STATIC, ControlClass::Static, kLabel, 0, "Clock", 50, 260, 20, 8});
  items.push_back({IDC_CLOCK,
                   ControlClass::ComboBox,
                   kDropList,
                   0,
                   "",
                   72,
                   258,
                   40,
                   60,
                   0,
                   {"13M", "26M", "39M", "52M"}});
  items.push_back(
      {IDC_CHECK_ECO, ControlClass::Button, kCheck | WS_GROUP, 0, "Check ECO", 115, 260, 50, 10});
  // 18 check boxes, one for each m_bPolling entry, spaced 22 units apart: index 0 sits at x 7 and
  // index 17 at x 381. Their ids come from PollingId.
  for (int index = 0; index < CPantrelView::kPollingCount; ++index)
    items.push_back({CPantrelView::PollingId(index), ControlClass::Button, kCheck, 0, "Polling",
                     7 + 22 * index, 272, 22, 10});
  items.push_back(
      {IDC_POLLING_ALL, ControlClass::Button, kCheck, 0, "Polling All", 170, 260, 50, 10});
  // Auto begins the format radio group and Manual follows it; IDC_FORMAT_BEGIN's WS_GROUP ends the
  // group, so DDX_Radio on IDC_FORMAT_AUTO gives 0 or 1.
  items.push_back({IDC_FORMAT_AUTO, ControlClass::Button, kRadio | WS_GROUP | WS_TABSTOP, 0, "Auto",
                   225, 260, 30, 10});
  items.push_back({IDC_FORMAT_MANUAL, ControlClass::Button, kRadio, 0, "Manual", 255, 260, 35, 10});
  items.push_back({IDC_FORMAT_BEGIN, ControlClass::Edit, kEdit, 0, "", 290, 258, 40, 12});
  items.push_back({IDC_FORMAT_LENGTH, ControlClass::Edit, kEdit, 0, "", 332, 258, 40, 12});
  items.push_back({IDC_FORMAT_TIMES_LABEL, ControlClass::Static, kLabel | WS_GROUP, 0,
                   "Format Times", 374, 260, 45, 8});
  items.push_back(
      {IDC_FORMAT_TIMES, ControlClass::Edit, kEdit | ES_READONLY, 0, "", 374, 270, 30, 12});
  items.push_back({IDC_DATABASE, ControlClass::Edit, kEdit, 0, "", 84, 240, 120, 12});
  items.push_back({IDC_BROWSE_DATABASE, ControlClass::Button, kButton, 0, "…", 206, 240, 14, 12});
  items.push_back({IDC_DATABASE2, ControlClass::Edit, kEdit, 0, "", 222, 240, 120, 12});
  items.push_back({IDC_BROWSE_DATABASE2, ControlClass::Button, kButton, 0, "…", 344, 240, 14, 12});
  items.push_back({IDC_CRYSTAL_AFC, ControlClass::Button, kCheck | WS_GROUP, 0, "CrystalAFC", 360,
                   240, 50, 10});
  items.push_back(
      {IDC_STATIC, ControlClass::Static, kLabel | WS_GROUP, 0, "Mobile Type", 7, 250, 40, 8});
  items.push_back({IDC_MOBILE_TYPE,
                   ControlClass::ComboBox,
                   kDropList,
                   0,
                   "",
                   50,
                   248,
                   60,
                   60,
                   0,
                   {"Auto", "TK6226"}});
  items.push_back({IDC_STATUS_TEXT, ControlClass::Static, kLabel | WS_GROUP, 0, "Not Detected", 115,
                   250, 60, 8});
  // Read Info, Check Flash and No Check form one group, closed by Multi Chip's WS_GROUP, which
  // matches m_nJudgeFlash values 0 to 2.
  items.push_back({IDC_READ_INFO, ControlClass::Button, kRadio | WS_GROUP | WS_TABSTOP, 0,
                   "Read Info", 235, 250, 45, 10});
  items.push_back(
      {IDC_CHECK_FLASH, ControlClass::Button, kRadio, 0, "Check Flash", 282, 250, 50, 10});
  items.push_back({IDC_NO_CHECK, ControlClass::Button, kRadio, 0, "No Check", 334, 250, 45, 10});
  items.push_back(
      {IDC_MULTI_CHIP, ControlClass::Button, kCheck | WS_GROUP, 0, "Multi Chip", 180, 250, 50, 10});
}

void RegisterFormDialog() {
  // A child form without a caption, WS_CHILD with DS_CONTROL and 434 by 285 dialog units, as a
  // form view needs to sit inside its frame.
  afx::DialogTemplate form{IDD_PANTREL_FORM,
                           WS_CHILD | DS_CONTROL | DS_SETFONT,
                           0,
                           "",
                           kDialogFont,
                           kDialogPoints,
                           434,
                           285,
                           {}};
  // The order of these three calls is the order of the items and so the Tab order.
  AddVisibleControls(form.items);
  AddHiddenSlotCells(form.items);
  AddHiddenOptions(form.items);
  afx::RegisterDialog(std::move(form));
}

}  // namespace

// main calls this before AfxWinMain, so every id exists before InitInstance and the view load
// them.
void RegisterPantrelResources() {
  RegisterStrings();
  RegisterBitmaps();
  RegisterIcon();
  RegisterMenuAndKeys();
  RegisterAboutDialog();
  RegisterFormDialog();
}
