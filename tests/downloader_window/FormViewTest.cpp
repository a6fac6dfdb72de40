// The form view: its construction, pictures, message map, data exchange, the controls as
// template 101 gives them, its destruction, and a screenshot of the form.
#include <vendor_sim.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

#include "FormOnlyFixture.h"
#include "PantrelResources.h"
#include "VendorGlobals.h"
#include "afxgdiobjects.h"

namespace {

using Slot = CPantrelView::SlotControls;

// Creates the view through its runtime class, as a document template does, but with no window. The
// caller owns the view.
std::unique_ptr<CPantrelView> MakeView() {
  return std::unique_ptr<CPantrelView>(
      static_cast<CPantrelView*>(RUNTIME_CLASS(CPantrelView)->CreateObject()));
}

// ---- Construction ----------------------------------------------------------------------------

class ViewConstructionTest : public ViewFixture {};

// These are the values the constructor sets before any data exchange or start-up runs.
TEST_F(ViewConstructionTest, FreshViewHoldsItsConstructionValues) {
  RegisterPantrelResources();
  const auto view = MakeView();
  EXPECT_EQ(view->m_bCheckEco, 1);
  EXPECT_EQ(view->m_bCrystalAfc, 0);
  EXPECT_EQ(view->m_nFormatMode, -1);  // neither "Auto" nor "Manual"
  EXPECT_EQ(view->m_nClock, -1);
  EXPECT_EQ(view->m_nBaudrate, -1);
  EXPECT_EQ(view->m_nFlashType, -1);
  EXPECT_EQ(view->m_nModel, -1);
  EXPECT_EQ(view->m_nOperationIndex, 0);
  EXPECT_EQ(view->m_nJudgeFlash, 0);
  EXPECT_EQ(view->m_nFormatTimes, 0);
  EXPECT_EQ(view->m_bPollingAll, 0);
  EXPECT_EQ(view->m_bMultiChip, 0);
  EXPECT_EQ(view->m_bDebugLog, 0);
  EXPECT_TRUE(std::all_of(std::begin(view->m_bPolling), std::end(view->m_bPolling),
                          [](int value) { return value == 0; }));
  for (const CString* text :
       {&view->m_strDaFile, &view->m_strScatFile, &view->m_strBootLoaderFile, &view->m_strDatabase,
        &view->m_strDatabase2, &view->m_strFormatBegin, &view->m_strFormatLength,
        &view->m_strStatusText, &view->m_strRomFile, &view->m_strWorkDir})
    EXPECT_TRUE(text->IsEmpty());
  EXPECT_EQ(view->m_nRomCount, 0);
  for (int slot = 0; slot < CPantrelView::kSlotArraySize; ++slot) {
    EXPECT_EQ(view->m_nPrevPercent[slot], 0);
    EXPECT_EQ(view->m_nSeconds[slot], 0);
    EXPECT_EQ(view->m_bTimerOn[slot], 0);
  }
}

// Every bitmap resource paints a colour that names its number, so that a picture tells which
// resource it came from.
COLORREF ResourceColour(UINT id) {
  // Puts the id's low two bytes into red and green, with blue fixed at 0x5A. ResourceOf reads them
  // back: 155 becomes RGB(155, 0, 0x5A) and then 155 again.
  return RGB(id & 0xFF, (id >> 8) & 0xFF, 0x5A);
}
UINT ResourceOf(const CBitmap& bitmap) {
  const HBITMAP handle = bitmap.GetSafeHandle();
  // Without a handle no bitmap was loaded, and 0 matches no registered id.
  if (!handle) return 0;
  const QRgb pixel = handle->image.pixel(0, 0);
  return static_cast<UINT>(qRed(pixel) | (qGreen(pixel) << 8));
}

// Bitmaps 130 to 175 are replaced by ones that log their id when painted. Constructing the view
// must load 155 (idle) first, then every slot's PASS picture in slot order, then every FAIL
// picture.
TEST_F(ViewConstructionTest, PicturesComeFromTheirResourcesInSlotOrder) {
  RegisterPantrelResources();
  std::vector<UINT> painted;
  for (UINT id = 130; id <= 175; ++id)
    afx::RegisterBitmap(id, 40, 40, [id, &painted](CDC& dc, int width, int height) {
      painted.push_back(id);
      dc.FillSolidRect(0, 0, width, height, ResourceColour(id));
    });
  const auto view = MakeView();

  std::vector<UINT> expected = {155};
  for (const Slot& row : CPantrelView::kSlots) expected.push_back(row.passBitmap);
  for (const Slot& row : CPantrelView::kSlots) expected.push_back(row.failBitmap);
  EXPECT_EQ(painted, expected);
  // 143 lies in the registered range, but no picture uses it.
  EXPECT_EQ(std::count(painted.begin(), painted.end(), 143u), 0);

  EXPECT_EQ(ResourceOf(view->m_bmpIdle), 155u);
  const struct {
    int slot;
    UINT pass;
    UINT fail;
  } edges[] = {{3, 136, 167},  {9, 142, 154},  {10, 135, 156},
               {11, 145, 157}, {19, 153, 165}, {20, 144, 166}};
  for (const auto& edge : edges) {
    SCOPED_TRACE("slot " + std::to_string(edge.slot));
    EXPECT_EQ(ResourceOf(view->m_bmpPass[CPantrelView::SlotIndex(edge.slot)]), edge.pass);
    EXPECT_EQ(ResourceOf(view->m_bmpFail[CPantrelView::SlotIndex(edge.slot)]), edge.fail);
  }
  // 155 is nobody's PASS or FAIL picture.
  for (const Slot& row : CPantrelView::kSlots) {
    EXPECT_NE(row.passBitmap, 155u);
    EXPECT_NE(row.failBitmap, 155u);
  }
}

// The drawn pictures: the slot's number in black on green (PASS) or red (FAIL), 40 x 40.
int DarkPixels(const QImage& image) {
  // Counts pixels whose grey level is below 48, taken as the digits' black.
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 48;
  return dark;
}

// Each slot's PASS and FAIL pictures are 40 x 40 at 24 bits and hold digits. Pixel (1,1) is green
// or red, and all 36 images are distinct.
TEST_F(ViewConstructionTest, SlotPicturesShowTheNumberOnGreenOrRed) {
  RegisterPantrelResources();
  const auto view = MakeView();
  std::set<QByteArray> drawings;
  for (const Slot& row : CPantrelView::kSlots) {
    SCOPED_TRACE("slot " + std::to_string(row.slot));
    for (const CBitmap* picture : {&view->m_bmpPass[CPantrelView::SlotIndex(row.slot)],
                                   &view->m_bmpFail[CPantrelView::SlotIndex(row.slot)]}) {
      BITMAP info{};
      ASSERT_NE(picture->GetBitmap(&info), 0);
      EXPECT_EQ(info.bmWidth, 40);
      EXPECT_EQ(info.bmHeight, 40);
      EXPECT_EQ(info.bmBitsPixel, 24);
      const QImage& image = picture->GetSafeHandle()->image;
      EXPECT_GT(DarkPixels(image), 40);  // the digits
      // Each picture's raw pixel bytes serve as the key, so the set size counts distinct drawings.
      drawings.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()),
                                 static_cast<int>(image.sizeInBytes())));
    }
    const QColor pass =
        view->m_bmpPass[CPantrelView::SlotIndex(row.slot)].GetSafeHandle()->image.pixelColor(1, 1);
    const QColor fail =
        view->m_bmpFail[CPantrelView::SlotIndex(row.slot)].GetSafeHandle()->image.pixelColor(1, 1);
    EXPECT_TRUE(pass.green() > 128 && pass.red() < 64 && pass.blue() < 64);
    EXPECT_TRUE(fail.red() > 128 && fail.green() < 64 && fail.blue() < 64);
  }
  EXPECT_EQ(drawings.size(), 36u);  // every picture its own
  // All of them in one strip, PASS above FAIL, for a look.
  QImage strip(40 * CPantrelView::kSlotCount, 80, QImage::Format_RGB888);
  QPainter painter(&strip);
  for (int index = 0; index < CPantrelView::kSlotCount; ++index) {
    painter.drawImage(40 * index, 0, view->m_bmpPass[index].GetSafeHandle()->image);
    painter.drawImage(40 * index, 40, view->m_bmpFail[index].GetSafeHandle()->image);
  }
  painter.end();
  QLabel shown;
  shown.setPixmap(QPixmap::fromImage(strip));
  shown.resize(strip.size());
  SaveScreenshot("mirandol-pictures.png", &shown);
  const QImage& idle = view->m_bmpIdle.GetSafeHandle()->image;
  EXPECT_EQ(idle.size(), QSize(40, 40));
  EXPECT_EQ(DarkPixels(idle), 0);
  EXPECT_EQ(idle.pixelColor(20, 20), QColor(Qt::white));
}

