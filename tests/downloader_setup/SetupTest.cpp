// The download set-up: handles, download agent, scatter file, ROM list, boot loader and the
// file choices.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "SetupFixture.h"
#include "VendorGlobals.h"

namespace {

using Texts = std::vector<std::string>;

// ImagePath returns the path WriteScatter gives image rom, so tests can build the expected ROM
// lines by index.
class DownloadSetup : public SetupFixture {
 protected:
  std::string ImagePath(int rom) const {
    return PathOf("Firmware/ROM" + std::to_string(rom) + ".bin");
  }
};

// Nineteen ROMs is more than the CRunConfig::kRomFileCount paths the configuration keeps. The list
// and RomPath must still hold every ROM, while RunConfig holds only the first kRomFileCount.
TEST_F(DownloadSetup, NineteenEntriesLoadAndKeepEveryPath) {
  WriteCompleteSetup(19);
  ASSERT_TRUE(StartApplication());
  CPantrelView* view = View();
  EXPECT_EQ(BoxTexts(), Texts{});
  Texts expected;
  for (int rom = 0; rom < 19; ++rom) expected.push_back(ImagePath(rom));
  EXPECT_EQ(RomLines(), expected);
  EXPECT_EQ(view->m_nRomCount, 19);
  for (int rom = 0; rom < 19; ++rom) EXPECT_EQ(view->RomPath(rom), expected[rom].c_str()) << rom;
  // The configuration keeps only the first kRomFileCount paths; the later ones live only in the
  // view.
  for (int rom = 0; rom < CRunConfig::kRomFileCount; ++rom)
    EXPECT_EQ(view->m_config.RomFileName[rom], expected[rom].c_str());
  EXPECT_EQ(BromCallDetails("BromSetRomFile").size(), 19u);
  EXPECT_EQ(BromCallDetails("BromEnableRom").size(), 19u);

  // A line beyond the ten saved paths still takes another file.
  Write("Firmware/other.bin", "another image");
  dialogChoice = PathOf("Firmware/other.bin");
  // Index 12 is past the saved slots, so the new path must reach the view and the library and
  // leave the configuration unchanged, as the last loop checks.
  view->m_lbRomList.SetCurSel(12);
  view->OnDblclkRomList();
  EXPECT_EQ(RomLines()[12], *dialogChoice);
  EXPECT_EQ(view->RomPath(12), dialogChoice->c_str());
  // BromSetRomFile's detail is the download handle, the index and the quoted path, for example
  // "<handle>, 12, \"<path>\"".
  EXPECT_EQ(BromCallDetails("BromSetRomFile").back(),
            std::to_string(g_hDlHandle.load()) + ", 12, \"" + *dialogChoice + "\"");
  for (int rom = 0; rom < CRunConfig::kRomFileCount; ++rom)
    EXPECT_EQ(view->m_config.RomFileName[rom], expected[rom].c_str());
}

TEST_F(DownloadSetup, TwentyEntriesAreRefusedAndTheListStays) {
  WriteCompleteSetup(3);
  ASSERT_TRUE(StartApplication());
  const Texts before = RomLines();
  ASSERT_EQ(before.size(), 3u);

  // Twenty ROMs, one more than the previous test loads, are refused with a box. The three lines
  // from start-up stay.
  dialogChoice = WriteScatter("twenty.txt", 20);
  View()->OnSetScat();
  EXPECT_EQ(BoxTexts(), (Texts{"Scatter File Load Error!"}));
  EXPECT_EQ(RomLines(), before);
  // The chosen path is saved all the same.
  EXPECT_NE(Read("RunConfig.ini").find("DownLoadFileName2=" + *dialogChoice + "\r\n"),
            std::string::npos);
  EXPECT_EQ(ItemText(IDC_SCAT_FILE), *dialogChoice);
}

TEST_F(DownloadSetup, RefusedRomShowsItsNameAndTheOthersStillLoad) {
  WriteCompleteSetup();
  // ROM2's image is left out, so only that file is refused.
  WriteRunConfig({"DownLoadFileName2=" + WriteScatter("four.txt", 4, 2)});
  ASSERT_TRUE(StartApplication());
  EXPECT_EQ(BoxTexts(), (Texts{"Incorrect ROM Load Error !!!"}));
  // The refused ROM appears as its bare name in place of a path, and the configuration keeps that
  // same name.
  EXPECT_EQ(RomLines(), (Texts{ImagePath(0), ImagePath(1), "ROM2", ImagePath(3)}));
  EXPECT_EQ(View()->m_config.RomFileName[2], "ROM2");
  const Texts enabled = BromCallDetails("BromEnableRom");
  ASSERT_EQ(enabled.size(), 3u);
  // Only three enable calls are made, and the third names index 3. So ROM2 was skipped and the
  // loop went on to the next ROM.
  EXPECT_NE(enabled[2].find(", 3, 1"), std::string::npos);
}

TEST_F(DownloadSetup, MissingDownloadAgentIsToldAtEveryReload) {
  WriteCompleteSetup();
  // The agent is removed before start-up, so its first load already fails.
  std::filesystem::remove(workDir / "TK_Unified_DA.bin");
  ASSERT_TRUE(StartApplication());
  EXPECT_EQ(BoxTexts(), (Texts{"Load DA file error"}));
  View()->m_cbModel.SetCurSel(0);
  View()->OnSelchangeModel();
  View()->ReloadDownloadSetup(View()->m_nFlashType, false);
  // Start-up, the model change and the direct reload each show the box once, three boxes in all.
  EXPECT_EQ(BoxTexts(), (Texts{"Load DA file error", "Load DA file error", "Load DA file error"}));
  // The scatter file loads all the same.
  EXPECT_EQ(RomLines().size(), 2u);
}

TEST_F(DownloadSetup, ClearFlashAloneShowsOnlyTheRomBoxes) {
  WriteCompleteSetup();
  std::filesystem::remove(workDir / "TK_Unified_DA.bin");
  WriteRunConfig({"DownLoadFileName2=" + WriteScatter("four.txt", 4, 2)});
  ASSERT_TRUE(StartApplication());
  // The start-up boxes are dropped, so only the boxes from this reload are compared.
  boxes.clear();
  // With m_nOperation at 3, neither the missing agent nor a bad scatter file is reported, as the
  // two checks below show; only the refused ROM is.
  View()->m_nOperation = 3;
  View()->ReloadDownloadSetup(0, false);
  EXPECT_EQ(BoxTexts(), (Texts{"Incorrect ROM Load Error !!!"}));
  Write("Firmware/bad.txt", "not a scatter file\n");
  dialogChoice = PathOf("Firmware/bad.txt");
  View()->OnSetScat();
  // boxes was not cleared, so this single entry is still the one from the reload. Choosing the bad
  // file added no box in this operation.
  EXPECT_EQ(BoxTexts(), (Texts{"Incorrect ROM Load Error !!!"}));
}

// One library call is made to fail with a code. The case gives the boxes expected for the form's
// operations, whether the ROM list is rewritten, and whether the same boxes also appear for
// operation 3.
struct FailureCase {
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.call << "=" << c.code; }
  const char* call;
  int code;
  Texts boxes;     // for the form's operations
  bool romsShown;  // the ROM list was rewritten
  bool toldForClearFlashOnly;
};

