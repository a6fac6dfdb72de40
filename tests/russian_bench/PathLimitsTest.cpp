// Paths of Russian letters, two bytes each in UTF-8, through both programs and the dialog
// seam. The limits count characters: mirandol's working folder up to 259, a file chosen in
// its dialogs up to 259 and a path handed to the flashing library up to 255; tornavel's
// working folder holds 143 characters. A path beyond a limit is refused with a box that says what
// is too long.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "SetupFixture.h"
#include "WindowFixture.h"
#include "win32/characters.h"

namespace {

using ::testing::IsEmpty;
using ::testing::StartsWith;

enum class PathKind {
  kWorkFolder,   // the program starts in a folder of that many characters
  kChosenFile,   // mirandol's "Set Scat" and tornavel's open dialog choose a file of that many
  kLibraryPath,  // mirandol's "Set BL" hands the library a file of that many
};

struct PathRow {
  const char* name;
  PathKind kind;
  std::size_t characters;
  const char* mirandolRefusal;  // the start of mirandol's box; null when the path is taken
};

const PathRow kRows[] = {
    {"WorkFolderOf143Characters", PathKind::kWorkFolder, 143, nullptr},
    {"WorkFolderOf152Characters", PathKind::kWorkFolder, 152, nullptr},
    {"WorkFolderOf260Characters", PathKind::kWorkFolder, 260,
     "The working directory cannot be used: its path is longer than 259 characters"},
    {"ChosenFileOf163Characters", PathKind::kChosenFile, 163, nullptr},
    {"ChosenFileOf260Characters", PathKind::kChosenFile, 260,
     "The chosen file's path is longer than 259 characters: "},
    {"LibraryPathOf255Characters", PathKind::kLibraryPath, 255, nullptr},
    {"LibraryPathOf256Characters", PathKind::kLibraryPath, 256,
     "Path is longer than 255 characters: "},
};

std::string RowName(const ::testing::TestParamInfo<PathRow>& info) {
  return info.param.name;
}

// Below root, a path of exactly that many characters that ends in tail: Russian letters in
// folders of at most 100 letters, since a file name may take at most 255 bytes.
std::filesystem::path RussianPath(const std::filesystem::path& root, std::size_t characters,
                                  const std::string& tail) {
  static const std::string kLetters = "абвгдежзийклмнопрстуфхцчшщыэюя";
  const std::size_t fixed = win32::CharacterCount(root.string() + tail);
  if (characters < fixed + 2) ADD_FAILURE() << "the temporary folder's path is too long";
  std::string path = root.string();
  std::size_t left = characters > fixed ? characters - fixed : 0;
  for (std::size_t letter = 0; left >= 2;) {
    std::size_t letters = std::min<std::size_t>(left - 1, 100);
    if (left - 1 - letters == 1) --letters;  // the next folder needs a letter after its '/'
    path += '/';
    for (std::size_t i = 0; i < letters; ++i, ++letter)
      path += kLetters.substr(2 * (letter % (kLetters.size() / 2)), 2);
    left -= letters + 1;
  }
  path += tail;
  EXPECT_EQ(win32::CharacterCount(path), characters);
  EXPECT_GT(path.size(), 259u);  // more bytes than the old byte limits took
  return path;
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

class MirandolPaths : public SetupFixture, public ::testing::WithParamInterface<PathRow> {
 protected:
  void TearDown() override {
    SetupFixture::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // Starts the program in the folder, or in the test's own when it is empty.
  void StartIn(const std::filesystem::path& folder = {}) {
    root = workDir;
    if (!folder.empty()) {
      workDir = folder;
      std::filesystem::create_directories(workDir);
      std::filesystem::current_path(workDir);
    }
    WriteCompleteSetup(1);
    ASSERT_TRUE(StartApplication());
  }

  std::filesystem::path root;
};

TEST_P(MirandolPaths, LimitsCountCharactersAndAPathBeyondOneIsRefusedWithABox) {
  const PathRow& row = GetParam();
  bool taken = false;
  switch (row.kind) {
    case PathKind::kWorkFolder: {
      const std::filesystem::path folder = RussianPath(workDir, row.characters, "");
      StartIn(folder);
      // The download agent, the settings' scatter file and its ROM image all load from it.
      const std::vector<std::string> loads = BromCallDetails("BromLoadDa");
      taken =
          loads.size() == 1 &&
          loads[0].find("\"" + folder.string() + "/TK_Unified_DA.bin\"") != std::string::npos &&
          RomLines().size() == 1;
      break;
    }
    case PathKind::kChosenFile: {
      StartIn();
      const std::string scatter = RussianPath(workDir, row.characters, "/scatter.txt");
      WriteFile(scatter, "SCATTER 1\nMAIN 0x0 MAIN.bin\n");
      WriteFile(std::filesystem::path(scatter).replace_filename("MAIN.bin"), "image");
      boxes.clear();
      dialogChoice = scatter;
      View()->OnSetScat();
      taken = ItemText(IDC_SCAT_FILE) == scatter && RomLines().size() == 1 &&
              RomLines()[0] == std::filesystem::path(scatter).replace_filename("MAIN.bin");
      break;
    }
    case PathKind::kLibraryPath: {
      StartIn();
      const std::string bootLoader = RussianPath(workDir, row.characters, "/boot.bin");
      WriteFile(bootLoader, "boot loader");
      boxes.clear();
      dialogChoice = bootLoader;
      View()->OnSetBl();
      const std::vector<std::string> loads = BromCallDetails("BromLoadBootLoader");
      taken = !loads.empty() && loads.back().find(bootLoader) != std::string::npos;
      break;
    }
  }
  if (row.mirandolRefusal) {
    EXPECT_FALSE(taken);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_THAT(BoxTexts()[0], StartsWith(row.mirandolRefusal));
  } else {
    EXPECT_TRUE(taken);
    EXPECT_THAT(BoxTexts(), IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, MirandolPaths, ::testing::ValuesIn(kRows), RowName);

class TornavelPaths : public WindowFixture, public ::testing::WithParamInterface<PathRow> {
 protected:
  void TearDown() override {
    WindowFixture::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  std::filesystem::path root;
};

TEST_P(TornavelPaths, EveryPathLoadsWhateverItsLength) {
  const PathRow& row = GetParam();
  root = workDir;
  std::string image;
  if (row.kind == PathKind::kWorkFolder) {
    workDir = RussianPath(root, row.characters, "");
    std::filesystem::create_directories(workDir);
    std::filesystem::current_path(workDir);
    image = (workDir / "образ.bin").string();
  } else {
    image = RussianPath(root, row.characters, "/образ.bin");
  }
  std::filesystem::create_directories(std::filesystem::path(image).parent_path());
  testsupport::SimulatorImage(256).WriteTo(image);
  CreateWindow();
  OpenThroughDialog(image);
  EXPECT_EQ(PanelText(0), image);
  EXPECT_THAT(boxes, IsEmpty());
  // Its working folder holds up to 143 characters, whatever letters they are.
  if (row.kind == PathKind::kWorkFolder && row.characters <= 143) {
    EXPECT_EQ(Form1->WorkDir, workDir.string() + "\\");
  }
  Form1->Close();  // writes the settings file into the working folder
  EXPECT_TRUE(std::filesystem::exists(workDir / "Telvo.cfg"));
}

INSTANTIATE_TEST_SUITE_P(Rows, TornavelPaths, ::testing::ValuesIn(kRows), RowName);

}  // namespace
