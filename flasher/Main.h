// The flasher's main window: image file attributes, controller identity, status line,
// progress bar and status bar, with the actions that open an image file, identify a
// controller, download the image and choose the serial port.
#pragma once

#include <memory>

#include "ComPort.h"
#include "Deviceidentity.h"
#include "Firmwarefile.h"
#include "vcl.h"

class TReadData;

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* Owner);
  ~TForm1() override;

  TToolBar* ToolBar1;
  TSpeedButton* SpeedButton2;
  TBevel* Bevel2;
  TBevel* Bevel1;
  TBevel* Bevel3;
  TSpeedButton* SpeedButton1;
  TSpeedButton* SpeedButton6;

  TGroupBox* GroupBox2;
  TLabel* Label3;
  TLabel* Label4;
  TLabel* Label5;
  TLabel* Label6;
  TLabel* Label1;
  TLabel* Label7;
  TLabel* Label10;
  TLabel* Label15;
  TLabel* DeviceNameLabel;
  TLabel* ModificationLabel;
  TLabel* HardVerLabel;
  TLabel* SoftVerLabel;
  TLabel* DateLabel;
  TLabel* LabelCountryCode;
  TLabel* BLLabel;
  TLabel* FormatBINLabel;

  TGroupBox* GroupBox15;
  TLabel* Label48;
  TLabel* Label51;
  TLabel* Label52;
  TLabel* Label54;
  TLabel* Label22;
  TLabel* Label55;
  TLabel* Label105;
  TLabel* Label57;
  TLabel* Label68;
  TLabel* iDeviceNameLabel;
  TLabel* iModificationLabel;
  TLabel* iHardVerLabel;
  TLabel* iSoftVerLabel;
  TLabel* iDateLabel;
  TLabel* iLabelCountryCode;
  TLabel* iLabelDevSN;
  TLabel* iGSMIMEILabel;
  TLabel* iBLLabel;

  TLabel* LabelOnForm;  // the status line
  TProgressBar* ProgressBar1;
  TStatusBar* StatusBar1;

  TImageList* ImageList1;
  TActionList* ActionList1;
  TAction* FileOpen1;
  TAction* Download;
  TAction* ComPortConfig;
  TAction* Abaut;
  TAction* CheckVer;

  TMainMenu* MainMenu1;
  TMenuItem* FileMenu;
  TMenuItem* OpenFirmwareFile1;
  TMenuItem* N2;  // separator
  TMenuItem* N7;  // "Закрыть"
  TMenuItem* SettingsMenu;
  TMenuItem* ComPortMenuItem;
  TMenuItem* ControllerMenu;
  TMenuItem* DownloadMenuItem;
  TMenuItem* CheckVerMenuItem;
  TMenuItem* HelpMenu;
  TMenuItem* AboutMenuItem;

  TOpenDialog* OpenDialog1;
  TComPort* ComPort1;

  // Event handlers.
  void FormCreate(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void N7Click(TObject* Sender);
  void ComPortConfigExecute(TObject* Sender);
  void ComPort1AfterOpen(TObject* Sender);
  void ComPort1AfterClose(TObject* Sender);
  void FileOpen1Execute(TObject* Sender);
  void CheckVerExecute(TObject* Sender);
  void DownloadExecute(TObject* Sender);
  void AbautExecute(TObject* Sender);

  void ShowStatus(const AnsiString& Text, TColor Color);
  unsigned LoadFirmwareFile(const AnsiString& Path);
  void ShowFileAttributes(const FirmwareHeader& Header, WORD LoaderVersion);
  void ShowDeviceIdentity(const DeviceIdentity& Identity);
  // 0 when the port name was set from the settings file, 1 otherwise.
  int LoadSettings();
  // 0 when the settings file was written and closed, 1 otherwise.
  int SaveSettings();

  // Port test: opens ComPort1 (an error is ignored), shows the port name in status panel 1
  // when it is open, else "NC", and closes it again.
  void TestPort();
  void SetPortPanel(const AnsiString& text);

  // The loaded image; allocated with the window, released when it closes.
  std::unique_ptr<BYTE[]> ImageBuffer;
  DWORD ImageLength = 0;
  FirmwareHeader Header1{};
  FirmwareHeader Header2{};
  // The working directory followed by a backslash; empty when it could not be read.
  AnsiString WorkDir;

 private:
  void CreateComponents();
  void CreateToolBar();
  void CreateGroupBoxes();
  void CreateStatusArea();
  void CreateActions();
  void CreateMainMenu();
  void CreateComPort();
  TLabel* NewLabel(TWinControl* parent, int left, int top, const AnsiString& caption);
  TMenuItem* NewMenuItem(TMenuItem* parent, const AnsiString& caption, TAction* action);

  // Runs one worker to its end and returns its exit code (0 success, 1 failure).
  unsigned RunWorker(TReadData* worker);
  // Reads the controller's identity; false (and the empty identity) when that failed.
  bool Identify(DeviceIdentity& identity);
  // The compatibility checks of the loaded image with a controller: false after showing the
  // first mismatch in red.
  bool ImageSuitsDevice(const DeviceIdentity& identity);
};

extern TForm1* Form1;

// The line settings and time-outs of the controller link (115200 8N1, no flow control).
void SetControllerLinkSettings(TComPort* port);

// The window title and the single-instance mark.
constexpr char kTornavelTitle[] = " ZDUxxx Tornavel";
