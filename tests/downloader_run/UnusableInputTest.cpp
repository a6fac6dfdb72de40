// Runs whose input cannot serve them, through the visible port of the demo folder: a NAND
// model whose boot loader never loaded, a keep-list with a damaged line. Each must end FAIL
// and leave the module's files as they were; PASS stands only for what was done.
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "RunFixture.h"

namespace {

using Texts = std::vector<std::string>;

constexpr int kCom = 5;
constexpr int kNandModel = 1;  // DEMO_NAND in the Model Name list

class UnusableInputTest : public RunFixture {
 protected:
  Texts BoxTexts() const {
    Texts texts;
    for (const win32::MessageBoxRequest& box : boxes) texts.push_back(box.text);
    return texts;
  }

  std::vector<std::int32_t> BromResults(const std::string& call) const {
    std::vector<std::int32_t> results;
    for (const vendor_sim::CallRecord& record : vendor_sim::BromCalls())
      if (record.call == call) results.push_back(record.result);
    return results;
  }

  bool ModuleHas(const char* file) const { return std::filesystem::exists(ModuleDir(kCom) / file); }

  std::string Downloaded(const char* key) const {
    char value[32];
    GetPrivateProfileStringA("Download", key, "<none>", value, sizeof value,
                             (ModuleDir(kCom) / "Firmware" / "Download.ini").c_str());
    return value;
  }

  void ExpectUserFilesKept() const {
    for (const char* file : {"Z/NV/NV01", "Z/sys/CFG01", "Z/user/photo.jpg", "Z/user/notes.txt"})
      EXPECT_TRUE(ModuleHas(file)) << file;
  }

  void ExpectFail(const std::string& status) const {
    EXPECT_EQ(Result(kVisibleSlot), "FAIL");
    EXPECT_EQ(Picture(kVisibleSlot), FailPicture(kVisibleSlot));
    EXPECT_EQ(ItemText(IDC_STATUS_EDIT), status);
    EXPECT_TRUE(ItemEnabled(IDC_START));
  }

  std::string MissingBootLoader() const {
    return (workDir / "Firmware" / "NoSuchBoot.bin").string();
  }
};

struct BootLoaderCase {
  friend void PrintTo(const BootLoaderCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  bool typed;  // typed into "Boot Loader File:"; otherwise named by BootLoader= at start-up
};

class NandWithoutBootLoader : public UnusableInputTest,
                              public ::testing::WithParamInterface<BootLoaderCase> {};

// The set-up gives no box for a boot loader that cannot be read, so only the download can
// refuse to write a NAND module without one.
TEST_P(NandWithoutBootLoader, FailsWithTheLibrarysTextAndWritesNothing) {
  if (!GetParam().typed) WriteRunSetting("BootLoader", MissingBootLoader());
  Start();
  View()->m_cbModel.SetCurSel(kNandModel);
  View()->OnSelchangeModel();
  if (GetParam().typed) View()->m_edBootLoader.SetWindowText(MissingBootLoader().c_str());

  StartVisible("COM" + std::to_string(kCom));
  WaitForWorkers();

  const std::vector<std::int32_t> loads = BromResults("BromLoadBootLoader");
  ASSERT_FALSE(loads.empty());
  EXPECT_EQ(loads.back(), BROM_ERROR_FILE_OPEN);
  EXPECT_EQ(BoxTexts(), Texts{});
  EXPECT_EQ(BromResults("BromDownloadJob"), std::vector<std::int32_t>{BROM_ERROR_NO_BOOT_LOADER});
  ExpectFail("Error: No boot loader loaded for NAND flash(" +
             std::to_string(BROM_ERROR_NO_BOOT_LOADER) + ")");
  EXPECT_EQ(Downloaded("Status"), "<none>");
  EXPECT_FALSE(ModuleHas("Firmware/FIRMWARE.bin"));
  ExpectUserFilesKept();
}

INSTANTIATE_TEST_SUITE_P(Paths, NandWithoutBootLoader,
                         ::testing::Values(BootLoaderCase{"Typed", true},
                                           BootLoaderCase{"FromTheSettings", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// With its boot loader the same NAND run passes and writes it, so the refusal above is the
// missing file's alone.
TEST_F(UnusableInputTest, NandWithItsBootLoaderPasses) {
  Start();
  View()->m_cbModel.SetCurSel(kNandModel);
  View()->OnSelchangeModel();
  StartVisible("COM" + std::to_string(kCom));
  WaitForWorkers();
  EXPECT_EQ(Result(kVisibleSlot), "PASS");
  EXPECT_EQ(Downloaded("BootLoader"), "1");
  EXPECT_TRUE(ModuleHas("Firmware/BootLoader.bin"));
}

struct KeepListCase {
  friend void PrintTo(const KeepListCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  const char* addedLine;  // appended to DEMO_NOR's keep-list (NV, CFG)
  bool readable;
};

class KeepListRun : public UnusableInputTest, public ::testing::WithParamInterface<KeepListCase> {};

// "Upgrade Firmware and Clear User Data" on DEMO_NOR: a readable list keeps NV and CFG and
// clears the user's files; a damaged one is refused at start-up and the clear then touches
// nothing, and the run says FAIL.
TEST_P(KeepListRun, ClearsAgainstTheListOrFailsWithoutTouchingTheModule) {
  const KeepListCase& c = GetParam();
  std::ofstream(workDir / "Type1.txt", std::ios::app | std::ios::binary) << c.addedLine;
  Start();
  ASSERT_EQ(ItemText(IDC_OPERATION), "Upgrade Firmware and Clear User Data");

  StartVisible("COM" + std::to_string(kCom));
  WaitForWorkers();

  if (c.readable) {
    EXPECT_EQ(BoxTexts(), Texts{});
    EXPECT_EQ(Result(kVisibleSlot), "PASS");
    EXPECT_TRUE(ModuleHas("Z/NV/NV01"));
    EXPECT_TRUE(ModuleHas("Z/sys/CFG01"));
    EXPECT_FALSE(ModuleHas("Z/user/photo.jpg"));
    EXPECT_FALSE(ModuleHas("Z/user/notes.txt"));
  } else {
    EXPECT_EQ(BoxTexts(), Texts{"Read NV List:1 Fail"});
    ExpectFail("No NV Files Match This List, Fail !");
    EXPECT_EQ(Count(EngCallsOn(kCom), "EngDeleteFile"), 0);
    ExpectUserFilesKept();
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, KeepListRun,
                         ::testing::Values(KeepListCase{"WellFormed", "FS,3,\r\n", true},
                                           // A blank line of the C locale's blanks is no entry.
                                           KeepListCase{"VerticalTabAndFormFeed", "\v\f \r\n",
                                                        true},
                                           KeepListCase{"NoComma", "broken line\r\n", false},
                                           KeepListCase{"EmptyName", ",4,\r\n", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
