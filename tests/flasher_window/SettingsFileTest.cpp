// Telvo.cfg: which port a file gives at start, and what closing the window writes.
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "WindowFixture.h"
#include "win32/files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class SettingsFileTest : public WindowFixture {
 protected:
  // Telvo.cfg lies directly in the working folder.
  std::filesystem::path SettingsPath() const { return workDir / "Telvo.cfg"; }

  Bytes ReadSettings() const {
    std::ifstream in(SettingsPath(), std::ios::binary);
    // Reads the whole file as bytes; a file that is missing gives an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void WriteSettings(const Bytes& bytes) const {
    std::ofstream out(SettingsPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // A file as the program writes it for the given port name.
  Bytes SavedFileFor(const char* portName) {
    // Makes and deletes its own window, so Form1 is null again afterwards and a following
    // PortAfterStart reads this file into a fresh window.
    CreateWindow();
    Form1->ComPort1->SetPort(portName);
    // SaveSettings returns 0 on success and 1 on failure, as the read-only and full-disk tests
    // show.
    EXPECT_EQ(Form1->SaveSettings(), 0);
    delete Form1;
    Form1 = nullptr;
    return ReadSettings();
  }
  std::vector<std::string> FilesInWorkDir() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(workDir))
      names.push_back(entry.path().filename().string());
    return names;
  }
  std::string PortAfterStart() {
    CreateWindow();
    return Form1->ComPort1->Port().str();
  }
};

TEST_F(SettingsFileTest, WritesTagPortNumberAndTrailer) {
  const Bytes saved = SavedFileFor("COM7");
  // The layout is a 23-byte tag, the port byte at offset 23 and four trailer bytes at 24 to 27;
  // COM7 stores 7.
  ASSERT_EQ(saved.size(), 28u);
  EXPECT_EQ(std::string(saved.begin(), saved.begin() + 23), "[GravlikmendrostalkCfg]");
  EXPECT_EQ(saved[23], 7);
  EXPECT_EQ(PortAfterStart(), "COM7");
}

TEST_F(SettingsFileTest, MissingFileGivesCom2) {
  EXPECT_EQ(PortAfterStart(), "COM2");
}

TEST_F(SettingsFileTest, PortByteGivesThePort) {
  const Bytes saved = SavedFileFor("COM7");
  // Byte 0 gives COM2, as a missing file does; any other byte gives "COM" and its number, up to
  // 255.
  for (auto [byte, port] : {std::pair{0, "COM2"}, {12, "COM12"}, {255, "COM255"}}) {
    Bytes file = saved;
    file[23] = static_cast<std::uint8_t>(byte);
    WriteSettings(file);
    EXPECT_EQ(PortAfterStart(), port) << "port byte " << byte;
    // Deletes the window so the next round's CreateWindow reads the rewritten file.
    delete Form1;
    Form1 = nullptr;
  }
}

TEST_F(SettingsFileTest, FileThatIsNotOursGivesCom2) {
  const Bytes saved = SavedFileFor("COM7");
  Bytes wrongTrailer = saved;
  // Four files are refused: a trailer with one bit flipped, a tag with its second letter in
  // another case, a file one byte short, and an empty file. Each falls back to COM2.
  wrongTrailer[27] ^= 0x01;
  Bytes wrongTag = saved;
  wrongTag[1] = 'g';
  const Bytes cases[] = {wrongTrailer, wrongTag, Bytes(saved.begin(), saved.begin() + 27), {}};
  for (const Bytes& file : cases) {
    WriteSettings(file);
    EXPECT_EQ(PortAfterStart(), "COM2") << "file of " << file.size() << " bytes";
    delete Form1;
    Form1 = nullptr;
  }
}

TEST_F(SettingsFileTest, PortNumberIsTakenModulo256) {
  // The number is stored in one byte: 300 − 256 = 44, so COM300 comes back as COM44.
  EXPECT_EQ(SavedFileFor("COM300")[23], 44);
  EXPECT_EQ(PortAfterStart(), "COM44");
}

TEST_F(SettingsFileTest, NameWithoutDigitsIsSavedAsZero) {
  // Only digits right after "COM" count: "COM" and "COMx5" store 0, and "COM12abc" stores 12.
  EXPECT_EQ(SavedFileFor("COM")[23], 0);
  EXPECT_EQ(SavedFileFor("COMx5")[23], 0);
  EXPECT_EQ(SavedFileFor("COM12abc")[23], 12);
}

