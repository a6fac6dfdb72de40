// Start-up of the form and the four selection lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "SetupFixture.h"
#include "VendorGlobals.h"

namespace {

using Texts = std::vector<std::string>;

// Control id of the label that shows the chip's name; the tests read it with ItemText(kChipLabel).
constexpr int kChipLabel = 1208;

// The fixture supplies the work folder, settings-file helpers, the serial map and the recorded
// message boxes that every test below checks.
class Startup : public SetupFixture {};

// The ports come out as COM3, COM7 even though the map lists COM7 first, and the first one is
// selected. With no settings files, every list falls back to its default.
TEST_F(Startup, WithoutAnySettingsTakesTheDefaults) {
  SetSerialMap("COM7=/nonexistent/a;COM3=/nonexistent/b");
  ASSERT_TRUE(StartApplication());
  CPantrelView* view = View();

  EXPECT_EQ(ComboItems(view->m_cbPort), (Texts{"COM3", "COM7"}));
  EXPECT_EQ(view->m_cbPort.GetCurSel(), 0);
  EXPECT_EQ(ComboItems(view->m_cbBaudrate),
            (Texts{"57600", "115200", "230400", "460800", "921600"}));
  EXPECT_EQ(ItemText(IDC_BAUDRATE), "115200");
  // 115200 is row 1 of the five rates and gives code 4. BaudList below traces the other rows.
  EXPECT_EQ(view->m_nBaudCode, 4);
  EXPECT_EQ(ComboItems(view->m_cbModel), (Texts{"T40"}));
  EXPECT_EQ(view->m_cbModel.GetCurSel(), 0);
  EXPECT_EQ(ItemText(kChipLabel), "AUTO_DETECT_BBCHIP");
  // With no model file to read, the label falls back to AUTO_DETECT_BBCHIP and the chip code to
  // 254.
  EXPECT_EQ(view->m_nChipCode, 254);
  EXPECT_EQ(view->m_nClockCode, 1);
  EXPECT_EQ(view->m_nFlashType, 0);
  EXPECT_EQ(ItemText(IDC_FLASH_TYPE), "NOR");
  EXPECT_EQ(ComboItems(view->m_cbOperation),
            (Texts{"Upgrade Firmware and Clear User Data", "Upgrade Firmware Only"}));
  EXPECT_EQ(ItemText(IDC_OPERATION), "Upgrade Firmware and Clear User Data");
  // The first operation row, which clears user data, gives code 1 and a bar range of 240.
  // UpgradeOnlyNeedsNoKeepList… shows that the other row gives 7 and 200.
  EXPECT_EQ(view->m_nOperation, 1);
  int lower = -1, upper = -1;
  view->m_progress[0].GetRange(lower, upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 240);
  EXPECT_EQ(view->m_nMainFormatMode, 2);
  // The view's copy and the config's copy of the work folder must both match, because the DA path
  // below is built from it.
  EXPECT_EQ(view->m_strWorkDir, workDir.c_str());
  EXPECT_EQ(view->m_config.Directory, workDir.c_str());
  EXPECT_EQ(ItemText(IDC_DA_FILE), workDir.string() + "/TK_Unified_DA.bin");
  // No keep-list Type0.txt and no download agent; an empty scatter path asks nothing.
  EXPECT_EQ(BoxTexts(), (Texts{"Read NV List:0 Fail", "Load DA file error"}));
  // Every box carries the same caption, including error boxes.
  for (const auto& box : boxes) EXPECT_EQ(box.caption, "Brannoch");
  EXPECT_TRUE(RomLines().empty());
  // The idle form, for NOR.
  EXPECT_FALSE(ItemEnabled(IDC_STOP));
  EXPECT_TRUE(ItemEnabled(IDC_START));
  EXPECT_FALSE(ItemShown(IDC_SET_BL));
}

// Stored indices pick list rows. PORT=2 is the third of COM3, COM4, COM9, and NameIndex=1 is M1 of
// M0;M1. Each PortStateN key fills m_nPortState[N]; slots without a key stay 0.
TEST_F(Startup, TakesTheStoredSelectionsAndPortStates) {
  SetSerialMap("COM3=/nonexistent/a;COM4=/nonexistent/b;COM9=/nonexistent/c");
  // A complete setup shows no box at start-up, so the empty BoxTexts check isolates the keys added
  // here.
  WriteCompleteSetup();
  Write("Name/Project.ini", "[Mobile Type]\r\nList=M0;M1;\r\n");
  // The keys are appended to the existing file so the complete setup's own keys stay in force.
  Write("RunConfig.ini", Read("RunConfig.ini") +
                             "PORT=2\r\nNameIndex=1\r\nPortState4=2\r\nPortState20=1\r\n"
                             "Operation=1\r\nBROMLog=1\r\n");
  ASSERT_TRUE(StartApplication());
  CPantrelView* view = View();
  EXPECT_EQ(BoxTexts(), Texts{});
  EXPECT_EQ(ItemText(IDC_PORT), "COM9");
  EXPECT_EQ(ItemText(IDC_MODEL_NAME), "M1");
  EXPECT_EQ(ItemText(kChipLabel), "TK6228");
  EXPECT_EQ(view->m_nPortState[4], 2);
  EXPECT_EQ(view->m_nPortState[20], 1);
  EXPECT_EQ(view->m_nPortState[5], 0);
  // The stored operation is not consulted.
  EXPECT_EQ(view->m_nOperation, 1);
  // BROMLog=1 turns on both the BROM and the engineering debug logs, once each.
  EXPECT_EQ(BromCallDetails("BromDebugLogOn").size(), 1u);
  EXPECT_EQ(EngCallCount("EngDebugLogOn"), 1);
}

// Each row holds the chip value put into the config, the label text expected and the chip code
// expected. PrintTo names a failing case by its chip value.
struct ChipCase {
  friend void PrintTo(const ChipCase& c, std::ostream* os) { *os << c.chip; }
  int chip;
  const char* label;
  int code;
};

class ChipTable : public Startup, public ::testing::WithParamInterface<ChipCase> {};

// The test starts normally, then overwrites the chip and reapplies the model settings, so only
// ApplyModelSettings's mapping is under test.
TEST_P(ChipTable, GivesTheLabelAndTheCode) {
  ASSERT_TRUE(StartApplication());
  CPantrelView* view = View();
  view->m_config.Chip = GetParam().chip;
  view->ApplyModelSettings();
  EXPECT_EQ(ItemText(kChipLabel), GetParam().label);
  EXPECT_EQ(view->m_nChipCode, GetParam().code);
}

// Chips 0, 2, 4, 22 and 30 keep their own code and name. Chips 3, 31, 254 and -1 all fall back to
// AUTO_DETECT_BBCHIP with code 254.
INSTANTIATE_TEST_SUITE_P(Cases, ChipTable,
                         ::testing::Values(ChipCase{0, "TK6205", 0}, ChipCase{2, "TK6218", 2},
                                           ChipCase{3, "AUTO_DETECT_BBCHIP", 254},
                                           ChipCase{4, "TK6218B", 4}, ChipCase{22, "TK6516_MD", 22},
                                           ChipCase{30, "TK6253", 30},
                                           ChipCase{31, "AUTO_DETECT_BBCHIP", 254},
                                           ChipCase{254, "AUTO_DETECT_BBCHIP", 254},
                                           ChipCase{-1, "AUTO_DETECT_BBCHIP", 254}));

struct ClockCase {
  friend void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.clock; }
  int clock;
  int code;
};