// ---- Destruction -----------------------------------------------------------------------------

std::vector<std::string> CallNames(const std::vector<vendor_sim::CallRecord>& calls) {
  std::vector<std::string> names;
  // Keeps only the call names, in call order.
  for (const auto& call : calls) names.push_back(call.call);
  return names;
}

// The handles are made through the sim and planted in the globals. Destruction must turn the BROM
// log off, destroy DL and then DA, and clear both globals.
TEST_F(ViewConstructionTest, DestructionEndsTheDebugLogThenTheDlAndDaHandles) {
  RegisterPantrelResources();
  BromDaHandle da = 0;
  BromDlHandle dl = 0;
  BromCreateDaHandle(&da);
  BromCreateDlHandle(&dl);
  g_hDaHandle = da;
  g_hDlHandle = dl;
  // A first view is destroyed with the handles planted. BromResetSim then wipes its calls, so only
  // the second view's calls are compared.
  MakeView().reset();
  vendor_sim::BromResetSim();
  // The engineering log is switched on and its record wiped, so any engineering call made during
  // destruction would show up.
  EngDebugLogOn();
  vendor_sim::EngResetSim();

  auto view = MakeView();
  g_hDaHandle = da;
  g_hDlHandle = dl;
  view.reset();
  EXPECT_EQ(
      CallNames(vendor_sim::BromCalls()),
      (std::vector<std::string>{"BromDebugLogOff", "BromDestroyDlHandle", "BromDestroyDaHandle"}));
  EXPECT_EQ(g_hDaHandle.load(), 0u);
  EXPECT_EQ(g_hDlHandle.load(), 0u);
  EXPECT_TRUE(vendor_sim::EngCalls().empty());  // the engineering-mode log stays as it was
  // Switches the engineering log back off after the check.
  EngDebugLogOff();
}

