/*
 * Builds the flasher's main window entirely in code and handles its window-level events. The
 * constructor creates the components in a fixed order: image list, actions, menu, toolbar,
 * attribute groups, status area, serial port and open dialog. It then allocates the image buffer,
 * hooks the form events and calls DoCreate, so FormCreate runs only once everything exists.
 * FormCreate fills in the working directory, the saved port name and a port test, and FormClose
 * releases the buffer and saves the settings. Status panel 1 follows the port: its name in angle
 * brackets while open, the bare name after closing, and "NC" when TestPort could not open it.
 */
#include "Main.h"

#include "About.h"
#include "Comportconfig.h"
#include "win32/characters.h"
#include "windows.h"

TForm1* Form1 = nullptr;

namespace {

// Text of status panel 0 until an image is loaded; FormCreate puts it there.
constexpr char kFileNotLoadedPanel[] = "BIN - файл не загружен";
// Shown in status panel 1 whenever no port is open, from start-up on.
constexpr char kNoPort[] = "NC";
// Placeholders that fill the value labels until real attributes are shown.
constexpr char kNameDashes[] = "- - - - - - - -";
constexpr char kVersionDashes[] = "- - . - -";
constexpr char kDateDashes[] = "- -  - -  - - - -";
constexpr char kCountryDashes[] = "- - -";

// One row of an attribute group: caption label at x 8, value label at x 144 (or valueLeft).
struct Row {
  int top;
  // Pointers to members let one table store each created label straight into its TForm1 field,
  // e.g. the first file row fills Label3 and DeviceNameLabel.
  TLabel* TForm1::*caption;
  const char* captionText;
  TLabel* TForm1::*value;
  const char* initialValue;
  // Only the IMEI row overrides this, with 120, leaving room for its longer value.
  int valueLeft = 144;
};

// Tops step by 16 from 24 to 104 and then jump to 216, leaving 120 to 200 free in both groups.
const Row kFileRows[] = {
    {24, &TForm1::Label3, "Устройство:", &TForm1::DeviceNameLabel, kNameDashes},
    {40, &TForm1::Label4, "Модификация:", &TForm1::ModificationLabel, kNameDashes},
    {56, &TForm1::Label5, "Аппаратная вер.:", &TForm1::HardVerLabel, kVersionDashes},
    {72, &TForm1::Label6, "Микропрограмма:", &TForm1::SoftVerLabel, kVersionDashes},
    {88, &TForm1::Label1, "Дата:", &TForm1::DateLabel, kDateDashes},
    {104, &TForm1::Label7, "Код страны:", &TForm1::LabelCountryCode, kCountryDashes},
    {216, &TForm1::Label10, "Загрузчик:", &TForm1::BLLabel, kVersionDashes},
    {232, &TForm1::Label15, "Формат bin-файла:", &TForm1::FormatBINLabel, kVersionDashes},
};

// Same layout as kFileRows; its free band at 120 to 200 is filled by Label105 and iLabelDevSN in
// CreateGroupBoxes.
const Row kIdentityRows[] = {
    {24, &TForm1::Label48, "Устройство:", &TForm1::iDeviceNameLabel, kNameDashes},
    {40, &TForm1::Label51, "Модификация:", &TForm1::iModificationLabel, kNameDashes},
    {56, &TForm1::Label52, "Аппаратная вер.:", &TForm1::iHardVerLabel, kVersionDashes},
    {72, &TForm1::Label54, "Микропрограмма:", &TForm1::iSoftVerLabel, kVersionDashes},
    {88, &TForm1::Label22, "Дата:", &TForm1::iDateLabel, kDateDashes},
    {104, &TForm1::Label55, "Код страны:", &TForm1::iLabelCountryCode, kCountryDashes},
    {216, &TForm1::Label57, "GSM IMEI:", &TForm1::iGSMIMEILabel, "- - - - - - - - - - - - - - -",
     120},
    {232, &TForm1::Label68, "Версия загрузчика:", &TForm1::iBLLabel, kVersionDashes},
};

// Pictures of ImageList1 by index: 1 open file, 4 download, 6 identify, 7 port settings.
const TStockPicture kPictures[] = {spBlank,    spFileOpen, spBlank,    spBlank,
                                   spDownload, spBlank,    spIdentify, spPortSettings};

}  // namespace