class ClockRule : public Startup, public ::testing::WithParamInterface<ClockCase> {};

// The raw value always lands in m_nClock. Only m_nClockCode is replaced for values outside the
// kept set.
TEST_P(ClockRule, KeepsOnlyTheKnownClocks) {
  ASSERT_TRUE(StartApplication());
  CPantrelView* view = View();
  view->m_config.Clock = GetParam().clock;
  view->ApplyModelSettings();
  EXPECT_EQ(view->m_nClockCode, GetParam().code);
  EXPECT_EQ(view->m_nClock, GetParam().clock);
}

// Clocks 1 to 4 and 254 keep their code. Clocks 5, 255, 0 and -1 give code 2.
INSTANTIATE_TEST_SUITE_P(Cases, ClockRule,
                         ::testing::Values(ClockCase{1, 1}, ClockCase{2, 2}, ClockCase{3, 3},
                                           ClockCase{4, 4}, ClockCase{5, 2}, ClockCase{254, 254},
                                           ClockCase{255, 2}, ClockCase{0, 2}, ClockCase{-1, 2}));

struct BaudCase {
  friend void PrintTo(const BaudCase& c, std::ostream* os) { *os << c.setting; }
  int setting;
  int selection;
  int code;
};

class BaudList : public Startup, public ::testing::WithParamInterface<BaudCase> {};