// With both handles at 0, destruction still calls both destroys, in the same order.
TEST_F(ViewConstructionTest, DestructionCallsBothDestroysWhenNoHandleWasMade) {
  RegisterPantrelResources();
  auto view = MakeView();
  view.reset();
  const auto calls = vendor_sim::BromCalls();
  EXPECT_EQ(CallNames(calls), (std::vector<std::string>{"BromDebugLogOff", "BromDestroyDlHandle",
                                                        "BromDestroyDaHandle"}));
}

// The whole shutdown runs, so only the last three BROM calls are pinned.
TEST_F(ViewConstructionTest, ClosingTheWindowDestroysTheView) {
  ASSERT_TRUE(StartApplication());
  vendor_sim::BromResetSim();
  EndApplication();
  const auto names = CallNames(vendor_sim::BromCalls());
  const std::vector<std::string> ending = {"BromDebugLogOff", "BromDestroyDlHandle",
                                           "BromDestroyDaHandle"};
  ASSERT_GE(names.size(), ending.size());
  EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()), ending);
  EXPECT_EQ(g_hDaHandle.load(), 0u);
  EXPECT_EQ(g_hDlHandle.load(), 0u);
}

// ---- Message map -----------------------------------------------------------------------------

using Entry = std::tuple<UINT, UINT, UINT>;  // message, notification code, id

std::multiset<Entry> OwnEntries(const AFX_MSGMAP* map) {
  // Collects only this class's own entries. A multiset keeps duplicates, so a doubled entry
  // changes the count.
  std::multiset<Entry> entries;
  for (const AFX_MSGMAP_ENTRY& entry : map->entries)
    entries.insert({entry.nMessage, entry.nCode, entry.nID});
  return entries;
}

// The 79 entries break down as 36 per-slot clicks (Start and Clear for 18 slots), 17 buttons, 9
// polling boxes, 9 list and combo notices, 4 commands and 4 messages.
TEST(ViewMessageMapTest, RoutesItsSeventyNineEntries) {
  const AFX_MSGMAP* map = CPantrelView::GetThisMessageMap();
  ASSERT_EQ(map->entries.size(), 79u);
  EXPECT_EQ(map->pfnGetBaseMap, &CFormView::GetThisMessageMap);

  std::multiset<Entry> expected;
  const auto click = [&](UINT id) { expected.insert({WM_COMMAND, BN_CLICKED, id}); };
  for (const Slot& row : CPantrelView::kSlots) {
    click(row.startButton);  // 1002 "&Start", then each hidden port's "COM N"
    click(row.clearButton);
  }
  for (UINT id : {IDC_STOP, IDC_ALL_START, IDC_DA_SET, IDC_SET_SCAT, IDC_SET_BL, IDC_DEBUG_LOG,
                  IDC_CHECK_ECO, IDC_POLLING_ALL, IDC_FORMAT_AUTO, IDC_FORMAT_MANUAL,
                  IDC_BROWSE_DATABASE, IDC_BROWSE_DATABASE2, IDC_CRYSTAL_AFC, IDC_MULTI_CHIP,
                  IDC_READ_INFO, IDC_CHECK_FLASH, IDC_NO_CHECK})
    click(id);
  // Only the first nine polling boxes, up to PollingId(8), are routed.
  for (UINT id = IDC_POLLING_FIRST; id <= IDC_POLLING_LAST; ++id) click(id);  // not 1123 to 1131
  expected.insert({WM_COMMAND, CBN_SELCHANGE, IDC_MODEL_NAME});
  expected.insert({WM_COMMAND, CBN_SELCHANGE, IDC_OPERATION});
  expected.insert({WM_COMMAND, CBN_SELENDOK, IDC_PORT});
  expected.insert({WM_COMMAND, CBN_SELCHANGE, IDC_BAUDRATE});
  expected.insert({WM_COMMAND, CBN_SELCHANGE, IDC_CLOCK});
  expected.insert({WM_COMMAND, CBN_EDITCHANGE, IDC_MOBILE_TYPE});
  expected.insert({WM_COMMAND, CBN_SELCHANGE, IDC_MOBILE_TYPE});
  expected.insert({WM_COMMAND, LBN_DBLCLK, IDC_ROM_LIST});
  expected.insert({WM_COMMAND, LBN_SELCHANGE, IDC_ROM_LIST});
  // Menu commands carry no notification code.
  for (UINT id : {UINT(ID_ROM_FILE), ID_FILE_PRINT, ID_FILE_PRINT_DIRECT, ID_FILE_PRINT_PREVIEW})
    expected.insert({WM_COMMAND, 0, id});
  // These message entries carry neither a code nor an id.
  for (UINT message : {WM_CTLCOLOR, WM_TIMER, WM_PORT_STATUS, WM_STATUS_TEXT})
    expected.insert({message, 0, 0});
  ASSERT_EQ(expected.size(), 79u);
  EXPECT_EQ(OwnEntries(map), expected);
}