// CreateComponents must run before DoCreate, because DoCreate fires OnCreate and FormCreate uses
// OpenDialog1, ComPort1 and StatusBar1. The three handlers must likewise be set before DoCreate,
// or FormCreate would never run.
TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
  CreateComponents();
  ImageBuffer = std::make_unique<BYTE[]>(kImageBufferSize);
  OnCreate = Handler(this, &TForm1::FormCreate);
  OnCloseQuery = Handler(this, &TForm1::FormCloseQuery);
  OnClose = Handler(this, &TForm1::FormClose);
  DoCreate();
}

TForm1::~TForm1() = default;

void TForm1::CreateComponents() {
  SetCaption(kTornavelTitle);
  SetClientWidth(473);
  SetClientHeight(426);
  // A single border without a maximize icon keeps the fixed 473×426 layout below from being
  // resized.
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu | biMinimize);
  SetPosition(poScreenCenter);
  Font->SetName("MS Sans Serif");
  Font->SetSize(8);

  ImageList1 = new TImageList(this);
  // The order of kPictures must match the imageIndex values given in CreateActions (1, 4, 6, 7),
  // and ImageList1 must exist before CreateActions hands it to ActionList1.
  for (TStockPicture picture : kPictures) ImageList1->Add(picture);
  // Actions come before the menu and toolbar, which bind to FileOpen1, Download, CheckVer,
  // ComPortConfig and Abaut.
  CreateActions();
  CreateMainMenu();
  CreateToolBar();
  CreateGroupBoxes();
  CreateStatusArea();
  CreateComPort();

  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetTitle("Открытие файла встроенной программы");
  OpenDialog1->SetFilter("Firmware files (*.bin)|*.bin");
  OpenDialog1->SetDefaultExt("cnt");
  OpenDialog1->SetOptions(ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofEnableSizing);
}

void TForm1::CreateActions() {
  ActionList1 = new TActionList(this);
  ActionList1->SetImages(ImageList1);
  struct ActionSetting {
    TAction* TForm1::*action;
    const char* category;
    const char* caption;
    const char* hint;
    int imageIndex;
    bool enabled;
    void (TForm1::*execute)(TObject*);
  };
  // One row per action; an imageIndex of -1 gives the About action no picture. Download starts
  // disabled, so its menu item and toolbar button start greyed out.
  const ActionSetting settings[] = {
      {&TForm1::FileOpen1, "File", "", "Open Firmware File", 1, true, &TForm1::FileOpen1Execute},
      {&TForm1::Download, "Controller", "Загрузить", "Загрузить микропрограмму в контроллер", 4,
       false, &TForm1::DownloadExecute},
      {&TForm1::ComPortConfig, "Parametrs", "COM порт...", "Настройка COM порта", 7, true,
       &TForm1::ComPortConfigExecute},
      {&TForm1::Abaut, "?", "О программе...", "", -1, true, &TForm1::AbautExecute},
      {&TForm1::CheckVer, "Controller", "Идентификация", "Показать версию контроллера", 6, true,
       &TForm1::CheckVerExecute},
  };
  for (const ActionSetting& s : settings) {
    TAction* action = new TAction(this);
    action->SetActionList(ActionList1);
    action->SetCategory(s.category);
    action->SetCaption(s.caption);
    action->SetHint(s.hint);
    action->SetImageIndex(s.imageIndex);
    action->SetEnabled(s.enabled);
    action->OnExecute = Handler(this, s.execute);
    // Writes through the pointer to member, e.g. the first row sets FileOpen1.
    this->*s.action = action;
  }
}