// Baudrate stores a list row, not a rate. A valid row is selected; an out-of-range one leaves no
// selection and gives code 2. The list keeps its five rates either way.
TEST_P(BaudList, SelectsTheStoredRate) {
  WriteRunConfig({"Baudrate=" + std::to_string(GetParam().setting)});
  ASSERT_TRUE(StartApplication());
  EXPECT_EQ(View()->m_cbBaudrate.GetCount(), 5);
  EXPECT_EQ(View()->m_cbBaudrate.GetCurSel(), GetParam().selection);
  EXPECT_EQ(View()->m_nBaudCode, GetParam().code);
}

// Rows 0, 1, 3 and 4 give codes 5, 4, 2 and 1, i.e. 5 minus the row. Rows 7 and -1 select nothing
// (-1) and give code 2.
INSTANTIATE_TEST_SUITE_P(Cases, BaudList,
                         ::testing::Values(BaudCase{0, 0, 5}, BaudCase{3, 3, 2}, BaudCase{4, 4, 1},
                                           BaudCase{7, -1, 2}, BaudCase{-1, -1, 2}));

// Choosing row 0 (57600) gives code 5 and saves the row index as Baudrate=0, not the rate. The
// list is not refilled and still has five rows.
TEST_F(Startup, BaudrateChoiceIsSavedAndGivesItsCode) {
  ASSERT_TRUE(StartApplication());
  CPantrelView* view = View();
  view->m_cbBaudrate.SetCurSel(0);
  view->OnSelchangeBaudrate();
  EXPECT_EQ(view->m_nBaudCode, 5);
  EXPECT_EQ(view->m_cbBaudrate.GetCount(), 5);
  EXPECT_EQ(ItemText(IDC_BAUDRATE), "57600");
  EXPECT_NE(Read("RunConfig.ini").find("Baudrate=0\r\n"), std::string::npos);
}

// The saved value is the row index: COM4 is row 1 of COM3, COM4.
TEST_F(Startup, PortChoiceIsSaved) {
  SetSerialMap("COM3=/nonexistent/a;COM4=/nonexistent/b");
  ASSERT_TRUE(StartApplication());
  View()->m_cbPort.SetCurSel(1);
  View()->OnSelendokPort();
  EXPECT_NE(Read("RunConfig.ini").find("PORT=1\r\n"), std::string::npos);
}

// Upgrade Firmware Only (row 1) gives code 7 and range 200 without reading a keep list or taking
// an engineering handle, so the deleted Type1.txt goes unnoticed. Row 0 gives code 1 and range
// 240, reads the keep list (which now fails) and takes exactly one more handle.
TEST_F(Startup, UpgradeOnlyNeedsNoKeepListNorEngineeringHandle) {
  WriteCompleteSetup();
  ASSERT_TRUE(StartApplication());
  CPantrelView* view = View();
  ASSERT_EQ(BoxTexts(), Texts{});
  // This is the handle count after start-up, the baseline for both switches.
  const int handles = EngCallCount("EngGetHandle");
  std::filesystem::remove(workDir / "Type1.txt");

  view->m_cbOperation.SetCurSel(1);
  view->OnSelchangeOperation();
  EXPECT_EQ(view->m_nOperation, 7);
  int lower = -1, upper = -1;
  view->m_progress[0].GetRange(lower, upper);
  EXPECT_EQ(upper, 200);
  // The format mode stays 2 whichever operation is chosen.
  EXPECT_EQ(view->m_nMainFormatMode, 2);
  EXPECT_EQ(BoxTexts(), Texts{});
  EXPECT_EQ(EngCallCount("EngGetHandle"), handles);

  view->m_cbOperation.SetCurSel(0);
  view->OnSelchangeOperation();
  EXPECT_EQ(view->m_nOperation, 1);
  view->m_progress[0].GetRange(lower, upper);
  EXPECT_EQ(upper, 240);
  EXPECT_EQ(BoxTexts(), (Texts{"Read NV List:1 Fail"}));
  EXPECT_EQ(EngCallCount("EngGetHandle"), handles + 1);
}