class SetupFailure : public DownloadSetup, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SetupFailure, IsToldByItsStepsBox) {
  const FailureCase& c = GetParam();
  // Flash type 1 brings the boot loader step into the set-up, so BromLoadBootLoader can fail too.
  WriteCompleteSetup(2, 1);
  ASSERT_TRUE(StartApplication());
  ASSERT_EQ(BoxTexts(), Texts{});
  // The list is emptied so that any lines present afterwards must have been written by the reload.
  View()->m_lbRomList.ResetContent();
  // The file gives the simulator c.code as the result of c.call. BromResetSim then starts the
  // simulator afresh so that the next calls take this result.
  Write("sim-modules/Library.ini",
        "[Results]\r\n" + std::string(c.call) + "=" + std::to_string(c.code) + "\r\n");
  vendor_sim::BromResetSim();

  View()->ReloadDownloadSetup(1, false);
  EXPECT_EQ(BoxTexts(), c.boxes);
  EXPECT_EQ(RomLines().size(), c.romsShown ? 2u : 0u);

  boxes.clear();
  View()->m_nOperation = 3;
  View()->ReloadDownloadSetup(1, false);
  EXPECT_EQ(BoxTexts(), c.toldForClearFlashOnly ? c.boxes : Texts{});
}

const char* const kDaBusy = "Program is busy! Can not reload DA right now.";
const char* const kScatBusy = "Program is busy! Can not reload scat file right now.";
const char* const kRomError = "Incorrect ROM Load Error !!!";