// A null action leaves a plain item whose OnClick the caller may set, as done for N7.
TMenuItem* TForm1::NewMenuItem(TMenuItem* parent, const AnsiString& caption, TAction* action) {
  TMenuItem* item = new TMenuItem(this);
  item->SetCaption(caption);
  if (action) item->SetAction(action);
  parent->Add(item);
  return item;
}

void TForm1::CreateMainMenu() {
  MainMenu1 = new TMainMenu(this);
  FileMenu = NewMenuItem(MainMenu1->Items, "Файл", nullptr);
  OpenFirmwareFile1 = NewMenuItem(FileMenu, "Open Firmware File...", FileOpen1);
  // A caption of "-" makes a separator line in a VCL menu.
  N2 = NewMenuItem(FileMenu, "-", nullptr);
  // The Alt+F4 text is only part of the caption; the item closes the window through N7Click.
  N7 = NewMenuItem(FileMenu, "Закрыть          Alt+F4", nullptr);
  N7->OnClick = Handler(this, &TForm1::N7Click);
  SettingsMenu = NewMenuItem(MainMenu1->Items, "Настройка", nullptr);
  ComPortMenuItem = NewMenuItem(SettingsMenu, "COM порт...", ComPortConfig);
  ControllerMenu = NewMenuItem(MainMenu1->Items, "Контроллер", nullptr);
  DownloadMenuItem = NewMenuItem(ControllerMenu, "Загрузить", Download);
  CheckVerMenuItem = NewMenuItem(ControllerMenu, "Идентификация", CheckVer);
  HelpMenu = NewMenuItem(MainMenu1->Items, "?", nullptr);
  AboutMenuItem = NewMenuItem(HelpMenu, "О программе...", Abaut);
  SetMenu(MainMenu1);
}

void TForm1::CreateToolBar() {
  ToolBar1 = new TToolBar(this);
  ToolBar1->SetParent(this);
  ToolBar1->SetHeight(33);
  ToolBar1->SetAlign(alTop);
  ToolBar1->SetEdgeBorders(ebTop | ebBottom);

  auto newButton = [this](int left, int width, TAction* action) {
    TSpeedButton* button = new TSpeedButton(this);
    button->SetParent(ToolBar1);
    button->SetBounds(left, 2, width, 25);
    button->SetFlat(true);
    button->SetAction(action);
    button->SetShowHint(true);
    return button;
  };
  auto newBevel = [this](int left, int width, TBevelShape shape) {
    TBevel* bevel = new TBevel(this);
    bevel->SetParent(ToolBar1);
    bevel->SetBounds(left, 2, width, 25);
    bevel->SetShape(shape);
    bevel->SetStyle(bsLowered);
    return bevel;
  };
  // Each piece sits 2 px down and is 25 high, packed left to right: open at 3 to 28, spacer,
  // divider and spacer at 28 to 36, download at 36 to 156, identify at 156 to 276.
  SpeedButton2 = newButton(3, 25, FileOpen1);
  Bevel2 = newBevel(28, 3, bsSpacer);
  Bevel1 = newBevel(31, 2, bsBox);
  Bevel3 = newBevel(33, 3, bsSpacer);
  SpeedButton1 = newButton(36, 120, Download);
  SpeedButton6 = newButton(156, 120, CheckVer);
}

TLabel* TForm1::NewLabel(TWinControl* parent, int left, int top, const AnsiString& caption) {
  TLabel* label = new TLabel(this);
  label->SetParent(parent);
  // Width and height 0 are left to AutoSize, which is on by default for a VCL label, to fit the
  // caption.
  label->SetBounds(left, top, 0, 0);
  label->SetCaption(caption);
  return label;
}