// Slots run consecutively from kFirstSlot. Clear ids follow 1157 + slot − 3, so slot 3 is 1157 and
// slot 20 is 1174. No control id repeats anywhere in the table.
TEST(ViewMessageMapTest, SlotTableMatchesThePerPortLayout) {
  // The start buttons, Clear buttons and timers of the slots; a slot's timer id is the slot.
  std::set<int> ids;
  int slot = CPantrelView::kFirstSlot;
  for (const Slot& row : CPantrelView::kSlots) {
    EXPECT_EQ(row.slot, slot++);
    EXPECT_EQ(row.clearButton, 1157 + row.slot - 3);
    EXPECT_NE(row.startHandler, nullptr);
    EXPECT_NE(row.clearHandler, nullptr);
    EXPECT_NE(row.worker, nullptr);
    for (int id : {row.picture, row.resultLabel, row.progressBar, row.secondsLabel, row.startButton,
                   row.clearButton})
      EXPECT_TRUE(ids.insert(id).second) << "id " << id << " twice";
  }
  // The first row goes to the main handlers. SlotRow takes a slot number, not an index.
  EXPECT_EQ(CPantrelView::kSlots[0].startHandler, &CPantrelView::OnStart);
  EXPECT_EQ(CPantrelView::kSlots[0].worker, &CPantrelView::MainPortThread);
  EXPECT_EQ(CPantrelView::SlotRow(20).startHandler, &CPantrelView::OnComPort20);
  EXPECT_EQ(CPantrelView::SlotRow(20).worker, &CPantrelView::PortThread20);
  EXPECT_EQ(CPantrelView::SlotRow(12).clearHandler, &CPantrelView::OnClearPort12);
}

// ---- The form as the template gives it -------------------------------------------------------

class FormTemplateTest : public FormOnlyFixture {
 protected:
  // Every test starts with the form-only window open and active.
  void SetUp() override {
    FormOnlyFixture::SetUp();
    OpenFormOnlyWindow();
  }
  // Returns 0 for a missing control, so style checks fail instead of dereferencing null.
  DWORD Style(int id) const { return Item(id) ? Item(id)->GetStyle() : 0; }
  std::vector<std::string> ComboItems(int id) const {
    auto* combo = static_cast<CComboBox*>(Item(id));
    std::vector<std::string> items;
    for (int i = 0; i < combo->GetCount(); ++i) {
      CString text;
      combo->GetLBText(i, text);
      items.push_back(static_cast<LPCTSTR>(text));
    }
    return items;
  }
};

// Flash type and the DA file are shown but disabled. Operation holds one empty row, while the
// model and port lists are empty. Mask 0x3 picks out the combo type: Port is an editable drop-down
// and Baudrate a drop-down list.
TEST_F(FormTemplateTest, VisibleControlsHaveTheirTextsAndStates) {
  const struct {
    int id;
    const char* text;
    bool enabled;
  } visible[] = {
      {IDC_MODEL_NAME, "", true},
      {IDC_BB_CHIP, "", true},
      {IDC_FLASH_TYPE, "", false},
      {IDC_OPERATION, "", true},
      {IDC_PORT, "", true},
      {IDC_BAUDRATE, "", true},
      {IDC_DEBUG_LOG, "Get Debug Log File", true},
      {IDC_DA_FILE, "", false},
      {IDC_SCAT_FILE, "", true},
      {IDC_SET_SCAT, "Set Scat", true},
      {IDC_ROM_LIST, "", true},
      {IDC_BOOT_LOADER_LABEL, "Boot Loader File:", true},
      {IDC_BOOT_LOADER_FILE, "", true},
      {IDC_SET_BL, "Set BL", true},
      {IDC_START, "&Start", true},
      {IDC_PROGRESS, "", true},
      {IDC_SECONDS, "", true},
      {IDC_STATUS_EDIT, "", true},
      {IDC_RESULT, "", true},
      {IDC_STOP, "S&top", true},
  };
  for (const auto& control : visible) {
    SCOPED_TRACE("control " + std::to_string(control.id));
    ASSERT_NE(Item(control.id), nullptr);
    EXPECT_TRUE(ItemShown(control.id));
    EXPECT_EQ(ItemEnabled(control.id), control.enabled);
    EXPECT_EQ(ItemText(control.id), control.text);
  }
  EXPECT_EQ(ComboItems(IDC_FLASH_TYPE), (std::vector<std::string>{"NOR", "NAND"}));
  EXPECT_EQ(ComboItems(IDC_OPERATION), (std::vector<std::string>{""}));
  EXPECT_TRUE(ComboItems(IDC_MODEL_NAME).empty());
  EXPECT_TRUE(ComboItems(IDC_PORT).empty());
  EXPECT_EQ(Style(IDC_PORT) & 0x3, static_cast<DWORD>(CBS_DROPDOWN));  // an editable field
  EXPECT_EQ(Style(IDC_BAUDRATE) & 0x3, static_cast<DWORD>(CBS_DROPDOWNLIST));
  EXPECT_NE(Style(IDC_STATUS_EDIT) & ES_READONLY, 0u);
  const DWORD romList = Style(IDC_ROM_LIST);
  EXPECT_TRUE((romList & LBS_NOTIFY) && (romList & WS_HSCROLL) && (romList & LBS_SORT));
  EXPECT_NE(Style(IDC_PROGRESS) & PBS_SMOOTH, 0u);
  EXPECT_NE(Style(IDC_START) & BS_MULTILINE, 0u);
  EXPECT_NE(Style(IDC_STOP) & BS_MULTILINE, 0u);
}

