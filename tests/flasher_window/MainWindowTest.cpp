// The main window: its state after start, after good and failed loads of an image file.
#include <QAction>
#include <QColor>
#include <QFileInfo>
#include <QLabel>
#include <QPalette>

#include "WindowFixture.h"

using testsupport::FirmwareImage;

namespace {

// Reads the colour of the widget's palette for window text, so tests can check the status label is
// black after good and failed loads alike.
QColor TextColour(TLabel* label) {
  return label->Widget()->palette().color(QPalette::WindowText);
}

// Adds nothing to WindowFixture: each test gets a fresh folder, the fixture's serial map and
// recorded dialogs from its SetUp.
class MainWindowTest : public WindowFixture {};

// Checks the state right after the constructor, with no image chosen and no Telvo.cfg in the fresh
// folder, so the port falls back to COM2.
TEST_F(MainWindowTest, StartsWithNothingLoaded) {
  CreateWindow();
  EXPECT_EQ(Form1->Caption().str(), " ZDUxxx Tornavel");
  EXPECT_EQ(Form1->ClientWidth(), 473);
  EXPECT_EQ(Form1->ClientHeight(), 426);
  EXPECT_EQ(PanelText(0), "BIN - файл не загружен");
  EXPECT_EQ(PanelText(1), "NC");  // COM2 is not there
  EXPECT_EQ(PanelText(2), "");
  EXPECT_EQ(PanelText(3), "");
  EXPECT_EQ(Form1->LabelOnForm->Caption().str(), "BIN - файл не загружен в память");
  EXPECT_FALSE(Form1->Download->Enabled());
  EXPECT_TRUE(Form1->CheckVer->Enabled());
  EXPECT_EQ(Form1->ComPort1->Port().str(), "COM2");
  // WorkDir is the working folder with a backslash added, and the open dialog later gets exactly
  // this string as its initial folder.
  EXPECT_EQ(Form1->WorkDir.str(), workDir.string() + "\\");
  EXPECT_EQ(Form1->DeviceNameLabel->Caption().str(), "- - - - - - - -");
  EXPECT_EQ(Form1->iGSMIMEILabel->Caption().str(), "- - - - - - - - - - - - - - -");
}

// Enabling the Download action alone must reach both the menu item and the speed button, so both
// are bound to the action.
TEST_F(MainWindowTest, AnActionsEnabledStateReachesItsMenuItemAndButton) {
  CreateWindow();
  EXPECT_FALSE(Form1->DownloadMenuItem->Enabled());
  EXPECT_FALSE(Form1->SpeedButton1->Enabled());
  EXPECT_TRUE(Form1->CheckVerMenuItem->Enabled());
  Form1->Download->SetEnabled(true);
  EXPECT_TRUE(Form1->DownloadMenuItem->Enabled());
  EXPECT_TRUE(Form1->SpeedButton1->Enabled());
  EXPECT_EQ(Form1->OpenFirmwareFile1->QtAction()->text().toStdString(), "Open Firmware File...");
  EXPECT_EQ(Form1->DownloadMenuItem->QtAction()->text().toStdString(), "Загрузить");
}

TEST_F(MainWindowTest, GoodLoadShowsTheFileAndEnablesDownload) {
  CreateWindow();
  FirmwareImage file = testsupport::SimulatorImage(300);
  // The loader version is set in header 2 apart from header 1, and 0x0123 shows as "01.23": the
  // high byte and the low byte, each as two hex digits, joined by a dot.
  file.Header2.BLVer = 0x0123;
  const std::string path = WriteImage("good.bin", file);
  OpenThroughDialog(path);

  // The dialog is recorded, not shown, and the fixture answers it with the chosen path, so exactly
  // one request must have been made.
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, "Открытие файла встроенной программы");
  EXPECT_EQ(dialogs[0].filter, "Firmware files (*.bin)|*.bin");
  EXPECT_EQ(dialogs[0].defaultExtension, "cnt");
  EXPECT_EQ(dialogs[0].initialFolder, Form1->WorkDir.str());
  EXPECT_TRUE(dialogs[0].mustExist);
  EXPECT_TRUE(boxes.empty());