TEST_F(SettingsFileTest, ClosingTheWindowWritesTheFile) {
  CreateWindow();
  Form1->ComPort1->SetPort("COM5");
  // Close alone must save, with no direct SaveSettings call.
  Form1->Close();
  EXPECT_EQ(ReadSettings().at(23), 5);
}

TEST_F(SettingsFileTest, ReadOnlyFileIsLeftAsItWas) {
  const Bytes saved = SavedFileFor("COM7");
  // With the file read-only the save fails, the old bytes stay, and no other file is left beside
  // it.
  ASSERT_EQ(chmod(SettingsPath().c_str(), 0444), 0);
  CreateWindow();
  Form1->ComPort1->SetPort("COM9");
  EXPECT_EQ(Form1->SaveSettings(), 1);
  EXPECT_EQ(ReadSettings(), saved);
  EXPECT_EQ(FilesInWorkDir(), std::vector<std::string>{"Telvo.cfg"});
}

TEST_F(SettingsFileTest, ASettingsFileThatIsALinkIsWrittenThrough) {
  SavedFileFor("COM7");
  std::filesystem::create_directory(workDir / "kept");
  std::filesystem::rename(SettingsPath(), workDir / "kept" / "Telvo.cfg");
  // The relative target is resolved from the link's own folder, workDir. The save must write to
  // the target and keep the link a link.
  std::filesystem::create_symlink("kept/Telvo.cfg", SettingsPath());
  EXPECT_EQ(SavedFileFor("COM9").at(23), 9);
  EXPECT_TRUE(std::filesystem::is_symlink(SettingsPath()));
  EXPECT_EQ(FilesInWorkDir().size(), 2u);  // the link and the folder
}

// A full disk at the write of the new content (tag, port byte and trailer go out together): the
// next start still finds its port.
TEST_F(SettingsFileTest, AFailedSaveLeavesTheOldFileWhole) {
  const Bytes saved = SavedFileFor("COM7");
  CreateWindow();
  Form1->ComPort1->SetPort("COM9");
  // The first file write fails and passing 0 turns the failure off. The new content goes out in
  // that one write, so the old file must stay whole.
  win32::testing::FailNthFileWrite(1);
  EXPECT_EQ(Form1->SaveSettings(), 1);
  win32::testing::FailNthFileWrite(0);
  EXPECT_EQ(ReadSettings(), saved);
  EXPECT_EQ(FilesInWorkDir(), std::vector<std::string>{"Telvo.cfg"});
  // A second save must then succeed, so the failed one left nothing behind that blocks it.
  EXPECT_EQ(Form1->SaveSettings(), 0);
  EXPECT_EQ(ReadSettings().at(23), 9);
  EXPECT_EQ(FilesInWorkDir(), std::vector<std::string>{"Telvo.cfg"});
}

// The new file goes beside the file the link names, so that its rename never crosses file
// systems.
TEST_F(SettingsFileTest, ASettingsFileLinkedIntoAnotherFileSystemIsSaved) {
  SavedFileFor("COM7");
  char pattern[] = "/dev/shm/tornaveltest.XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path other = pattern;
  struct stat otherInfo {};
  struct stat workInfo {};
  ASSERT_EQ(::stat(other.c_str(), &otherInfo), 0);
  ASSERT_EQ(::stat(workDir.c_str(), &workInfo), 0);
  // On the same device the rename could not cross file systems, so this case cannot be shown and
  // the test is skipped.
  if (otherInfo.st_dev == workInfo.st_dev) {
    std::filesystem::remove_all(other);
    GTEST_SKIP() << "/dev/shm is on the same file system as the working folder";
  }
  std::filesystem::copy_file(SettingsPath(), other / "Telvo.cfg");
  std::filesystem::remove(SettingsPath());
  std::filesystem::create_symlink(other / "Telvo.cfg", SettingsPath());
  EXPECT_EQ(SavedFileFor("COM9").at(23), 9);
  EXPECT_TRUE(std::filesystem::is_symlink(SettingsPath()));
  std::vector<std::string> there;
  for (const auto& entry : std::filesystem::directory_iterator(other))
    there.push_back(entry.path().filename().string());
  // Only Telvo.cfg is left in the other folder, so the new file replaced the target there with no
  // temporary file left over.
  EXPECT_EQ(there, std::vector<std::string>{"Telvo.cfg"});
  EXPECT_EQ(FilesInWorkDir(), std::vector<std::string>{"Telvo.cfg"});
  std::filesystem::remove_all(other);
}

}  // namespace