// Only slot 3's cells are shown, and slots 12 and 13 are disabled. Hidden start buttons read "COM
// N".
TEST_F(FormTemplateTest, SlotCellsAreHiddenExceptTheVisiblePorts) {
  for (const Slot& row : CPantrelView::kSlots) {
    SCOPED_TRACE("slot " + std::to_string(row.slot));
    const bool visible = row.slot == 3;
    const bool locked = row.slot == 12 || row.slot == 13;
    for (int id : {row.resultLabel, row.progressBar, row.secondsLabel, row.startButton}) {
      EXPECT_EQ(ItemShown(id), visible) << id;
      EXPECT_EQ(ItemEnabled(id), !locked) << id;
    }
    EXPECT_EQ(ItemText(row.startButton), visible ? "&Start" : "COM " + std::to_string(row.slot));
    EXPECT_EQ(ItemText(row.resultLabel), "");
    EXPECT_NE(Style(row.resultLabel) & SS_CENTERIMAGE, 0u);
    EXPECT_NE(Style(row.progressBar) & PBS_SMOOTH, 0u);
    // Pictures start blank, hidden and disabled; Clear buttons hidden and disabled.
    EXPECT_FALSE(ItemShown(row.picture));
    EXPECT_FALSE(ItemEnabled(row.picture));
    // Each picture holds the template's blank bitmap: 40 x 40 with no dark pixels.
    const HBITMAP blank = static_cast<CStatic*>(Item(row.picture))->GetBitmap();
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->image.size(), QSize(40, 40));
    EXPECT_EQ(DarkPixels(blank->image), 0);
    EXPECT_FALSE(ItemShown(row.clearButton));
    EXPECT_FALSE(ItemEnabled(row.clearButton));
    EXPECT_EQ(ItemText(row.clearButton), "Clear");
  }
}

TEST_F(FormTemplateTest, HiddenOptionsAreHiddenAndDisabled) {
  // Each option must be hidden and disabled with its template text. All of the polling boxes are
  // appended below.
  std::vector<std::pair<int, std::string>> options = {
      {IDC_ALL_START, "All Start"},
      {IDC_DA_SET, "DA Set"},
      {IDC_CLOCK, ""},
      {IDC_CHECK_ECO, "Check ECO"},
      {IDC_POLLING_ALL, "Polling All"},
      {IDC_FORMAT_AUTO, "Auto"},
      {IDC_FORMAT_MANUAL, "Manual"},
      {IDC_FORMAT_BEGIN, ""},
      {IDC_FORMAT_LENGTH, ""},
      {IDC_FORMAT_TIMES, ""},
      {IDC_FORMAT_TIMES_LABEL, "Format Times"},
      {IDC_DATABASE, ""},
      {IDC_BROWSE_DATABASE, "…"},
      {IDC_DATABASE2, ""},
      {IDC_BROWSE_DATABASE2, "…"},
      {IDC_CRYSTAL_AFC, "CrystalAFC"},
      {IDC_MOBILE_TYPE, ""},
      {IDC_STATUS_TEXT, "Not Detected"},
      {IDC_MULTI_CHIP, "Multi Chip"},
      {IDC_READ_INFO, "Read Info"},
      {IDC_CHECK_FLASH, "Check Flash"},
      {IDC_NO_CHECK, "No Check"},
  };
  for (int index = 0; index < CPantrelView::kPollingCount; ++index)
    options.push_back({CPantrelView::PollingId(index), "Polling"});
  for (const auto& [id, text] : options) {
    SCOPED_TRACE("control " + std::to_string(id));
    ASSERT_NE(Item(id), nullptr);
    EXPECT_FALSE(ItemShown(id));
    EXPECT_FALSE(ItemEnabled(id));
    EXPECT_EQ(ItemText(id), text);
  }
  // PollingId is not one run of ids: index 8 is 1078, then index 9 jumps to 1123, and index 17
  // ends at 1131.
  EXPECT_EQ(CPantrelView::PollingId(8), 1078);
  EXPECT_EQ(CPantrelView::PollingId(9), 1123);
  EXPECT_EQ(CPantrelView::PollingId(17), 1131);
  EXPECT_EQ(ComboItems(IDC_CLOCK), (std::vector<std::string>{"13M", "26M", "39M", "52M"}));
  // Mobile type holds two rows. Only the first, "Auto", is pinned.
  const auto mobileTypes = ComboItems(IDC_MOBILE_TYPE);
  ASSERT_EQ(mobileTypes.size(), 2u);
  EXPECT_EQ(mobileTypes[0], "Auto");
  EXPECT_NE(Style(IDC_FORMAT_TIMES) & ES_READONLY, 0u);
}