  EXPECT_EQ(Form1->DeviceNameLabel->Caption().str(), "ZDU100");
  EXPECT_EQ(Form1->ModificationLabel->Caption().str(), "STD");
  EXPECT_EQ(Form1->HardVerLabel->Caption().str(), "01.00");
  EXPECT_EQ(Form1->SoftVerLabel->Caption().str(), "01.01");
  EXPECT_EQ(Form1->BLLabel->Caption().str(), "01.23");  // the loader version of header 2
  EXPECT_EQ(Form1->FormatBINLabel->Caption().str(), "01.00");
  EXPECT_EQ(Form1->DateLabel->Caption().str(), "15.12.2026");
  EXPECT_EQ(Form1->LabelCountryCode->Caption().str(), "643");
  EXPECT_EQ(Form1->LabelOnForm->Caption().str(),
            "BIN - файл готов к загрузке в память контроллера");
  EXPECT_EQ(TextColour(Form1->LabelOnForm), QColor(0, 0, 0));
  EXPECT_EQ(PanelText(0), path);
  EXPECT_TRUE(Form1->Download->Enabled());

  // The screenshot goes under SCREENSHOT_DIR, outside the working folder, so TearDown's removal of
  // that folder leaves it in place.
  const std::string shot = SaveScreenshot("flasher-window-after-load.png");
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(shot)));
}

// Text fields are cut at a fixed width even without a zero byte: nine letters give eight, twelve
// date digits give eleven, four country digits give three. Versions print as hex, so 0x1A2B gives
// "1A.2B", while a zero version shows "--.--".
TEST_F(MainWindowTest, LabelsCutTextFieldsAndDecodeThem) {
  CreateWindow();
  FirmwareImage file = testsupport::SimulatorImage(10);
  file.Header1.DeviceName = "ABCDEFGHI";                   // nine bytes, no zero in the field
  file.Header1.Modification = "\xCC\xEE\xE4\xE5\xEB\xFC";  // "Модель" in code page 1251
  file.Header1.Date = "123456789012";
  file.Header1.CountryCode = "7777";
  file.Header1.HardVer = 0x1A2B;
  file.Header1.SoftVer = 0;
  OpenThroughDialog(WriteImage("cut.bin", file));
  EXPECT_EQ(Form1->DeviceNameLabel->Caption().str(), "ABCDEFGH");
  EXPECT_EQ(Form1->ModificationLabel->Caption().str(), "Модель");
  EXPECT_EQ(Form1->DateLabel->Caption().str(), "12345678901");
  EXPECT_EQ(Form1->LabelCountryCode->Caption().str(), "777");
  EXPECT_EQ(Form1->HardVerLabel->Caption().str(), "1A.2B");
  EXPECT_EQ(Form1->SoftVerLabel->Caption().str(), "--.--");
}

// One failure case: a name for the test, a function that writes the bad file into the given folder
// and returns its path, and the exact text of the message box.
struct FailedLoad {
  const char* name;
  std::function<std::string(WindowFixture&, const std::filesystem::path&)> makeFile;
  const char* message;
};
// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const FailedLoad& c, std::ostream* out) {
  *out << c.name;
}

// The tag and check-byte failures differ only by the closing full stop of their message, so the
// test tells the two checks apart by it.
const FailedLoad kFailedLoads[] = {
    {"CannotOpen", [](auto&, const auto& dir) { return (dir / "missing.bin").string(); },
     "Невозможно открыть файл"},
    {"UnknownFormat",
     [](auto&, const auto& dir) {
       FirmwareImage file = testsupport::SimulatorImage(10);
       file.Tag[0] = '(';
       file.WriteTo((dir / "tag.bin").string());
       return (dir / "tag.bin").string();
     },
     "Неизвестный формат файла"},
    {"BadCheckByte",
     [](auto&, const auto& dir) {
       FirmwareImage file = testsupport::SimulatorImage(10);
       // XOR with 0xFF flips every bit, so the stored byte never equals RightCheckByte, whatever
       // that is.
       file.CheckByte = static_cast<std::uint8_t>(file.RightCheckByte() ^ 0xFF);
       file.WriteTo((dir / "crc.bin").string());
       return (dir / "crc.bin").string();
     },
     "Неизвестный формат файла."},
    {"UnsupportedVersion",
     [](auto&, const auto& dir) {
       FirmwareImage file = testsupport::SimulatorImage(10);
       // Header 1's BLVer is the format version shown on FormatBINLabel, and 0x0102 is refused
       // with the version message.
       file.Header1.BLVer = 0x0102;
       file.WriteTo((dir / "version.bin").string());
       return (dir / "version.bin").string();
     },
     "Версия bin файла не поддерживается. Используйте последнюю версию программатора"},
};