// Code 5005 brings the busy box of each step, and the other codes bring that step's own error or
// no box at all. BromSetRomFile shows two boxes, one for each of the scatter file's two ROMs.
INSTANTIATE_TEST_SUITE_P(
    Steps, SetupFailure,
    ::testing::Values(
        FailureCase{"BromLoadDa", 5005, {kDaBusy}, true, false},
        FailureCase{"BromLoadDa", 1004, {"Load DA file error"}, true, false},
        FailureCase{"BromLoadScatter", 5005, {kScatBusy}, false, false},
        FailureCase{"BromLoadScatter", 1003, {}, false, false},
        FailureCase{"BromCheckScatter", 5005, {kScatBusy}, false, false},
        FailureCase{"BromCheckScatter", 1005, {"Incorrect scatter file format!"}, false, false},
        FailureCase{"BromGetRomCount", 1009, {"Scatter File Get ROM Count Error!"}, false, false},
        FailureCase{"BromGetRomInfo", 1009, {"Scatter File Load Error!"}, false, false},
        FailureCase{"BromSetRomFile", 5005, {kScatBusy, kScatBusy}, true, true},
        FailureCase{"BromSetRomFile", 1007, {kRomError, kRomError}, true, true},
        FailureCase{"BromLoadBootLoader", 5005, {kScatBusy}, true, false},
        FailureCase{"BromLoadBootLoader", 1007, {}, true, false}));

TEST_F(DownloadSetup, BadScatterFormatIsTold) {
  WriteCompleteSetup();
  ASSERT_TRUE(StartApplication());
  Write("Firmware/bad.txt", "not a scatter file\n");
  dialogChoice = PathOf("Firmware/bad.txt");
  View()->OnSetScat();
  EXPECT_EQ(BoxTexts(), (Texts{"Incorrect scatter file format!"}));
  // The two lines from start-up stay after the failed format check.
  EXPECT_EQ(RomLines().size(), 2u);
}

TEST_F(DownloadSetup, BootLoaderControlsAndLoadFollowTheFlashType) {
  WriteCompleteSetup(2, 1);
  ASSERT_TRUE(StartApplication());
  EXPECT_EQ(BoxTexts(), Texts{});
  for (int id : {IDC_SET_BL, IDC_BOOT_LOADER_FILE, IDC_BOOT_LOADER_LABEL})
    EXPECT_TRUE(ItemShown(id));
  EXPECT_TRUE(ItemEnabled(IDC_SET_BL));
  EXPECT_TRUE(ItemEnabled(IDC_BOOT_LOADER_FILE));
  // The detail is the download handle and the quoted boot loader path.
  EXPECT_EQ(BromCallDetails("BromLoadBootLoader"),
            (Texts{std::to_string(g_hDlHandle.load()) + ", \"" + PathOf("Firmware/BootLoader.bin") +
                   "\""}));
  EXPECT_EQ(BromCallDetails("BromEnableBootLoader").size(), 1u);
}

