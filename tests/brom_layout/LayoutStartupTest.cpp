// mirandol against a flashing library that keeps to the design's interface and nothing else
// (LayoutLibrary.cpp), linked in place of the stand-in: at start-up with NOR and NAND, after a
// Model Name change and in the reload of "&Start", every ROM path that the library reports
// reaches BromSetRomFile whole, and the boot loader's path BromLoadBootLoader.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include "LayoutLibrary.h"
#include "MainFrame.h"
#include "PantrelApp.h"
#include "PantrelResources.h"
#include "PantrelView.h"

namespace {

using layout_library::RomEntry;
using layout_library::RomFileCall;

enum class Action { kNone, kModelNameChange, kStart };

struct LayoutRow {
  friend void PrintTo(const LayoutRow& row, std::ostream* os) { *os << row.name; }
  const char* name;
  // Project.ini lists NOR_MODEL first, so NameIndex=0 picks the NOR model.
  int modelAtStart;  // 0 the NOR model, 1 the NAND model
  Action action;
  // This is both the model in use after the action and the flash type expected at the end: 0 for
  // NOR, 1 for NAND.
  int modelAfter;
};

const LayoutRow kRows[] = {
    {"StartUpNor", 0, Action::kNone, 0},
    {"StartUpNand", 1, Action::kNone, 1},
    {"ModelNameChangeToNand", 0, Action::kModelNameChange, 1},
    {"ModelNameChangeToNor", 1, Action::kModelNameChange, 0},
    {"StartReloadNor", 0, Action::kStart, 0},
    {"StartReloadNand", 1, Action::kStart, 1},
};

class LayoutLibraryStartup : public ::testing::TestWithParam<LayoutRow> {
 protected:
  // The fixture works in its own temporary folder. The module and window folders are placed under
  // it, and COM3 is mapped to a path that does not exist. Clocks run 1000 times faster. Every
  // message box is recorded and answered with OK, so none of them blocks the test.
  void SetUp() override {
    previousDir = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "brom-layout-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    workDir = pattern;
    // The current folder is changed because the program is given relative file names such as
    // RunConfig.ini.
    std::filesystem::current_path(workDir);
    setenv("MODULE_SIM_DIR", (workDir / "modules").c_str(), 1);
    setenv("WIN32_WINDOW_DIR", (workDir / "windows").c_str(), 1);
    setenv("SERIALCOMM", "COM3=/nonexistent/brom-layout-COM3", 1);
    win32::SetClockSpeedup(1000);
    win32::SetMessageBoxHandler([this](const win32::MessageBoxRequest& request) {
      boxes.push_back(request.text);
      return IDOK;
    });
  }

  void TearDown() override {
    // AfxWinTerm is called only once AfxWinInit has succeeded.
    if (started) AfxWinTerm();
    // Events still pending after the shutdown are handled before the handler and clock speed are
    // reset.
    QApplication::processEvents();
    win32::SetMessageBoxHandler({});
    win32::SetClockSpeedup(1);
    // The old folder is restored before workDir is deleted, so the process does not sit in the
    // folder being removed.
    std::filesystem::current_path(previousDir);
    std::error_code ignored;
    std::filesystem::remove_all(workDir, ignored);
  }

  void Write(const std::string& relative, const std::string& content) const {
    std::filesystem::create_directories((workDir / relative).parent_path());
    // Binary mode writes the \r\n line ends exactly as given.
    std::ofstream(workDir / relative, std::ios::binary) << content;
  }

  // A path below the working folder of exactly 255 bytes, the most the path field holds, in
  // two-byte letters: 128 of them would be 256 bytes.
  std::string LongestPath() const {
    // Appending an empty path adds the trailing separator.
    std::string path = (workDir / "").string();
    while (path.size() + 2 <= 255 - 4) path += "ж";
    if (path.size() < 251) path += "x";
    return path + ".bin";
  }

  void StartApplication() {
    RegisterPantrelResources();
    char program[] = "mirandol";
    char* argv[] = {program, nullptr};
    ASSERT_TRUE(AfxWinInit(1, argv));
    // started is set before InitInstance, so TearDown also ends the program when InitInstance
    // fails.
    started = true;
    ASSERT_TRUE(theApp.InitInstance());
  }

