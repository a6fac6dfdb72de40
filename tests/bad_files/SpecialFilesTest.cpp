// A FIFO, or a link to a device, where a program expects one of its files: the file cannot
// be opened, at once, and nothing is written into it or over it.
#include <sys/stat.h>
#include <unistd.h>

#include "RunConfig.h"
#include "WindowFixture.h"

namespace {

namespace fs = std::filesystem;

// Tests that a FIFO, or a symbolic link to /dev/zero, put where the flashing window or the
// run-settings code expects a file is treated like a missing file. Each test runs once for each
// Special kind. MakeSpecial builds the file before the code under test reads it. StillSpecial then
// checks that a later save left it as the same kind of file, so a save that replaced it with a
// regular file fails the test. Name gives each instance its readable suffix.
enum class Special { kFifo, kLinkToDevice };

void MakeSpecial(const fs::path& path, Special kind) {
  // The folder may not exist yet, and mkfifo and create_symlink both need the parent folder to
  // exist.
  fs::create_directories(path.parent_path());
  if (kind == Special::kFifo) {
    // This ASSERT only ends MakeSpecial, so the test goes on and fails later at StillSpecial.
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
  } else {
    fs::create_symlink("/dev/zero", path);  // would read for ever
  }
}

bool StillSpecial(const fs::path& path, Special kind) {
  std::error_code error;
  // This uses the error_code overloads, so a path that is gone gives false instead of throwing.
  // is_symlink looks at the link itself and does not follow it.
  return kind == Special::kFifo ? fs::is_fifo(path, error) : fs::is_symlink(path, error);
}

std::string Name(const ::testing::TestParamInfo<Special>& info) {
  return info.param == Special::kFifo ? "Fifo" : "LinkToDevice";
}

class FlasherFiles : public WindowFixture, public ::testing::WithParamInterface<Special> {};

TEST_P(FlasherFiles, SettingsFileGivesTheDefaultPortAndIsNotWritten) {
  const fs::path settings = workDir / "Telvo.cfg";
  MakeSpecial(settings, GetParam());
  CreateWindow();
  // The default port shows that the unreadable settings file was skipped rather than read.
  EXPECT_EQ(Form1->ComPort1->Port().str(), "COM2");
  EXPECT_EQ(Form1->SaveSettings(), 1);
  // The save must leave the FIFO or the link in place.
  EXPECT_TRUE(StillSpecial(settings, GetParam()));
}

TEST_P(FlasherFiles, ImageCannotBeOpened) {
  const fs::path image = workDir / "image.bin";
  MakeSpecial(image, GetParam());
  CreateWindow();
  OpenThroughDialog(image.string());
  // Exactly one message box is expected, so a second report of the same failure also fails the
  // test.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Невозможно открыть файл");
  EXPECT_FALSE(Form1->Download->Enabled());
}

INSTANTIATE_TEST_SUITE_P(Kinds, FlasherFiles,
                         ::testing::Values(Special::kFifo, Special::kLinkToDevice), Name);

class DownloaderFiles : public ::testing::TestWithParam<Special> {
 protected:
  DownloaderFiles() {
    std::string pattern = (fs::temp_directory_path() / "badfiles.XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    // snprintf cuts the folder name to fit WorkDir and always ends it with a zero.
    std::snprintf(config.WorkDir, sizeof config.WorkDir, "%s", dir.c_str());
    config.Directory = config.WorkDir;
  }
  // remove_all deletes the symbolic link itself, never /dev/zero.
  ~DownloaderFiles() override { fs::remove_all(dir); }

  fs::path dir;
  CRunConfig config;
};

TEST_P(DownloaderFiles, RunSettingsGiveTheDefaultsAndAreNotReplaced) {
  const fs::path runConfig = dir / "RunConfig.ini";
  MakeSpecial(runConfig, GetParam());
  config.Load();
  EXPECT_EQ(config.FormatBeginAddress, "0x00E00000");
  EXPECT_EQ(config.Baudrate, 1);
  config.Save();
  // The port-state write, like Save, must leave the special file in place.
  config.WritePortState(3, 2);
  EXPECT_TRUE(StillSpecial(runConfig, GetParam()));
}

TEST_P(DownloaderFiles, ModelListAndKeepListAreLikeMissingOnes) {
  // Both list files are special, so the model list falls back to the single built-in model.
  MakeSpecial(dir / "Name" / "Project.ini", GetParam());
  MakeSpecial(dir / "Type0.txt", GetParam());
  config.LoadModelList();
  EXPECT_EQ(config.ModelCount, 1);
  EXPECT_STREQ(config.ModelName[0], "T40");
  EXPECT_FALSE(config.LoadNvList(0));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DownloaderFiles,
                         ::testing::Values(Special::kFifo, Special::kLinkToDevice), Name);

}  // namespace