TEST_F(DownloadSetup, NorLoadsNoBootLoaderButSetBlDoes) {
  WriteCompleteSetup(2, 0);
  ASSERT_TRUE(StartApplication());
  for (int id : {IDC_SET_BL, IDC_BOOT_LOADER_FILE, IDC_BOOT_LOADER_LABEL})
    EXPECT_FALSE(ItemShown(id));
  EXPECT_TRUE(BromCallDetails("BromLoadBootLoader").empty());

  Write("Firmware/other-boot.bin", "another boot loader");
  dialogChoice = PathOf("Firmware/other-boot.bin");
  // A NOR start-up loads no boot loader, yet "Set BL" loads the chosen one and saves it under
  // BootLoader.
  View()->OnSetBl();
  EXPECT_EQ(BromCallDetails("BromLoadBootLoader").size(), 1u);
  EXPECT_NE(Read("RunConfig.ini").find("BootLoader=" + *dialogChoice + "\r\n"), std::string::npos);
}

TEST_F(DownloadSetup, FileChoicesShowTheirFilters) {
  WriteCompleteSetup();
  ASSERT_TRUE(StartApplication());
  View()->OnDaSet();
  View()->OnSetScat();
  View()->OnSetBl();
  View()->OnRomFile();
  View()->m_lbRomList.SetCurSel(0);
  View()->OnDblclkRomList();
  // Five dialogs open: agent, scatter file, boot loader, ROM file and the double-click. The boot
  // loader choice uses the ROM filter.
  ASSERT_EQ(dialogs.size(), 5u);
  EXPECT_EQ(dialogs[0].filter, "Da File format (*.bin)|*.BIN");
  EXPECT_EQ(dialogs[1].filter, "Scat File format (*.txt)|*.TXT");
  EXPECT_EQ(dialogs[2].filter, "ROM File format (*.bin)|*.BIN");
  EXPECT_EQ(dialogs[3].filter, "ROM File format (*.bin)|*.BIN");
  for (const auto& dialog : dialogs) EXPECT_FALSE(dialog.save);
  // Cancel everywhere: nothing changed, nothing loaded again.
  EXPECT_EQ(BromCallDetails("BromLoadDa").size(), 1u);
  EXPECT_EQ(BromCallDetails("BromLoadScatter").size(), 1u);
  EXPECT_EQ(RomLines(), (Texts{PathOf("Firmware/ROM0.bin"), PathOf("Firmware/ROM1.bin")}));
  EXPECT_EQ(BoxTexts(), Texts{});
}

TEST_F(DownloadSetup, DaSetLoadsIntoTheHandleAndSaves) {
  WriteCompleteSetup();
  ASSERT_TRUE(StartApplication());
  const BromDaHandle da = g_hDaHandle;
  vendor_sim::WriteDaFile(PathOf("Firmware/other-da.bin"));
  dialogChoice = PathOf("Firmware/other-da.bin");
  View()->OnDaSet();
  // The new agent goes into the same DA handle. The load's detail is that handle, the quoted path
  // and a trailing 1.
  EXPECT_EQ(g_hDaHandle.load(), da);
  EXPECT_EQ(BromCallDetails("BromLoadDa").back(),
            std::to_string(da) + ", \"" + *dialogChoice + "\", 1");
  EXPECT_EQ(ItemText(IDC_DA_FILE), *dialogChoice);
  EXPECT_NE(Read("RunConfig.ini").find("DownLoadFileName=" + *dialogChoice + "\r\n"),
            std::string::npos);
}

TEST_F(DownloadSetup, DoubleClickWithoutALineOpensNoDialog) {
  WriteCompleteSetup();
  ASSERT_TRUE(StartApplication());
  // -1 leaves no line selected.
  View()->m_lbRomList.SetCurSel(-1);
  View()->OnDblclkRomList();
  EXPECT_TRUE(dialogs.empty());
}

TEST_F(DownloadSetup, DoubleClickKeepsARefusedFileAndSavesIt) {
  WriteCompleteSetup();
  ASSERT_TRUE(StartApplication());
  // The file is never written, so the library refuses it. Its path is still shown, kept in the
  // configuration and saved.
  dialogChoice = PathOf("Firmware/missing.bin");
  View()->m_lbRomList.SetCurSel(0);
  View()->OnDblclkRomList();
  EXPECT_EQ(BoxTexts(), (Texts{"Incorrect ROM Load Error !!!"}));
  EXPECT_EQ(RomLines()[0], *dialogChoice);
  EXPECT_EQ(View()->m_config.RomFileName[0], dialogChoice->c_str());
  EXPECT_NE(Read("RunConfig.ini").find("DownLoadRomFileName=" + *dialogChoice + "\r\n"),
            std::string::npos);
}