// EngGetHandle answering 3 makes start-up fail with one box. The later start-up steps are then
// skipped, so the DA edit and the ROM list stay empty.
TEST_F(Startup, WithoutEngineeringHandleLeavesTheFormUnloaded) {
  WriteCompleteSetup();
  Write("sim-modules/Library.ini", "[Results]\r\nEngGetHandle=3\r\n");
  ASSERT_TRUE(StartApplication());
  EXPECT_EQ(BoxTexts(), (Texts{"COM Init_Eng_DLL Fail !"}));
  // The job's own text reached the status line.
  EXPECT_NE(ItemText(IDC_STATUS_EDIT).find("EngErr"), std::string::npos);
  // Neither the logs, the enable step, the values' exchange nor the set-up ran.
  EXPECT_TRUE(BromCallDetails("BromDebugLogOff").empty());
  EXPECT_TRUE(BromCallDetails("BromCreateDaHandle").empty());
  EXPECT_EQ(ItemText(IDC_DA_FILE), "");
  EXPECT_TRUE(RomLines().empty());

  // The next model change makes the first handles and destroys none that never existed.
  // The path edits were never filled, so it has nothing to load into them.
  Write("sim-modules/Library.ini", "[Results]\r\nEngGetHandle=0\r\n");
  // Resets the engineering sim's state so the next handle request runs under the new result 0.
  vendor_sim::EngResetSim();
  View()->m_cbModel.SetCurSel(0);
  View()->OnSelchangeModel();
  EXPECT_TRUE(BromCallDetails("BromDestroyDaHandle").empty());
  EXPECT_TRUE(BromCallDetails("BromDestroyDlHandle").empty());
  EXPECT_EQ(BromCallDetails("BromCreateDaHandle").size(), 1u);
  // A nonzero g_hDaHandle shows that the model change created the first DA handle.
  EXPECT_NE(g_hDaHandle.load(), 0u);
  EXPECT_TRUE(RomLines().empty());
  // The model change adds only the DA load error, with no NV-list box after it.
  EXPECT_EQ(BoxTexts(), (Texts{"COM Init_Eng_DLL Fail !", "Load DA file error"}));
}

// N2.ini sets chip 19, clock 3 and NAND. The change shows TK6238 and NAND, saves NameIndex=1,
// destroys exactly the first DA handle and makes a new one. Being NAND, it loads the boot loader
// once and shows Set BL.
TEST_F(Startup, ModelChangeLoadsTheModelAndReloadsTheSetUp) {
  WriteCompleteSetup();
  Write("Name/Project.ini", "[Mobile Type]\r\nList=M1;N2;\r\n");
  Write("Name/N2.ini", "[SET]\r\nChip=19\r\nClock=3\r\nFlashType=1\r\nFatTypeNum=2\r\n");
  Write("Type2.txt", "FS,1,\r\n");
  ASSERT_TRUE(StartApplication());
  CPantrelView* view = View();
  ASSERT_EQ(BoxTexts(), Texts{});
  // The first DA handle is kept so the test can check that exactly this handle is destroyed and
  // not reused.
  const BromDaHandle firstDa = g_hDaHandle;

  view->m_cbModel.SetCurSel(1);
  view->OnSelchangeModel();
  EXPECT_EQ(BoxTexts(), Texts{});
  EXPECT_EQ(ItemText(kChipLabel), "TK6238");
  EXPECT_EQ(view->m_nClockCode, 3);
  EXPECT_EQ(view->m_nFlashType, 1);
  EXPECT_EQ(ItemText(IDC_FLASH_TYPE), "NAND");
  // The single line of Type2.txt becomes the model's single keep-list entry.
  EXPECT_EQ(view->m_config.CopyNvList().Count, 1);
  EXPECT_NE(Read("RunConfig.ini").find("NameIndex=1\r\n"), std::string::npos);
  EXPECT_EQ(BromCallDetails("BromDestroyDaHandle"), (Texts{std::to_string(firstDa)}));
  EXPECT_NE(g_hDaHandle.load(), firstDa);
  EXPECT_EQ(BromCallDetails("BromLoadBootLoader").size(), 1u);
  EXPECT_TRUE(ItemShown(IDC_SET_BL));
}