class FailedLoadTest : public WindowFixture, public ::testing::WithParamInterface<FailedLoad> {};

// A good file is loaded first so the test can see what a failed load keeps (the path in panel 0)
// and what it undoes (Download enabled).
TEST_P(FailedLoadTest, KeepsPanelZeroDisablesDownloadAndSaysWhy) {
  CreateWindow();
  const std::string good = WriteImage("good.bin", testsupport::SimulatorImage(300));
  OpenThroughDialog(good);
  ASSERT_TRUE(Form1->Download->Enabled());

  OpenThroughDialog(GetParam().makeFile(*this, workDir));
  EXPECT_EQ(PanelText(0), good);
  EXPECT_FALSE(Form1->Download->Enabled());
  // This text differs from the start-up text by its last word, so the two states can be told
  // apart.
  EXPECT_EQ(Form1->LabelOnForm->Caption().str(), "BIN - файл не загружен в память программатора");
  EXPECT_EQ(TextColour(Form1->LabelOnForm), QColor(0, 0, 0));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, GetParam().message);
  EXPECT_EQ(boxes[0].caption, "Открытие BIN - файла");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
  // The loader version is cleared even when header 1 was read and shown, as
  // UnsupportedVersionShowsHeader1 also checks.
  EXPECT_EQ(Form1->BLLabel->Caption().str(), "--.--");
}

// Each instance is named after its case, such as CannotOpen.
INSTANTIATE_TEST_SUITE_P(Results, FailedLoadTest, ::testing::ValuesIn(kFailedLoads),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be opened leaves every header label as dashes of its field's width: eight for
// names, eleven for the date, three for the country code, "--.--" for versions.
TEST_F(MainWindowTest, FailedLoadShowsTheEmptyHeader) {
  CreateWindow();
  OpenThroughDialog((workDir / "missing.bin").string());
  EXPECT_EQ(Form1->DeviceNameLabel->Caption().str(), "--------");
  EXPECT_EQ(Form1->ModificationLabel->Caption().str(), "--------");
  EXPECT_EQ(Form1->HardVerLabel->Caption().str(), "--.--");
  EXPECT_EQ(Form1->DateLabel->Caption().str(), "-----------");
  EXPECT_EQ(Form1->LabelCountryCode->Caption().str(), "---");
  EXPECT_EQ(Form1->FormatBINLabel->Caption().str(), "--.--");
}

// The version is refused after header 1 is read, so its device name and format version stay on
// screen while the header-2 loader version shows dashes.
TEST_F(MainWindowTest, UnsupportedVersionShowsHeader1) {
  CreateWindow();
  FirmwareImage file = testsupport::SimulatorImage(10);
  file.Header1.BLVer = 0x0102;
  OpenThroughDialog(WriteImage("v.bin", file));
  EXPECT_EQ(Form1->DeviceNameLabel->Caption().str(), "ZDU100");
  EXPECT_EQ(Form1->FormatBINLabel->Caption().str(), "01.02");
  EXPECT_EQ(Form1->BLLabel->Caption().str(), "--.--");
}

TEST_F(MainWindowTest, CancelledDialogChangesNothing) {
  CreateWindow();
  // With no choice set the handler returns an empty optional, and the window takes this as Cancel.
  dialogChoice.reset();
  Form1->FileOpen1->Execute();
  EXPECT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Form1->LabelOnForm->Caption().str(), "BIN - файл не загружен в память");
  EXPECT_EQ(PanelText(0), "BIN - файл не загружен");
}

TEST_F(MainWindowTest, ClosingMenuItemClosesTheWindow) {
  CreateWindow();
  Form1->Show();
  Form1->N7->Click();
  // Closing must hide the window, free ImageBuffer and save the settings file into the working
  // folder.
  EXPECT_FALSE(Form1->Visible());
  EXPECT_EQ(Form1->ImageBuffer, nullptr);
  EXPECT_TRUE(std::filesystem::exists(workDir / "Telvo.cfg"));
}

}  // namespace