// A cut path could name another file, so a path beyond the library's 255 bytes never
// reaches it.
TEST_F(DownloadSetup, OverlongPathsAreRefusedUncut) {
  WriteCompleteSetup();
  ASSERT_TRUE(StartApplication());
  // Longer than the library takes, short enough for the file dialog.
  const std::string folder = PathOf("Firmware/");
  // The path is 258 bytes in all: the folder, filler 'x's and ".bin". A 40-byte folder, for
  // example, gets 214 'x's; the assert checks the sum.
  const std::string overlong = folder + std::string(258 - folder.size() - 4, 'x') + ".bin";
  ASSERT_EQ(overlong.size(), 258u);
  // Counted now, because start-up has already set the ROMs.
  const std::size_t setRomCalls = BromCallDetails("BromSetRomFile").size();
  dialogChoice = overlong;

  const std::string refusal = "Path is longer than the 255 bytes the library takes: " + overlong;

  View()->m_lbRomList.SetCurSel(1);
  View()->OnDblclkRomList();
  EXPECT_EQ(BoxTexts(), (Texts{refusal}));
  EXPECT_EQ(RomLines()[1], overlong);
  // No new BromSetRomFile call is made: the path is shown but never passed on.
  EXPECT_EQ(BromCallDetails("BromSetRomFile").size(), setRomCalls);

  View()->OnDaSet();
  EXPECT_EQ(BromCallDetails("BromLoadDa").size(), 1u);

  View()->OnSetScat();
  View()->OnSetBl();
  EXPECT_EQ(BromCallDetails("BromLoadScatter").size(), 1u);
  EXPECT_TRUE(BromCallDetails("BromLoadBootLoader").empty());
  // Each of the four choices shows the refusal once. The agent and scatter loads stay at their
  // start-up counts, and NOR loads no boot loader.
  EXPECT_EQ(BoxTexts(), (Texts{refusal, refusal, refusal, refusal}));
}

enum class TypedFile { kScatterFile, kBadFormat, kLongerThanTheLibraryTakes };

