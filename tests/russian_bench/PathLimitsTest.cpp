// Paths and names of Russian letters, two bytes each in UTF-8, through both programs and the
// dialog seam. The programs' own limits count characters: mirandol's working folder up to
// 259, a file chosen in its dialogs up to 259, a model name up to 15; tornavel's working folder
// holds 143. A path handed to a library counts bytes, at most 255, whatever characters they
// make. A path beyond a limit is refused with a box that says what is too long.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "SetupFixture.h"
#include "WindowFixture.h"
#include "win32/characters.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

const std::string kLibraryRefusal = "Path is longer than the 255 bytes the library takes: ";

// Below root, a path that ends in tail, of exactly `length` characters (Russian letters), or of
// exactly `length` bytes (Russian letters and, for an odd count, one 'x'). Its folders have at
// most 100 letters, since a file name may take at most 255 bytes.
enum class Unit { kCharacters, kBytes };
std::filesystem::path RussianPath(const std::filesystem::path& root, std::size_t length,
                                  const std::string& tail, Unit unit = Unit::kCharacters) {
  static const std::string kLetters = "абвгдежзийклмнопрстуфхцчшщыэюя";
  const auto measure = [unit](const std::string& text) {
    return unit == Unit::kCharacters ? win32::CharacterCount(text) : text.size();
  };
  const std::size_t letterSize = unit == Unit::kCharacters ? 1 : 2;
  std::string path = root.string();
  const std::size_t fixed = measure(path + tail);
  if (length < fixed + 2) ADD_FAILURE() << "the temporary folder's path is too long";
  std::size_t left = length > fixed ? length - fixed : 0;
  for (std::size_t letter = 0; left >= 2;) {
    path += '/';
    --left;
    for (std::size_t inFolder = 0; inFolder < 100 && left >= letterSize; ++inFolder, ++letter) {
      path += kLetters.substr(2 * (letter % (kLetters.size() / 2)), 2);
      left -= letterSize;
    }
    if (left == 1) {
      path += 'x';
      left = 0;
    }
  }
  path += tail;
  EXPECT_EQ(measure(path), length);
  return path;
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

class MirandolPaths : public SetupFixture {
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

// The program's own limits: characters, whatever letters they are.
enum class OwnLimit { kWorkFolder, kChosenFile };

struct CharacterRow {
  friend void PrintTo(const CharacterRow& row, std::ostream* os) { *os << row.name; }
  const char* name;
  OwnLimit limit;
  std::size_t characters;
  const char* refusal;  // the start of mirandol's box; null when the path is taken
};

const CharacterRow kCharacterRows[] = {
    {"WorkFolderOf143Characters", OwnLimit::kWorkFolder, 143, nullptr},
    {"WorkFolderOf259Characters", OwnLimit::kWorkFolder, 259, nullptr},
    {"WorkFolderOf260Characters", OwnLimit::kWorkFolder, 260,
     "The working directory cannot be used: its path is longer than 259 characters"},
    {"ChosenFileOf259Characters", OwnLimit::kChosenFile, 259, nullptr},
    {"ChosenFileOf260Characters", OwnLimit::kChosenFile, 260,
     "The chosen file's path is longer than 259 characters: "},
};

class MirandolOwnLimits : public MirandolPaths,
                          public ::testing::WithParamInterface<CharacterRow> {};

// Taken paths of more than 255 bytes then reach no library: the first box says so for them.
TEST_P(MirandolOwnLimits, CountCharacters) {
  const CharacterRow& row = GetParam();
  switch (row.limit) {
    case OwnLimit::kWorkFolder: {
      const std::filesystem::path folder = RussianPath(workDir, row.characters, "");
      StartIn(folder);
      if (row.refusal) {
        EXPECT_EQ(View()->m_strWorkDir, "");
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_THAT(BoxTexts()[0], StartsWith(row.refusal));
        return;
      }
      EXPECT_EQ(View()->m_strWorkDir, folder.c_str());
      EXPECT_EQ(View()->m_nChipCode, 7);  // the model file in it was read
      ASSERT_FALSE(BoxTexts().empty());
      EXPECT_EQ(BoxTexts()[0], kLibraryRefusal + folder.string() + "/TK_Unified_DA.bin");
      EXPECT_THAT(BromCallDetails("BromLoadDa"), IsEmpty());
      return;
    }
    case OwnLimit::kChosenFile: {
      StartIn();
      const std::string chosen = RussianPath(workDir, row.characters, "/rom.bin");
      WriteFile(chosen, "image");
      boxes.clear();
      dialogChoice = chosen;
      const std::size_t romFiles = BromCallDetails("BromSetRomFile").size();
      View()->m_lbRomList.SetCurSel(0);
      View()->OnDblclkRomList();
      ASSERT_EQ(BoxTexts().size(), 1u);
      EXPECT_THAT(BoxTexts()[0], StartsWith(row.refusal ? row.refusal : kLibraryRefusal));
      // Taken by the dialog, then refused before the library as more than 255 bytes.
      if (!row.refusal) {
        EXPECT_EQ(BoxTexts()[0], kLibraryRefusal + chosen);
      }
      EXPECT_EQ(RomLines()[0] == chosen, row.refusal == nullptr);
      EXPECT_EQ(BromCallDetails("BromSetRomFile").size(), romFiles);
      return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, MirandolOwnLimits, ::testing::ValuesIn(kCharacterRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A path handed to the flashing library: bytes, whatever characters they make.
struct ByteRow {
  friend void PrintTo(const ByteRow& row, std::ostream* os) { *os << row.name; }
  const char* name;
  std::size_t bytes;
  Unit unit;  // kBytes: Russian letters; kCharacters: Latin letters, a byte each
  bool taken;
};

const ByteRow kByteRows[] = {
    {"LatinPathOf255Bytes", 255, Unit::kCharacters, true},
    {"LatinPathOf256Bytes", 256, Unit::kCharacters, false},
    {"RussianPathOf255Bytes", 255, Unit::kBytes, true},
    {"RussianPathOf256BytesIn128Letters", 256, Unit::kBytes, false},
};

class MirandolLibraryPaths : public MirandolPaths, public ::testing::WithParamInterface<ByteRow> {
 protected:
  std::string PathOfRow(const std::string& tail) const {
    const ByteRow& row = GetParam();
    if (row.unit == Unit::kBytes) return RussianPath(workDir, row.bytes, tail, Unit::kBytes);
    std::string path = (workDir / "").string();
    path += std::string(row.bytes - path.size() - tail.size(), 'x') + tail;
    return path;
  }
};

TEST_P(MirandolLibraryPaths, CountBytes) {
  StartIn();
  const std::string bootLoader = PathOfRow("/boot.bin");
  ASSERT_EQ(bootLoader.size(), GetParam().bytes);
  WriteFile(bootLoader, "boot loader");
  boxes.clear();
  dialogChoice = bootLoader;
  View()->OnSetBl();
  const std::vector<std::string> loads = BromCallDetails("BromLoadBootLoader");
  if (GetParam().taken) {
    EXPECT_THAT(BoxTexts(), IsEmpty());
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_NE(loads[0].find('"' + bootLoader + '"'), std::string::npos);
  } else {
    // Refused before the call, never cut, never sent empty.
    EXPECT_THAT(BoxTexts(), ElementsAre(kLibraryRefusal + bootLoader));
    EXPECT_THAT(loads, IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, MirandolLibraryPaths, ::testing::ValuesIn(kByteRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The ROM table holds an image path of 255 bytes; a scatter file whose image name makes a
// longer one is refused for that, not as a file of the wrong format.
class RomImagePath : public MirandolPaths, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(RomImagePath, CountsBytes) {
  StartIn();
  const std::string folder = (workDir / "set" / "").string();
  std::string name;  // a name beside the scatter file
  while (folder.size() + name.size() + 2 <= GetParam()) name += "ж";
  if (folder.size() + name.size() < GetParam()) name += "x";
  const std::string image = folder + name;
  ASSERT_EQ(image.size(), GetParam());
  WriteFile(folder + "scatter.txt", "SCATTER 1\nMAIN 0x0 " + name + "\n");
  WriteFile(image, "image");
  boxes.clear();
  dialogChoice = folder + "scatter.txt";
  const std::vector<std::string> linesBefore = RomLines();
  View()->OnSetScat();
  if (image.size() <= 255) {
    EXPECT_THAT(BoxTexts(), IsEmpty());
    EXPECT_THAT(RomLines(), ElementsAre(image));
    return;
  }
  EXPECT_THAT(BoxTexts(),
              ElementsAre("A ROM image path of this scatter file is longer than the 255 bytes the "
                          "library takes: " +
                          *dialogChoice));
  EXPECT_EQ(RomLines(), linesBefore);
}

INSTANTIATE_TEST_SUITE_P(Bytes, RomImagePath, ::testing::Values(255u, 256u),
                         [](const auto& info) { return "Of" + std::to_string(info.param); });

// Model names: at most 15 characters, whatever letters; a longer one is refused whole and
// shown without a broken letter.
TEST_F(MirandolPaths, AModelNameOf8RussianLettersIsTakenWhole) {
  const std::string name = "МОДЕЛЬНА";
  ASSERT_EQ(name.size(), 16u);
  root = workDir;
  WriteCompleteSetup(1);
  Write("Name/Project.ini", "[Mobile Type]\r\nList=" + name + ";M1;\r\n");
  Write("Name/" + name + ".ini", "[SET]\r\nChip=12\r\nFlashType=0\r\nFatTypeNum=1\r\n");
  ASSERT_TRUE(StartApplication());
  EXPECT_THAT(BoxTexts(), IsEmpty());
  EXPECT_EQ(ComboItems(View()->m_cbModel), (std::vector<std::string>{name, "M1"}));
  EXPECT_EQ(View()->m_nChipCode, 12);
}

TEST_F(MirandolPaths, AModelNameOf16RussianLettersIsRefusedAndShownWithoutABrokenLetter) {
  const std::string name = "АБВГДЕЖЗИЙКЛМНОП";
  const std::string first15 = name.substr(0, 30);
  root = workDir;
  WriteCompleteSetup(1);
  Write("Name/Project.ini", "[Mobile Type]\r\nList=" + name + ";M1;\r\n");
  Write("Name/" + first15 + ".ini", "[SET]\r\nChip=12\r\nFlashType=1\r\nFatTypeNum=1\r\n");
  ASSERT_TRUE(StartApplication());
  EXPECT_THAT(BoxTexts(), ElementsAre("Model name \"" + name +
                                          "\" is longer than 15 characters; its model file is not "
                                          "read.",
                                      "Read NV List:0 Fail"));
  EXPECT_EQ(ComboItems(View()->m_cbModel), (std::vector<std::string>{first15, "M1"}));
  EXPECT_EQ(View()->m_nChipCode, 254);  // no model file, not the cut name's
}

struct TornavelRow {
  friend void PrintTo(const TornavelRow& row, std::ostream* os) { *os << row.name; }
  const char* name;
  bool workFolder;  // else the image's path
  std::size_t characters;
};

const TornavelRow kTornavelRows[] = {
    {"WorkFolderOf143Characters", true, 143}, {"WorkFolderOf152Characters", true, 152},
    {"WorkFolderOf260Characters", true, 260}, {"ImagePathOf163Characters", false, 163},
    {"ImagePathOf260Characters", false, 260},
};

class TornavelPaths : public WindowFixture, public ::testing::WithParamInterface<TornavelRow> {
 protected:
  void TearDown() override {
    WindowFixture::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  std::filesystem::path root;
};

TEST_P(TornavelPaths, EveryPathLoadsWhateverItsLength) {
  const TornavelRow& row = GetParam();
  root = workDir;
  std::string image;
  if (row.workFolder) {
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
  if (row.workFolder && row.characters <= 143) {
    EXPECT_EQ(Form1->WorkDir, workDir.string() + "\\");
  }
  Form1->Close();  // writes the settings file into the working folder
  EXPECT_TRUE(std::filesystem::exists(workDir / "Telvo.cfg"));
}

INSTANTIATE_TEST_SUITE_P(Rows, TornavelPaths, ::testing::ValuesIn(kTornavelRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
