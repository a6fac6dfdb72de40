// The demo's working folder, as tools/prepare-mirandol-demo.sh makes it: the form starts
// filled, without a box, and a download passes on the visible port and, with "All Start", on
// every port that starts.
#include <gtest/gtest.h>
#include <stdio.h>

#include <array>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "SetupFixture.h"

namespace {

using Texts = std::vector<std::string>;

class DemoFolder : public SetupFixture {
 protected:
  // Runs the preparation into the working folder; its output is the serial-port map.
  std::string Prepare() const {
    const std::string command =
        std::string("bash '") + DEMO_PREPARE_SCRIPT + "' '" + workDir.string() + "'";
    FILE* output = popen(command.c_str(), "r");
    if (output == nullptr) return {};
    std::string map;
    std::array<char, 4096> buffer;
    while (fgets(buffer.data(), buffer.size(), output)) map += buffer.data();
    if (pclose(output) != 0) return {};
    while (!map.empty() && map.back() == '\n') map.pop_back();
    return map;
  }
};

TEST_F(DemoFolder, FillsTheFormWithoutABox) {
  const std::string map = Prepare();
  ASSERT_FALSE(map.empty());
  SetSerialMap(map);
  ASSERT_TRUE(StartApplication());
  CPantrelView* view = View();

  EXPECT_EQ(BoxTexts(), Texts{});
  Texts ports;
  for (int port = 3; port <= 20; ++port) ports.push_back("COM" + std::to_string(port));
  EXPECT_EQ(ComboItems(view->m_cbPort), ports);
  EXPECT_EQ(ItemText(IDC_PORT), "COM3");
  EXPECT_EQ(ComboItems(view->m_cbModel), (Texts{"DEMO_NOR", "DEMO_NAND"}));
  EXPECT_EQ(ItemText(IDC_MODEL_NAME), "DEMO_NOR");
  EXPECT_EQ(ItemText(1208), "TK6228");
  EXPECT_EQ(ItemText(IDC_FLASH_TYPE), "NOR");
  EXPECT_EQ(view->m_cbBaudrate.GetCount(), 5);
  EXPECT_EQ(ItemText(IDC_BAUDRATE), "115200");
  EXPECT_EQ(ItemText(IDC_OPERATION), "Upgrade Firmware and Clear User Data");
  EXPECT_EQ(ItemText(IDC_SCAT_FILE), PathOf("Firmware/scatter.txt"));
  EXPECT_EQ(RomLines(), (Texts{PathOf("Firmware/FIRMWARE.bin"), PathOf("Firmware/RESOURCE.bin")}));
  EXPECT_TRUE(ItemEnabled(IDC_START));
  SaveScreenshot("mirandol-demo-form.png");

  // The NAND model brings the boot loader, still without a box.
  view->m_cbModel.SetCurSel(1);
  view->OnSelchangeModel();
  EXPECT_EQ(BoxTexts(), Texts{});
  EXPECT_EQ(ItemText(1208), "AUTO_DETECT_BBCHIP");
  EXPECT_TRUE(ItemShown(IDC_SET_BL));
  EXPECT_EQ(ItemText(IDC_BOOT_LOADER_FILE), PathOf("Firmware/BootLoader.bin"));
  EXPECT_EQ(BromCallDetails("BromLoadBootLoader").size(), 1u);
}

TEST_F(DemoFolder, StartDownloadsAndClearsTheUserFiles) {
  const std::string map = Prepare();
  ASSERT_FALSE(map.empty());
  SetSerialMap(map);
  ASSERT_TRUE(StartApplication());
  ASSERT_EQ(BoxTexts(), Texts{});

  View()->OnStart();
  ASSERT_TRUE(PumpUntil([&] { return ItemEnabled(IDC_START); }));
  EXPECT_EQ(ItemText(IDC_RESULT), "PASS");
  EXPECT_EQ(ItemText(IDC_STATUS_EDIT), "Mission Accomplish. PASS.");
  EXPECT_EQ(BoxTexts(), Texts{});
  const std::filesystem::path module = workDir / "sim-modules" / "COM3";
  EXPECT_TRUE(std::filesystem::exists(module / "Z/NV/NV01"));
  EXPECT_TRUE(std::filesystem::exists(module / "Z/sys/CFG01"));
  EXPECT_FALSE(std::filesystem::exists(module / "Z/user/photo.jpg"));
  EXPECT_FALSE(std::filesystem::exists(module / "Z/user/notes.txt"));
  EXPECT_TRUE(std::filesystem::exists(module / "Firmware/FIRMWARE.bin"));
  SaveScreenshot("mirandol-demo-pass.png");
}

struct DemoModel {
  const char* name;
  int index;                // in the Model Name list
  const char* formatBegin;  // of the hidden ports' default format area
  std::vector<const char*> kept;
  std::vector<const char*> cleared;
};

void PrintTo(const DemoModel& model, std::ostream* out) {
  *out << model.name;
}

class DemoAllStart : public DemoFolder, public ::testing::WithParamInterface<DemoModel> {};

// The hidden ports' cells are not shown; a port's result is read from its result label, and
// what the run did from its module: the last download, its format area and the files left.
TEST_P(DemoAllStart, PassesOnEveryPortThatStarts) {
  const DemoModel& model = GetParam();
  const std::string map = Prepare();
  ASSERT_FALSE(map.empty());
  SetSerialMap(map);
  ASSERT_TRUE(StartApplication());
  if (model.index != 0) {
    View()->m_cbModel.SetCurSel(model.index);
    View()->OnSelchangeModel();
  }
  ASSERT_EQ(BoxTexts(), Texts{});

  Frame()->SendMessage(WM_COMMAND, ID_ALL_START);  // what Enter issues
  ASSERT_TRUE(PumpUntil([&] { return !View()->AnyPortWorkerRunning(); }));
  EXPECT_EQ(BoxTexts(), Texts{});
  for (int slot = 3; slot <= 20; ++slot) {
    SCOPED_TRACE("COM" + std::to_string(slot));
    const bool starts = slot != 12 && slot != 13;  // the form never enables these two
    CString result;
    View()->m_stResult[CPantrelView::SlotIndex(slot)].GetWindowText(result);
    EXPECT_EQ(std::string(result), starts ? "PASS" : "");
    const std::filesystem::path module = workDir / "sim-modules" / ("COM" + std::to_string(slot));
    const auto downloaded = [&](const char* section, const char* key) {
      char value[32];
      GetPrivateProfileStringA(section, key, "<none>", value, sizeof value,
                               (module / "Firmware/Download.ini").c_str());
      return std::string(value);
    };
    EXPECT_EQ(downloaded("Download", "Status"), starts ? "complete" : "<none>");
    // The visible port formats nothing.
    EXPECT_EQ(downloaded("Format", "Begin"), starts && slot != 3 ? model.formatBegin : "<none>");
    for (const char* kept : model.kept) EXPECT_TRUE(std::filesystem::exists(module / kept)) << kept;
    for (const char* cleared : model.cleared)
      EXPECT_EQ(std::filesystem::exists(module / cleared), !starts) << cleared;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, DemoAllStart,
                         ::testing::Values(DemoModel{"DEMO_NOR",
                                                     0,
                                                     "0x00E00000",
                                                     {"Z/NV/NV01", "Z/NV/NV02", "Z/sys/CFG01"},
                                                     {"Z/user/photo.jpg", "Z/user/notes.txt"}},
                                           // Its keep-list names only NV.
                                           DemoModel{"DEMO_NAND",
                                                     1,
                                                     "0x02000000",
                                                     {"Z/NV/NV01", "Z/NV/NV02"},
                                                     {"Z/sys/CFG01", "Z/user/photo.jpg",
                                                      "Z/user/notes.txt"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
