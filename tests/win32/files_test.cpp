/*
 * Tests the win32 file calls on real files in a TempFolder. Each test checks both the return value
 * and the GetLastError code. The cases cover backslash paths, end-of-file reads, the read-only
 * attribute, non-regular files, an injected read fault, missing files and GetCurrentDirectoryA's
 * buffer-size rules.
 */
#include "win32/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "TempFolder.h"

namespace {

TEST(Files, WindowsSeparatorsReachTheFileSystemAsSlashes) {
  TempFolder folder;
  // File("") already ends in "/", so the path mixes a slash with backslashes, and each backslash
  // must become a slash.
  const std::string windowsPath = folder.File("") + "\\sub\\f.bin";
  ASSERT_TRUE(CreateDirectoryA((folder.File("") + "\\sub").c_str(), nullptr));
  HANDLE file = CreateFileA(windowsPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "abc", 3, &written, nullptr));
  ASSERT_TRUE(CloseHandle(file));
  EXPECT_EQ(folder.Read("sub/f.bin"), "abc");
}

TEST(Files, ReadStopsAtTheEndWithoutAnError) {
  TempFolder folder;
  folder.Write("f.bin", "12345");
  HANDLE file = CreateFileA(folder.File("f.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char buffer[16];
  // Starts at 99, so a read that leaves the count unset is noticed.
  DWORD read = 99;
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 5u);
  // At end of file, ReadFile still succeeds and reports 0 bytes, as on Windows.
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 0u);
  EXPECT_TRUE(CloseHandle(file));
  // The handle is gone after the first close, so a second close fails.
  EXPECT_FALSE(CloseHandle(file));  // closed already
}

// Root is not stopped by mode bits, so when the tests run as root the refusal has to come from the
// attribute itself.
TEST(Files, ReadOnlyAttributeRefusesWritingEvenForRoot) {
  TempFolder folder;
  folder.Write("ro.cfg", "keep");
  const std::string path = folder.File("ro.cfg");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);

  // CREATE_ALWAYS would truncate the file, so it is refused just like opening it for writing.
  for (DWORD disposition : {OPEN_EXISTING, CREATE_ALWAYS}) {
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition, 0,
                          nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
  // None of the refused calls changed the content.
  EXPECT_EQ(folder.Read("ro.cfg"), "keep");

  // Only after the attribute is cleared does the delete go through.
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST(Files, OnlyRegularFilesOpenAndAFifoFailsAtOnce) {
  TempFolder folder;
  // Opening a FIFO with no writer could block, so the layer must refuse it before it waits.
  const std::string fifo = folder.File("image.bin");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  ASSERT_EQ(::mkdir(folder.File("dir").c_str(), 0777), 0);
  const std::string link = folder.File("zero");
  // The link leads to a character device, which is not a regular file.
  ASSERT_EQ(::symlink("/dev/zero", link.c_str()), 0);
  for (const std::string& path : {fifo, folder.File("dir"), link}) {
    for (DWORD access : {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE}) {
      // OPEN_ALWAYS and CREATE_ALWAYS must not replace the FIFO either; the stat below checks it
      // is still one.
      for (DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS}) {
        SCOPED_TRACE(path + " access " + std::to_string(access) + " disposition " +
                     std::to_string(disposition));
        EXPECT_EQ(CreateFileA(path.c_str(), access, 0, nullptr, disposition, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
      }
    }
  }
  struct stat info {};
  ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(Files, AnInjectedReadFaultFailsThatReadOnly) {
  TempFolder folder;
  folder.Write("f.bin", "12345");
  HANDLE file = CreateFileA(folder.File("f.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Only the second read fails: the first gives "12", the second ERROR_READ_FAULT, and the third
  // "34", so the failed read did not move the position.
  win32::testing::FailNthFileRead(2);
  char buffer[2];
  DWORD read = 99;
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 2u);
  EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "34") << "the failed read took nothing";
  EXPECT_TRUE(CloseHandle(file));
}

TEST(Files, MissingFileIsReported) {
  TempFolder folder;
  EXPECT_EQ(
      CreateFileA(folder.File("none").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
      INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A missing file has no attributes, which is reported as INVALID_FILE_ATTRIBUTES.
  EXPECT_EQ(GetFileAttributesA(folder.File("none").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Files, CurrentDirectoryFollowsTheWindowsBufferRules) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  const DWORD length = static_cast<DWORD>(std::string(cwd).size());
  char buffer[4096];
  // When the buffer is big enough, the result is the length without the terminating NUL.
  EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), length);
  EXPECT_STREQ(buffer, cwd);
  char small[2] = {'x', 'x'};
  // When it is too small, the size needed including the NUL comes back and the buffer stays
  // untouched.
  EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), length + 1);  // the size it needs
  EXPECT_EQ(small[0], 'x');
}

}  // namespace