// Wherever they sit, the form's items of one size in dialog units are of one size on screen
// (the result label under the seconds label, the status line under the progress bar).
TEST_F(FormTemplateTest, ItemsOfOneSizeInTheTemplateAreOfOneSize) {
  const afx::DialogTemplate* form = afx::FindDialog(IDD_PANTREL_FORM);
  ASSERT_NE(form, nullptr);
  using Size = std::pair<int, int>;
  // For each template size (cx, cy), keeps the first item's id and pixel size. try_emplace never
  // overwrites, so every later item of that size is compared with the first.
  std::map<Size, std::pair<int, Size>> sizes;  // by the template's size: the first id, its size
  for (const afx::DialogItem& item : form->items) {
    // A combo box's template height includes its open list.
    if (item.id == IDC_STATIC || item.kind == afx::ControlClass::ComboBox) continue;
    const QWidget* widget = Item(item.id)->GetWidget();
    const Size size{widget->width(), widget->height()};
    const auto first = sizes.try_emplace({item.cx, item.cy}, item.id, size).first;
    EXPECT_EQ(size, first->second.second)
        << item.id << " and " << first->second.first << " are " << item.cx << " x " << item.cy;
  }
}

// Tab and Shift+Tab go through the shown tab stops in the template's order, in which
// "&Start" follows "Set BL" and "S&top" comes last.
TEST_F(FormTemplateTest, TabGoesThroughTheTabStopsInTheTemplatesOrder) {
  const std::vector<int> shownTabStops = {
      IDC_MODEL_NAME,       IDC_FLASH_TYPE, IDC_OPERATION, IDC_PORT,     IDC_BAUDRATE,
      IDC_DEBUG_LOG,        IDC_DA_FILE,    IDC_SCAT_FILE, IDC_SET_SCAT, IDC_ROM_LIST,
      IDC_BOOT_LOADER_FILE, IDC_SET_BL,     IDC_START,     IDC_STOP};
  const auto& items = afx::FindDialog(IDD_PANTREL_FORM)->items;
  // Maps each shown tab-stop widget to its id; hidden tab stops are left out.
  std::map<const QWidget*, int> ids;
  for (const afx::DialogItem& item : items)
    if (item.id != IDC_STATIC && (item.style & WS_TABSTOP) && ItemShown(item.id))
      ids[Item(item.id)->GetWidget()] = item.id;
  std::vector<int> chain;
  QWidget* view = View()->GetWidget();
  // Walks the focus chain once round from the view, keeping only mapped widgets.
  for (QWidget* next = view->nextInFocusChain(); next != view; next = next->nextInFocusChain())
    if (ids.count(next)) chain.push_back(ids[next]);
  EXPECT_EQ(chain, shownTabStops);
  // The visible port's cells lie between "Set BL" and "S&top", with the status line.
  const auto setBl = std::find_if(items.begin(), items.end(), [](const afx::DialogItem& item) {
    return item.id == IDC_SET_BL;
  });
  ASSERT_GE(items.end() - setBl, 7);
  std::vector<int> following;
  // Takes the six template items that follow Set BL.
  for (auto item = setBl + 1; item != setBl + 7; ++item) following.push_back(item->id);
  EXPECT_EQ(following, (std::vector<int>{IDC_START, IDC_PROGRESS, IDC_SECONDS, IDC_STATUS_EDIT,
                                         IDC_RESULT, IDC_STOP}));

  // These are real key presses. Tab from Start skips the cells between it and Stop; Shift+Tab goes
  // back.
  const struct {
    int from;
    Qt::Key key;
    int to;
  } steps[] = {{IDC_SET_BL, Qt::Key_Tab, IDC_START},
               {IDC_START, Qt::Key_Tab, IDC_STOP},
               {IDC_STOP, Qt::Key_Backtab, IDC_START}};
  for (const auto& step : steps) {
    Item(step.from)->SetFocus();
    QTest::keyClick(QApplication::focusWidget(), step.key);
    EXPECT_EQ(QApplication::focusWidget(), Item(step.to)->GetWidget()) << step.from;
  }
}

TEST_F(FormTemplateTest, ScreenshotOfTheTemplate) {
  const std::string path = SaveScreenshot("mirandol-form-template.png");
  // The saved file must load as an image.
  EXPECT_FALSE(QImage(QString::fromStdString(path)).isNull()) << path;
}

// ---- Data exchange ---------------------------------------------------------------------------