struct TypedScatterCase {
  friend void PrintTo(const TypedScatterCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  TypedFile file;
  Texts boxes;
  std::size_t romLines;  // after the start
};

class TypedScatterFile : public DownloadSetup,
                         public ::testing::WithParamInterface<TypedScatterCase> {
 protected:
  // Writes the file as needed; its path.
  std::string Prepare(TypedFile file) const {
    switch (file) {
      case TypedFile::kScatterFile:
        return WriteScatter("typed.txt", 3);
      case TypedFile::kBadFormat:
        Write("Firmware/bad.txt", "not a scatter file\n");
        return PathOf("Firmware/bad.txt");
      case TypedFile::kLongerThanTheLibraryTakes:
        break;
    }
    const std::string folder = PathOf("Firmware/");
    // This has the same 258-byte shape as the overlong ROM path but ends in .txt. No file is
    // written, since the path must never be read.
    return folder + std::string(258 - folder.size() - 4, 'x') + ".txt";
  }
};

// "&Start" takes a path typed into "Scat File:" as "Set Scat" takes a chosen one: loaded with
// the same checks and boxes, and saved, so that the module gets the file the form shows.
TEST_P(TypedScatterFile, IsLoadedAndSavedByStart) {
  const TypedScatterCase& c = GetParam();
  WriteCompleteSetup(2);
  ASSERT_TRUE(StartApplication());
  const std::string typed = Prepare(c.file);
  // The start-up load is counted so that only the load made by Start is compared.
  const std::size_t loadsBefore = BromCallDetails("BromLoadScatter").size();
  View()->m_edScatFile.SetWindowText(typed.c_str());
  View()->OnStart();
  ASSERT_TRUE(PumpUntil([&] { return ItemEnabled(IDC_START); }));  // the run has ended

  const Texts boxes = c.file == TypedFile::kLongerThanTheLibraryTakes
                          ? Texts{"Path is longer than the 255 bytes the library takes: " + typed}
                          : c.boxes;
  EXPECT_EQ(BoxTexts(), boxes);
  const Texts loads = BromCallDetails("BromLoadScatter");
  // A path of 256 bytes or more must not be loaded at all. A shorter one is loaded once, quoted
  // whole.
  if (typed.size() < 256) {
    ASSERT_EQ(loads.size(), loadsBefore + 1);
    EXPECT_NE(loads.back().find('"' + typed + '"'), std::string::npos) << loads.back();
  } else {
    EXPECT_EQ(loads.size(), loadsBefore);  // never cut to fit
  }
  // A refused or badly formatted file leaves the two lines from start-up; the good file gives
  // three.
  EXPECT_EQ(RomLines().size(), c.romLines);
  // The typed path is saved in every case, including refused ones.
  EXPECT_NE(Read("RunConfig.ini").find("DownLoadFileName2=" + typed + "\r\n"), std::string::npos);
  EXPECT_EQ(ItemText(IDC_SCAT_FILE), typed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypedScatterFile,
    ::testing::Values(
        TypedScatterCase{"AnotherFile", TypedFile::kScatterFile, {}, 3},
        TypedScatterCase{"BadFormat", TypedFile::kBadFormat, {"Incorrect scatter file format!"}, 2},
        TypedScatterCase{
            "LongerThanTheLibraryTakes", TypedFile::kLongerThanTheLibraryTakes, {}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A boot loader typed into its edit is the one "&Start" loads and keeps, as a typed scatter
// file is.
TEST_F(DownloadSetup, TypedBootLoaderIsLoadedAndSavedByStart) {
  WriteCompleteSetup(2, 1);
  ASSERT_TRUE(StartApplication());
  Write("Firmware/typed-boot.bin", "another boot loader");
  const std::string typed = PathOf("Firmware/typed-boot.bin");
  View()->m_edBootLoader.SetWindowText(typed.c_str());
  View()->OnStart();
  ASSERT_TRUE(PumpUntil([&] { return ItemEnabled(IDC_START); }));  // the run has ended

  const Texts loads = BromCallDetails("BromLoadBootLoader");
  // Two loads are expected: the first from start-up, the second from Start with the typed path.
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_NE(loads.back().find('"' + typed + '"'), std::string::npos) << loads.back();
  EXPECT_NE(Read("RunConfig.ini").find("BootLoader=" + typed + "\r\n"), std::string::npos);
  EXPECT_EQ(ItemText(IDC_BOOT_LOADER_FILE), typed);
}

struct CutPathCase {
  friend void PrintTo(const CutPathCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  const char* key;  // where RunConfig.ini keeps a path of this kind
  const char* call;
  int flashType;
  void (*writeValidFile)(const std::string& path);
  int refusals;  // boxes saying the path is too long: the reloads that hand it to the library
};

class CutSettingsPath : public DownloadSetup, public ::testing::WithParamInterface<CutPathCase> {};

// The first 254 characters of a longer path name another file, which must never be loaded in
// its place.
TEST_P(CutSettingsPath, IsNeverLoaded) {
  const CutPathCase& c = GetParam();
  WriteCompleteSetup(2, c.flashType);
  const std::string folder = PathOf("Firmware/");
  // cut is exactly 254 characters, and whole adds 16 'y's for 270. A 40-character folder, for
  // example, gets 214 'x's.
  const std::string cut = folder + std::string(254 - folder.size(), 'x');
  const std::string whole = cut + std::string(16, 'y');
  // A valid file sits at the cut path, so loading a cut path would succeed, and only the call
  // check below would catch it.
  c.writeValidFile(cut);
  std::vector<std::string> lines = {"DownLoadFileName2=" + WriteScatter("scatter.txt", 2),
                                    "BootLoader=" + PathOf("Firmware/BootLoader.bin")};
  // Lines starting with c.key are dropped before the overlong setting is added under that key.
  std::erase_if(lines, [&](const std::string& line) { return line.starts_with(c.key); });
  lines.push_back(c.key + ("=" + whole));
  WriteRunConfig(lines);

  ASSERT_TRUE(StartApplication());
  View()->ReloadDownloadSetup(c.flashType, false);  // as a model change or "&Start" does
  for (const std::string& detail : BromCallDetails(c.call))
    EXPECT_TRUE(detail.find('"' + cut + '"') == std::string::npos) << "the cut path: " << detail;
  // refusals counts the reloads that hand this path to the library: two for the scatter file and
  // the boot loader (start-up and the reload above), none for the agent and the ROM file.
  EXPECT_EQ(BoxTexts(),
            Texts(c.refusals, "Path is longer than the 255 bytes the library takes: " + whole));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CutSettingsPath,
    ::testing::Values(
        CutPathCase{"DownloadAgent", "DownLoadFileName", "BromLoadDa", 0,
                    [](const std::string& path) { vendor_sim::WriteDaFile(path); }, 0},
        CutPathCase{"ScatterFile", "DownLoadFileName2", "BromLoadScatter", 0,
                    [](const std::string& path) {
                      // ROM0 names BootLoader.bin, which WriteCompleteSetup writes in the same
                      // folder, so this scatter file would load if it were reached.
                      std::ofstream(path) << "SCATTER 1\nROM0 0x0 BootLoader.bin\n";
                    },
                    2},
        CutPathCase{"RomFile", "DownLoadRomFileName", "BromSetRomFile", 0,
                    [](const std::string& path) { std::ofstream(path) << "image"; }, 0},
        CutPathCase{"BootLoader", "BootLoader", "BromLoadBootLoader", 1,
                    [](const std::string& path) { std::ofstream(path) << "boot loader"; }, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadSetup, SelectedLineSetsTheHorizontalExtent) {
  WriteCompleteSetup();
  ASSERT_TRUE(StartApplication());
  CListBox& list = View()->m_lbRomList;
  list.InsertString(2, std::string(40, 'r').c_str());
  list.SetCurSel(2);
  View()->OnSelchangeRomList();
  // The selected 40-character line gives an extent of 320, eight pixels per character here.
  EXPECT_EQ(list.GetHorizontalExtent(), 320);
}

// A hidden port's download holds the handles; a reload must neither destroy them under it
// nor wait for it.
TEST_F(DownloadSetup, ReloadWhileADownloadHoldsTheHandlesIsRefused) {
  WriteCompleteSetup();
  ASSERT_TRUE(StartApplication());
  const BromDaHandle da = g_hDaHandle;
  const BromDlHandle dl = g_hDlHandle;

  std::mutex lock;
  std::condition_variable changed;
  bool holding = false;
  bool release = false;
  // The thread takes the handles through UseSetupHandles and holds them until release is set. The
  // test thread first waits for holding, so the reload surely runs while the handles are held.
  std::thread download([&] {
    const auto handles = UseSetupHandles();
    std::unique_lock guard(lock);
    holding = true;
    changed.notify_all();
    changed.wait(guard, [&] { return release; });
  });
  {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return holding; });
  }
  // This runs on the test thread while the other thread holds the handles. If the reload waited
  // for them instead of showing the busy box, it would never return, because release is set only
  // after it.
  View()->ReloadDownloadSetup(0, false);
  {
    std::lock_guard guard(lock);
    release = true;
  }
  changed.notify_all();
  download.join();

  EXPECT_EQ(BoxTexts(), (Texts{"Program is busy! Can not reload DA right now."}));
  EXPECT_EQ(g_hDaHandle.load(), da);
  EXPECT_EQ(g_hDlHandle.load(), dl);
  EXPECT_TRUE(BromCallDetails("BromDestroyDaHandle").empty());

  // Once the handles are released, a second reload destroys the old ones, each exactly once, and
  // adds no box.
  View()->ReloadDownloadSetup(0, false);
  EXPECT_EQ(BromCallDetails("BromDestroyDaHandle"), (Texts{std::to_string(da)}));
  EXPECT_EQ(BromCallDetails("BromDestroyDlHandle"), (Texts{std::to_string(dl)}));
  EXPECT_EQ(BoxTexts().size(), 1u);
}

}  // namespace