void TForm1::CreateGroupBoxes() {
  // A generic lambda, so it takes both row arrays. Each group is 225×257 at top 40, the file group
  // at x 8 and the identity group at x 240.
  auto newGroup = [this](int left, const char* caption, const auto& rows) {
    TGroupBox* group = new TGroupBox(this);
    group->SetParent(this);
    group->SetBounds(left, 40, 225, 257);
    group->SetCaption(caption);
    for (const Row& row : rows) {
      this->*row.caption = NewLabel(group, 8, row.top, row.captionText);
      this->*row.value = NewLabel(group, row.valueLeft, row.top, row.initialValue);
    }
    return group;
  };
  GroupBox2 = newGroup(8, " Атрибуты bin-файла ", kFileRows);
  GroupBox15 = newGroup(240, " Идентификатор устройства ", kIdentityRows);

  Label105 = NewLabel(GroupBox15, 8, 120, "Уникальный идентификатор:");
  iLabelDevSN = NewLabel(GroupBox15, 56, 136, kDevSNDashes);
  // AutoSize is switched off first and the bounds are set again. The value then keeps a fixed
  // 153×25 box, right-aligned and wrapping onto a second line instead of growing.
  iLabelDevSN->SetAutoSize(false);
  iLabelDevSN->SetBounds(56, 136, 153, 25);
  iLabelDevSN->SetAlignment(taRightJustify);
  iLabelDevSN->SetWordWrap(true);
}

void TForm1::CreateStatusArea() {
  LabelOnForm = NewLabel(this, 8, 302, "BIN - файл не загружен в память");
  // Same pattern as iLabelDevSN: a fixed bold 457×76 block that wraps long status texts;
  // ShowStatus writes into it.
  LabelOnForm->SetAutoSize(false);
  LabelOnForm->SetBounds(8, 302, 457, 76);
  LabelOnForm->Font->SetStyle(fsBold);
  LabelOnForm->SetWordWrap(true);

  ProgressBar1 = new TProgressBar(this);
  ProgressBar1->SetParent(this);
  ProgressBar1->SetBounds(8, 384, 457, 16);
  ProgressBar1->SetMin(0);
  ProgressBar1->SetMax(100);
  ProgressBar1->SetStep(1);

  StatusBar1 = new TStatusBar(this);
  StatusBar1->SetParent(this);
  StatusBar1->SetHeight(19);
  StatusBar1->SetAlign(alBottom);
  // Panel 0 (320 wide) holds the file state and panel 1 the port, set through SetPortPanel; panels
  // 2 and 3 are only sized here.
  const struct {
    int width;
    TAlignment alignment;
  } panels[] = {{320, taRightJustify}, {60, taCenter}, {70, taCenter}, {50, taLeftJustify}};
  for (const auto& p : panels) {
    TStatusPanel* panel = StatusBar1->Panels->Add();
    panel->SetWidth(p.width);
    panel->SetAlignment(p.alignment);
  }
  // This needs the panels just added, since SetPortPanel writes Items(1).
  SetPortPanel(kNoPort);
}

void SetControllerLinkSettings(TComPort* port) {
  port->SetBaudRate(115200);
  port->SetDataBits(dbEight);
  port->SetParity(prNone);
  port->SetStopBits(sbOneStopBit);
  TComFlowControl flow;
  flow.OutCTSFlow = false;
  flow.XonXoffOut = false;
  flow.XonXoffIn = false;
  flow.ControlDTR = dtrDisable;  // ComPort1AfterOpen raises the lines
  flow.ControlRTS = rtsDisable;
  port->SetFlowControl(flow);
  // These fields follow the Win32 serial time-outs in milliseconds. A read ends after 200 ms of
  // silence between bytes, or after 1 ms per requested byte plus 400; a 267-byte chunk reply thus
  // gets 667 ms.
  TComTimeouts timeouts;
  timeouts.ReadInterval = 200;
  timeouts.ReadTotalMultiplier = 1;
  timeouts.ReadTotalConstant = 400;
  timeouts.WriteTotalMultiplier = 1;
  timeouts.WriteTotalConstant = 400;
  port->SetTimeouts(timeouts);
}