class FormExchangeTest : public FormTemplateTest {
 protected:
  void SetUp() override {
    // Three rows each are added to the baud-rate and model lists, so indices 1 and 2 exist.
    FormTemplateTest::SetUp();
    for (int id : {IDC_BAUDRATE, IDC_MODEL_NAME})
      for (const char* text : {"first", "second", "third"})
        static_cast<CComboBox*>(Item(id))->AddString(text);
  }
  int Check(int id) const { return static_cast<CButton*>(Item(id))->GetCheck(); }
  int Selection(int id) const { return static_cast<CComboBox*>(Item(id))->GetCurSel(); }
  void SetText(int id, const char* text) const { Item(id)->SetWindowText(text); }
  void SetCheck(int id, int check) const { static_cast<CButton*>(Item(id))->SetCheck(check); }
  void Select(int id, int index) const { static_cast<CComboBox*>(Item(id))->SetCurSel(index); }
};

// UpdateData(FALSE) moves members into controls and TRUE reads them back. For radio groups,
// m_nFormatMode 1 checks Manual, and m_nJudgeFlash 2 checks No Check, the third of Read Info,
// Check Flash and No Check.
TEST_F(FormExchangeTest, MembersReachTheirControlsAndComeBack) {
  FormOnlyView* view = Form();
  view->m_strDaFile = "C:\\da.bin";
  view->m_strScatFile = "C:\\scat.txt";
  view->m_nClock = 2;
  view->m_bCheckEco = 0;
  for (int index = 0; index < CPantrelView::kPollingCount; ++index)
    view->m_bPolling[index] = index % 3 == 0;
  view->m_bPollingAll = 1;
  view->m_strBootLoaderFile = "C:\\bl.bin";
  view->m_strDatabase = "db1";
  view->m_nFormatMode = 1;
  view->m_strFormatBegin = "0x100";
  view->m_strFormatLength = "0x200";
  view->m_nFormatTimes = -42;
  view->m_strDatabase2 = "db2";
  view->m_bCrystalAfc = 1;
  view->m_nBaudrate = 1;
  view->m_strStatusText = "Detected";
  view->m_bMultiChip = 1;
  view->m_nJudgeFlash = 2;
  view->m_nOperationIndex = 0;
  view->m_bDebugLog = 1;
  view->m_nFlashType = 1;
  view->m_nModel = 2;
  ASSERT_TRUE(view->UpdateData(FALSE));

  EXPECT_EQ(ItemText(IDC_DA_FILE), "C:\\da.bin");
  EXPECT_EQ(ItemText(IDC_SCAT_FILE), "C:\\scat.txt");
  EXPECT_EQ(Selection(IDC_CLOCK), 2);
  EXPECT_EQ(Check(IDC_CHECK_ECO), 0);
  for (int index = 0; index < CPantrelView::kPollingCount; ++index)
    EXPECT_EQ(Check(CPantrelView::PollingId(index)), index % 3 == 0) << index;
  EXPECT_EQ(Check(IDC_POLLING_ALL), 1);
  EXPECT_EQ(ItemText(IDC_BOOT_LOADER_FILE), "C:\\bl.bin");
  EXPECT_EQ(ItemText(IDC_DATABASE), "db1");
  EXPECT_EQ(Check(IDC_FORMAT_AUTO), 0);
  EXPECT_EQ(Check(IDC_FORMAT_MANUAL), 1);
  EXPECT_EQ(ItemText(IDC_FORMAT_BEGIN), "0x100");
  EXPECT_EQ(ItemText(IDC_FORMAT_LENGTH), "0x200");
  EXPECT_EQ(ItemText(IDC_FORMAT_TIMES), "-42");
  EXPECT_EQ(ItemText(IDC_DATABASE2), "db2");
  EXPECT_EQ(Check(IDC_CRYSTAL_AFC), 1);
  EXPECT_EQ(Selection(IDC_BAUDRATE), 1);
  EXPECT_EQ(ItemText(IDC_STATUS_TEXT), "Detected");
  EXPECT_EQ(Check(IDC_MULTI_CHIP), 1);
  EXPECT_EQ(Check(IDC_READ_INFO) + Check(IDC_CHECK_FLASH), 0);
  EXPECT_EQ(Check(IDC_NO_CHECK), 1);
  EXPECT_EQ(Selection(IDC_OPERATION), 0);
  EXPECT_EQ(Check(IDC_DEBUG_LOG), 1);
  EXPECT_EQ(Selection(IDC_FLASH_TYPE), 1);
  EXPECT_EQ(Selection(IDC_MODEL_NAME), 2);

  SetText(IDC_SCAT_FILE, "D:\\other.txt");
  SetCheck(IDC_POLLING_FIRST + 7, 1);  // 1077, exchanged after 1078
  SetCheck(IDC_POLLING2_LAST, 1);
  SetCheck(IDC_FORMAT_MANUAL, 0);
  SetCheck(IDC_FORMAT_AUTO, 1);
  // Blanks around the digits are accepted, so the field reads back 17.
  SetText(IDC_FORMAT_TIMES, " 17 ");
  SetCheck(IDC_READ_INFO, 1);
  SetCheck(IDC_NO_CHECK, 0);
  // With nothing selected, m_nModel reads back -1.
  Select(IDC_MODEL_NAME, -1);
  Select(IDC_CLOCK, 3);
  ASSERT_TRUE(view->UpdateData(TRUE));
  EXPECT_STREQ(view->m_strScatFile, "D:\\other.txt");
  EXPECT_EQ(view->m_bPolling[7], 1);
  EXPECT_EQ(view->m_bPolling[17], 1);
  EXPECT_EQ(view->m_nFormatMode, 0);
  EXPECT_EQ(view->m_nFormatTimes, 17);
  EXPECT_EQ(view->m_nJudgeFlash, 0);
  EXPECT_EQ(view->m_nModel, -1);
  EXPECT_EQ(view->m_nClock, 3);
  // The database keeps "db1" because its control was left unchanged.
  EXPECT_STREQ(view->m_strDatabase, "db1");

  // No button of a radio group on reads -1; -1 written clears the group.
  SetCheck(IDC_FORMAT_AUTO, 0);
  ASSERT_TRUE(view->UpdateData(TRUE));
  EXPECT_EQ(view->m_nFormatMode, -1);
  view->m_nJudgeFlash = -1;
  ASSERT_TRUE(view->UpdateData(FALSE));
  EXPECT_EQ(Check(IDC_READ_INFO) + Check(IDC_CHECK_FLASH) + Check(IDC_NO_CHECK), 0);
}