// A cut name could open another model's file; a NAND model would then download as NOR.
TEST_F(Startup, OverlongModelNameIsToldAndOpensNoModelFile) {
  // NAND_MODEL_LONG_X has 17 characters. Its first 15 name the NAND file written below, which must
  // stay unread.
  WriteCompleteSetup();
  Write("Name/Project.ini", "[Mobile Type]\r\nList=NAND_MODEL_LONG_X;M1;\r\n");
  Write("Name/NAND_MODEL_LONG.ini", "[SET]\r\nChip=5\r\nFlashType=1\r\n");
  ASSERT_TRUE(StartApplication());
  CPantrelView* view = View();
  const std::string told =
      "Model name \"NAND_MODEL_LONG_X\" is longer than 15 characters; its model file is not "
      "read.";
  EXPECT_EQ(BoxTexts(), (Texts{told, "Read NV List:0 Fail"}));
  // Flash type 0 and chip code 254 show that NAND_MODEL_LONG.ini was not read.
  EXPECT_EQ(view->m_nFlashType, 0);
  EXPECT_EQ(view->m_nChipCode, 254);

  view->m_cbModel.SetCurSel(1);
  view->OnSelchangeModel();
  EXPECT_EQ(ItemText(kChipLabel), "TK6228");
  view->m_cbModel.SetCurSel(0);
  view->OnSelchangeModel();
  // Switching to M1 adds no box, so switching back repeats the warning as the third box, followed
  // by one more: four boxes in all.
  EXPECT_EQ(BoxTexts().size(), 4u);
  EXPECT_EQ(BoxTexts()[2], told);
  EXPECT_EQ(ItemText(kChipLabel), "AUTO_DETECT_BBCHIP");
}

// NameIndex=128 lies past the two-entry list, so no row is selected (-1) and the chip falls back
// to code 254.
TEST_F(Startup, ModelIndexPastTheListReadsNoName) {
  WriteCompleteSetup();
  Write("RunConfig.ini", Read("RunConfig.ini") + "NameIndex=128\r\n");
  ASSERT_TRUE(StartApplication());
  CPantrelView* view = View();
  EXPECT_EQ(view->m_nChipCode, 254);
  EXPECT_EQ(view->m_cbModel.GetCurSel(), -1);
  EXPECT_EQ(BoxTexts(), (Texts{"Read NV List:0 Fail"}));
}

class LongWorkDir : public Startup {
 protected:
  // A folder below the working folder whose path has the given length.
  std::filesystem::path FolderOfLength(std::size_t length) const {
    std::filesystem::path folder = workDir;
    // Each pass appends a separator and up to 200 'd's. For example, a 40-character workDir and
    // length 260 leave room 219, so 200 'd's give 241; then room 18 gives 260.
    while (folder.string().size() + 1 < length) {
      const std::size_t room = length - folder.string().size() - 1;
      folder /= std::string(std::min<std::size_t>(room, 200), 'd');
    }
    std::filesystem::create_directories(folder);
    return folder;
  }
};

// A 260-character folder is refused with one box and empty work-folder values. A later save then
// writes RunConfig.ini nowhere: not in the folder, not in workDir, and the root stays as it was.
TEST_F(LongWorkDir, OfMaxPathIsRefusedAndNoSettingsFileIsWritten) {
  const std::filesystem::path folder = FolderOfLength(260);
  ASSERT_EQ(folder.string().size(), 260u);
  std::filesystem::current_path(folder);
  // The root's state is recorded before start-up, since the file may already exist there; the test
  // only demands that it be unchanged.
  const bool rootHadSettings = std::filesystem::exists("/RunConfig.ini");
  ASSERT_TRUE(StartApplication());
  CPantrelView* view = View();
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find("working directory cannot be used"), std::string::npos);
  EXPECT_EQ(view->m_strWorkDir, "");
  EXPECT_EQ(view->m_config.Directory, "");
  EXPECT_EQ(view->m_config.WorkDir[0], '\0');

  // A row is added so that a selection exists and OnSelchangeBaudrate reaches its save step.
  view->m_cbBaudrate.AddString("57600");
  view->m_cbBaudrate.SetCurSel(0);
  view->OnSelchangeBaudrate();  // saves
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_FALSE(std::filesystem::exists(workDir / "RunConfig.ini"));
  EXPECT_EQ(std::filesystem::exists("/RunConfig.ini"), rootHadSettings);
}

// 259 characters are accepted. The DA path built under the folder is then over the 255 bytes and
// is reported after the NV-list failure.
TEST_F(LongWorkDir, JustShortEnoughIsUsed) {
  const std::filesystem::path folder = FolderOfLength(259);
  ASSERT_EQ(folder.string().size(), 259u);
  std::filesystem::current_path(folder);
  ASSERT_TRUE(StartApplication());
  EXPECT_EQ(View()->m_strWorkDir, folder.c_str());
  EXPECT_EQ(View()->m_config.Directory, folder.c_str());
  // The download agent's path in it is longer than the library takes.
  EXPECT_EQ(BoxTexts(),
            (Texts{"Read NV List:0 Fail", "Path is longer than the 255 bytes the library takes: " +
                                              folder.string() + "/TK_Unified_DA.bin"}));
}

}  // namespace