void TForm1::CreateComPort() {
  ComPort1 = new TComPort(this);
  // COM1 is only the starting value; FormCreate replaces it with the saved name, or with COM2 when
  // LoadSettings fails.
  ComPort1->SetPort("COM1");
  SetControllerLinkSettings(ComPort1);
  ComPort1->OnAfterOpen = Handler(this, &TForm1::ComPort1AfterOpen);
  ComPort1->OnAfterClose = Handler(this, &TForm1::ComPort1AfterClose);
}

void TForm1::FormCreate(TObject*) {
  // 143 characters of any letters: the buffer holds that many in UTF-8.
  char directory[win32::CharacterBufferSize(143)];
  // On success the result excludes the terminating null. When the buffer is too small, the result
  // is the size needed including the null, so it is then at least sizeof directory.
  const DWORD length = GetCurrentDirectoryA(sizeof directory, directory);
  // A directory that does not fit the buffer counts as unreadable.
  WorkDir = length > 0 && length < sizeof directory ? AnsiString(directory) + "\\" : AnsiString();
  OpenDialog1->SetInitialDir(WorkDir);
  // Settings load before TestPort, so the test opens the saved port.
  if (LoadSettings() != 0) ComPort1->SetPort("COM2");
  TestPort();
  StatusBar1->Panels->Items(0)->SetText(kFileNotLoadedPanel);
}

void TForm1::TestPort() {
  try {
    ComPort1->Open();
  } catch (const std::exception&) {
    // a port that cannot be opened shows "NC"
  }
  // Connected decides, not the exception. After a successful open, ComPort1AfterOpen has already
  // shown "<port>", which this replaces with the bare name.
  SetPortPanel(ComPort1->Connected() ? ComPort1->Port() : AnsiString(kNoPort));
  ComPort1->Close();
}

void TForm1::SetPortPanel(const AnsiString& text) {
  StatusBar1->Panels->Items(1)->SetText(text);
}

void TForm1::FormCloseQuery(TObject*, bool& CanClose) {
  // Closing is never refused.
  CanClose = true;
}

void TForm1::FormClose(TObject*, TCloseAction&) {
  // The image buffer is freed when the window closes, not when it is destroyed.
  ImageBuffer.reset();
  SaveSettings();
}

void TForm1::N7Click(TObject*) {
  Close();
}

// Sets the status line's text and colour without forcing a repaint, unlike
// TReadData::ReportStatus.
void TForm1::ShowStatus(const AnsiString& Text, TColor Color) {
  LabelOnForm->SetCaption(Text);
  LabelOnForm->Font->SetColor(Color);
}

void TForm1::ComPort1AfterOpen(TObject*) {
  // The angle brackets mark the port as open; ComPort1AfterClose shows the name without them.
  SetPortPanel("<" + ComPort1->Port() + ">");
  ComPort1->SetDTR(true);
  ComPort1->SetRTS(true);
}

void TForm1::ComPort1AfterClose(TObject*) {
  SetPortPanel(ComPort1->Port());
}

void TForm1::ComPortConfigExecute(TObject*) {
  // The global points at the dialog only while it is shown. unique_ptr deletes the dialog when
  // this handler leaves, and the global is cleared after a normal return.
  FormCOMPortConfig = new TFormCOMPortConfig(Application);
  std::unique_ptr<TFormCOMPortConfig> dialog(FormCOMPortConfig);
  dialog->ShowModal();
  FormCOMPortConfig = nullptr;
}

void TForm1::AbautExecute(TObject*) {
  // Same pattern as ComPortConfigExecute, for the About box.
  AboutBox = new TAboutBox(Application);
  std::unique_ptr<TAboutBox> box(AboutBox);
  box->ShowModal();
  AboutBox = nullptr;
}