  CPantrelView* View() const {
    // The casts rely on the main window being a CMainFrame whose active view is a CPantrelView.
    return static_cast<CPantrelView*>(static_cast<CMainFrame*>(AfxGetMainWnd())->GetActiveView());
  }

  std::vector<std::string> RomLines() const {
    std::vector<std::string> lines;
    CListBox& list = View()->m_lbRomList;
    for (int i = 0; i < list.GetCount(); ++i) {
      CString text;
      list.GetText(i, text);
      lines.emplace_back(text.GetString());
    }
    return lines;
  }

  // Each round handles Qt events for up to 20 ms and then serves the calls sent across threads. It
  // returns false once 60 s have passed without the condition holding.
  bool PumpUntil(const std::function<bool()>& condition) const {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
      if (clock.elapsed() > 60000) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      win32::ServeSentCalls();
    }
    return true;
  }

  std::filesystem::path workDir;
  std::vector<std::string> boxes;

 private:
  std::filesystem::path previousDir;
  bool started = false;
};

TEST_P(LayoutLibraryStartup, RomAndBootLoaderPathsReachTheLibraryWhole) {
  const LayoutRow& row = GetParam();
  const std::vector<RomEntry> entries = {
      {"PRIMARY_ROM", LongestPath()},
      {"SECONDARY_ROM", (workDir / "images" / "second.bin").string()},
      {"THIRD_ROM_WITH_A_NAME_OF_MANY_LETTERS", (workDir / "third.bin").string()},
  };
  // The longest path must reach exactly 255 bytes. Otherwise the test would not show whether a
  // full path field arrives whole.
  ASSERT_EQ(entries[0].filePath.size(), 255u);
  const std::string bootLoader = (workDir / "boot.bin").string();
  // NameIndex picks the model at start-up, and BootLoader gives the path that only the NAND model
  // hands to BromLoadBootLoader.
  Write("RunConfig.ini", "[RUN]\r\nDownLoadFileName2=" + (workDir / "scatter.txt").string() +
                             "\r\nBootLoader=" + bootLoader +
                             "\r\nNameIndex=" + std::to_string(row.modelAtStart) + "\r\n");
  Write("Name/Project.ini", "[Mobile Type]\r\nList=NOR_MODEL;NAND_MODEL;\r\n");
  // FlashType 0 marks this model as NOR, and FlashType 1 on the next line marks the other as NAND.
  Write("Name/NOR_MODEL.ini", "[SET]\r\nChip=7\r\nFlashType=0\r\nFatTypeNum=1\r\n");
  Write("Name/NAND_MODEL.ini", "[SET]\r\nChip=7\r\nFlashType=1\r\nFatTypeNum=1\r\n");
  Write("Type1.txt", "NV,1,\r\n");
  layout_library::ServeRomEntries(entries);
  StartApplication();
  CPantrelView* view = View();

  if (row.action != Action::kNone) {
    layout_library::ServeRomEntries(entries);  // only what the action hands over
    if (row.action == Action::kModelNameChange) {
      // SetCurSel sends no selection-change notification, so the handler is called directly.
      view->m_cbModel.SetCurSel(row.modelAfter);
      view->OnSelchangeModel();
    } else {
      view->OnStart();
      // The run ends once the library has counted one download and no port worker is still
      // running. Only then are the recorded paths read.
      ASSERT_TRUE(PumpUntil([&] {
        return layout_library::DownloadJobCalls() == 1 && !view->AnyPortWorkerRunning();
      }));
    }
  }

  // Each of the three entries must arrive once, in index order, with its path byte for byte,
  // including the 255-byte one.
  const std::vector<RomFileCall> expected = {
      {0, entries[0].filePath}, {1, entries[1].filePath}, {2, entries[2].filePath}};
  EXPECT_EQ(layout_library::RomFileCalls(), expected);
  // The ROM list box must also show every path whole.
  EXPECT_EQ(RomLines(), (std::vector<std::string>{entries[0].filePath, entries[1].filePath,
                                                  entries[2].filePath}));
  // The boot loader path is loaded only when the model in use at the end is NAND.
  EXPECT_EQ(layout_library::BootLoaderPaths(), row.modelAfter == 1
                                                   ? std::vector<std::string>{bootLoader}
                                                   : std::vector<std::string>{});
  EXPECT_EQ(view->m_nFlashType, row.modelAfter);
  // Any message box during the run fails the test.
  EXPECT_EQ(boxes, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Rows, LayoutLibraryStartup, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