// The exchange stops at the first bad value. Fields before it are taken, m_nFormatTimes stays 0
// and later fields keep their old values. One box reports the error.
TEST_F(FormExchangeTest, BadNumberInFormatTimesStopsTheExchangeThere) {
  FormOnlyView* view = Form();
  ASSERT_TRUE(view->UpdateData(FALSE));
  // Clears earlier boxes so only the failure's box is counted.
  boxes.clear();
  SetText(IDC_FORMAT_BEGIN, "0x40");  // before 1150: taken
  SetText(IDC_FORMAT_TIMES, "12a");
  SetText(IDC_DATABASE2, "never taken");  // after 1150: left alone
  SetCheck(IDC_DEBUG_LOG, 1);
  EXPECT_FALSE(view->UpdateData(TRUE));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Please enter an integer.");
  EXPECT_EQ(boxes[0].caption, "Brannoch");
  EXPECT_STREQ(view->m_strFormatBegin, "0x40");
  EXPECT_EQ(view->m_nFormatTimes, 0);
  EXPECT_TRUE(view->m_strDatabase2.IsEmpty());
  EXPECT_EQ(view->m_bDebugLog, 0);
}

// ---- The started program ---------------------------------------------------------------------

class FormScreenshotTest : public ViewFixture {};

// After a full start-up, the form's 434 x 285 dialog units, converted with the dialog font's base
// units, must fit in the view's client area.
TEST_F(FormScreenshotTest, FormFillsTheMainWindow) {
  ASSERT_TRUE(StartApplication());
  ASSERT_NE(View(), nullptr);
  const std::string path = SaveScreenshot("mirandol-form.png");
  QImage shot(QString::fromStdString(path));
  ASSERT_FALSE(shot.isNull()) << path;
  // The form's 434 x 285 dialog units, at least, fit in the window.
  RECT form = afx::DialogUnitsToPixels({0, 0, 434, 285}, afx::DialogFontBaseUnits("宋体", 9));
  CRect client;
  View()->GetClientRect(client);
  EXPECT_GE(client.Width(), form.right - form.left);
  EXPECT_GE(client.Height(), form.bottom - form.top);
}

// The Port field: typing a port's name and leaving the field chooses nothing, so nothing is
// saved; choosing the port from the list saves its place in the list.
class PortChoiceTest : public ViewFixture {
 protected:
  std::string RunConfig() const {
    // Reads the whole file in binary so "\r\n" stays intact for the exact comparisons.
    std::ifstream file(workDir / "RunConfig.ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
};

// COM7 is row 4. Typing "COM7" and pressing Tab leaves the file byte for byte as stored, while
// clicking COM7 in the popup saves PORT=4.
TEST_F(PortChoiceTest, OnlyAChoiceFromTheListIsSaved) {
  SetSerialMap(
      "COM3=/nonexistent/3;COM4=/nonexistent/4;COM5=/nonexistent/5;COM6=/nonexistent/6;"
      "COM7=/nonexistent/7");
  std::ofstream(workDir / "RunConfig.ini", std::ios::binary) << "[RUN]\r\nPORT=0\r\n";
  const std::string stored = RunConfig();
  ASSERT_TRUE(StartApplication());
  QWidget* window = Frame()->GetWidget();
  // The window is made active so the key presses reach the port field.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  auto* port = static_cast<QComboBox*>(View()->m_cbPort.GetWidget());
  const int com7 = port->findText("COM7");
  ASSERT_EQ(com7, 4);

  port->setFocus();
  // Selecting everything first makes the typed text replace the field's current text.
  port->lineEdit()->selectAll();
  QTest::keyClicks(port, "COM7");
  QTest::keyClick(port, Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_FALSE(port->hasFocus());
  EXPECT_EQ(RunConfig(), stored);

  port->setFocus();
  port->showPopup();
  QAbstractItemView* list = port->view();
  const QRect item = list->visualRect(list->model()->index(com7, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
  QApplication::processEvents();
  EXPECT_NE(RunConfig().find("PORT=4\r\n"), std::string::npos) << RunConfig();
}

}  // namespace
