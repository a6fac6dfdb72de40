// "Загрузить": identify, check the image against the controller, command 17, write and
// verify area 3, restart; and every way the road can end early.
#include <functional>

#include "ControllerFixture.h"
#include "Thread.h"

using testsupport::FirmwareImage;

namespace {

class DownloadTest : public ControllerFixture {
 protected:
  // Both actions must come back enabled, however the run ended.
  void ExpectBothActionsEnabled() {
    EXPECT_TRUE(Form1->Download->Enabled());
    EXPECT_TRUE(Form1->CheckVer->Enabled());
  }
};

TEST_F(DownloadTest, WritesVerifiesAndRestarts) {
  StartWithController();
  LoadImage(testsupport::SimulatorImage(1000));
  Form1->Download->Execute();

  // A 1000-byte image is sent in 256-byte chunks: 256, 256, 256 and 232, so four writes and four
  // reads. Identification (5) comes first, 17 comes before the writes, and 16 comes last.
  EXPECT_EQ(Commands(), (std::vector<int>{5, 17, 3, 3, 3, 3, 4, 4, 4, 4, 16}));
  // The counted line appears once per connection, and the four worker runs make four connections.
  EXPECT_EQ(BinaryTexts(), 4);  // one connection per worker run
  EXPECT_EQ(FramesOf(17), std::vector<std::string>{"05 11 00 00 EF"});
  EXPECT_EQ(FramesOf(16), std::vector<std::string>{"05 10 01 00 00 EF"});
  const std::vector<std::string> writes = FramesOf(3);
  ASSERT_EQ(writes.size(), 4u);
  EXPECT_EQ(writes[0].substr(0, 29), "05 03 06 01 00 00 00 00 00 01");  // address 0, 256 bytes
  // The last chunk starts at 3 × 256 = 768 and holds 1000 − 768 = 232 bytes.
  EXPECT_EQ(writes[3].substr(0, 29), "05 03 EE 00 00 03 00 00 E8 00");  // address 768, 232
  EXPECT_EQ(FramesOf(4)[0].substr(0, 29), "05 04 08 00 00 00 00 00 00 01");

  EXPECT_EQ(Status(), "Перезагрузка устройства инициирована");
  EXPECT_EQ(StatusColour(), kBlue);
  // The progress bar's range is the image size in bytes, and it ends full.
  EXPECT_EQ(Form1->ProgressBar1->Max(), 1000);
  EXPECT_EQ(Form1->ProgressBar1->Position(), 1000);
  EXPECT_EQ(Form1->iDeviceNameLabel->Caption().str(), "ZDU100");
  EXPECT_EQ(PanelText(1), "COM2");
  ExpectBothActionsEnabled();
  SaveScreenshot("flasher-window-after-download.png");
}

TEST_F(DownloadTest, SilentControllerStopsAfterIdentification) {
  // Identification is tried three times with no answer; the image stays loaded, but nothing past
  // identification is sent.
  StartWithController({"--fault", "silent@5"});
  LoadImage(testsupport::SimulatorImage(300));
  Form1->Download->Execute();
  EXPECT_EQ(Commands(), (std::vector<int>{5, 5, 5}));  // three attempts, nothing more
  EXPECT_EQ(Status(), "Нет ответа от устройства");
  EXPECT_EQ(StatusColour(), kRed);
  EXPECT_EQ(Form1->iDeviceNameLabel->Caption().str(), "--------");
  ExpectBothActionsEnabled();
}

TEST_F(DownloadTest, RefusedCommand17WritesNothing) {
  // Command 17 gets a refusing status, and no write frame (3) follows it.
  StartWithController({"--fault", "status=1@17"});
  LoadImage(testsupport::SimulatorImage(300));
  Form1->Download->Execute();
  EXPECT_EQ(Commands(), (std::vector<int>{5, 17}));
  EXPECT_EQ(Status(), "Внутренняя ошибка взаимодействия с FLASH памятью");
  EXPECT_EQ(StatusColour(), kRed);
  ExpectBothActionsEnabled();
}

TEST_F(DownloadTest, ReadBackMismatchSendsNoRestart) {
  // A 300-byte image makes two chunks (256 + 44); after the mismatched read-back, no restart (16)
  // is sent.
  StartWithController({"--fault", "corrupt@4*1"});
  LoadImage(testsupport::SimulatorImage(300));
  Form1->Download->Execute();
  EXPECT_EQ(Commands(), (std::vector<int>{5, 17, 3, 3, 4, 4}));
  EXPECT_EQ(Status(), "Ошибка, найдены несоответствия в данных");
  EXPECT_EQ(StatusColour(), kRed);
  ExpectBothActionsEnabled();
}

// One compatibility case: the controller's options, the edit to the file's second header, and the
// expected message.
struct CompatibilityCase {
  const char* name;
  std::vector<std::string> controller;                   // zdu-sim options
  std::function<void(testsupport::ImageHeader&)> image;  // changes to header 2
  const char* message;                                   // nullptr: the image suits
};
// Lets gtest print the case's name instead of its raw bytes.
void PrintTo(const CompatibilityCase& c, std::ostream* out) {
  *out << c.name;
}

const CompatibilityCase kCompatibilityCases[] = {
    {"OtherDevice",
     {},
     [](auto& h) { h.DeviceName = "ZDU200"; },
     "Устройство ZDU100 несовместимо с микропрограммой\nдля устройства ZDU200"},
    {"DeviceNameCase",
     {},
     [](auto& h) { h.DeviceName = "zdu100"; },
     "Устройство ZDU100 несовместимо с микропрограммой\nдля устройства zdu100"},
    {"OtherModification",
     {},
     [](auto& h) { h.Modification = "EXT"; },
     "Модификация STD несовместима с микропрограммой\nпредназначенной для модификации EXT"},
    {"HardwareZeroInController",
     {"--hard-ver", "0"},
     [](auto& h) { h.HardVer = 0x0102; },
     "Аппаратная версия 00.00 несовместима с микропрограммой\nпредназначенной для 01.02"},
    {"OtherFirmware",
     {},
     [](auto& h) { h.SoftVer = 0x0200; },
     "Микропрограмма версии 01.00 не может быть обновлена до 02.00"},
    {"LoaderMajorDiffers",
     {"--bl-ver", "0x0105"},
     [](auto& h) { h.BLVer = 0x0205; },
     "Версия загрузчика 01.05 не может принять BIN-файл для 02.05"},
    {"LoaderZeroInFile",
     {"--bl-ver", "0x0105"},
     [](auto& h) { h.BLVer = 0; },
     "Версия загрузчика 01.05 не может принять BIN-файл для 00.00"},
    {"OtherCountry",
     {},
     [](auto& h) { h.CountryCode = "398"; },
     "Эта микропрограмма с кодом страны: 398,\nне может быть загружена в контроллер с кодом "
     "страны: 643"},
    {"LoaderMinorIgnored", {"--bl-ver", "0x0123"}, [](auto& h) { h.BLVer = 0x0105; }, nullptr},
    {"EmptyFieldsAcceptAnyController",
     {"--device", "OTHER", "--modification", "X", "--hard-ver", "0x0909", "--soft-ver", "0x0707",
      "--country", "999"},
     [](auto& h) {
       // Empty text fields and zero versions in the file, against a controller that differs in
       // every field; the case expects a full download.
       h.DeviceName = h.Modification = h.CountryCode = "";
       h.HardVer = h.SoftVer = 0;
     },
     nullptr},
};

class CompatibilityTest : public DownloadTest,
                          public ::testing::WithParamInterface<CompatibilityCase> {};

// In every case the verdict comes before anything is written.
TEST_P(CompatibilityTest, DecidesBeforeAnythingIsWritten) {
  StartWithController(GetParam().controller);
  FirmwareImage file = testsupport::SimulatorImage(300);
  GetParam().image(file.Header2);
  LoadImage(file);
  Form1->Download->Execute();
  if (GetParam().message) {
    EXPECT_EQ(Status(), GetParam().message);
    EXPECT_EQ(StatusColour(), kRed);
    // A rejected image leaves identification as the only command sent.
    EXPECT_EQ(Commands(), std::vector<int>{5});
  } else {
    // An accepted image runs to the restart command.
    EXPECT_EQ(Commands().back(), 16);
    EXPECT_EQ(Status(), "Перезагрузка устройства инициирована");
  }
  ExpectBothActionsEnabled();
}

// Test names come from the case names.
INSTANTIATE_TEST_SUITE_P(Checks, CompatibilityTest, ::testing::ValuesIn(kCompatibilityCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

class WorkerCreationTest : public DownloadTest {
 protected:
  void TearDown() override {
    // Reset even when an assertion ended the test early, so later tests can start threads.
    TThread::SetCreationFailsForTest(false);
    DownloadTest::TearDown();
  }
};

// Both actions report a worker that the system cannot start like any failure of theirs.
TEST_F(WorkerCreationTest, FailureIsARedStatusAndTheActionsComeBack) {
  StartWithController();
  LoadImage(testsupport::SimulatorImage(16));
  // Switched on only after the image has loaded, so only the actions' own workers fail.
  TThread::SetCreationFailsForTest(true);
  for (TAction* action : {Form1->Download, Form1->CheckVer}) {
    SCOPED_TRACE(action->Caption().str());
    // The status is reset before each action, so the red text must come from this action.
    Form1->ShowStatus("idle", clBlack);
    action->Execute();
    EXPECT_EQ(Status(), "Thread creation error: the system cannot start another thread");
    EXPECT_EQ(StatusColour(), kRed);
    EXPECT_TRUE(Form1->Download->Enabled());
    EXPECT_TRUE(Form1->CheckVer->Enabled());
  }
  EXPECT_TRUE(boxes.empty());
  // Commands() is empty: neither worker started, so nothing reached the controller.
  EXPECT_TRUE(Commands().empty());
}

}  // namespace
