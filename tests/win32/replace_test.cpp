// What a whole-file replace keeps of the file it replaces, whoever writes it and wherever the
// file lies, and what reaches the disk before the new name does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ObservedCalls.h"
#include "ReplaceTestSupport.h"
#include "TempFolder.h"
#include "win32/files.h"
#include "win32/profile.h"

namespace {

// The settings file in a folder of its own; the writer names it through a link from another
// file system where the case asks for one.
class SharedFile {
 public:
  explicit SharedFile(bool onOtherFileSystem) {
    ::chmod(folder_.File("").c_str(), 0755);  // other users may pass
    if (onOtherFileSystem) {
      char pattern[] = "/dev/shm/win32test.XXXXXX";
      if (::mkdtemp(pattern) == nullptr) return;
      other_ = pattern;
      ::chmod(other_.c_str(), 0755);
      settings_ = other_ + "/settings";
    } else {
      settings_ = folder_.File("settings");
    }
    ::mkdir(settings_.c_str(), 0755);
    file_ = settings_ + "/RunConfig.ini";
    std::ofstream(file_, std::ios::binary) << kOldContent;
    if (onOtherFileSystem) ::symlink(file_.c_str(), folder_.File("RunConfig.ini").c_str());
  }
  ~SharedFile() {
    std::error_code ignored;
    if (!other_.empty()) std::filesystem::remove_all(other_, ignored);
  }
  bool OnOtherFileSystem() const {
    return !other_.empty() && StatOf(other_).st_dev != StatOf(folder_.File("")).st_dev;
  }
  // The name the writer is given.
  std::string Name() const { return other_.empty() ? file_ : folder_.File("RunConfig.ini"); }
  const std::string& File() const { return file_; }
  const std::string& Folder() const { return settings_; }
  std::string Content() const { return ContentOf(file_); }
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(settings_))
      names.push_back(entry.path().filename().string());
    return names;
  }

 private:
  TempFolder folder_;
  std::string other_;  // a folder on /dev/shm
  std::string settings_;
  std::string file_;
};

struct OwnerCase {
  const char* name;
  uid_t fileOwner;  // the group has the same number
  mode_t fileMode;
  mode_t folderMode;
  uid_t writer;
  bool onOtherFileSystem;  // named through a link from the test's folder
  unsigned failingWrite;   // the disk is full at this write; 0: never
  bool written;
  bool inPlace;  // the file itself took the content, not a new file
};

void PrintTo(const OwnerCase& c, std::ostream* out) {
  *out << c.name;
}

class ReplaceKeeps : public ::testing::TestWithParam<OwnerCase> {};

// Before and after the write, and at the new file's first byte, the file has its owner, its
// group and its mode.
TEST_P(ReplaceKeeps, OwnerGroupAndModeAtEveryMoment) {
  if (::geteuid() != kRoot) GTEST_SKIP() << "needs root to give files other owners";
  const OwnerCase& c = GetParam();
  const SharedFile shared(c.onOtherFileSystem);
  if (c.onOtherFileSystem && !shared.OnOtherFileSystem())
    GTEST_SKIP() << "/dev/shm is on the same file system as the temporary folder";
  ASSERT_EQ(::chown(shared.File().c_str(), c.fileOwner, c.fileOwner), 0);
  ASSERT_EQ(::chmod(shared.File().c_str(), c.fileMode), 0);
  ASSERT_EQ(::chmod(shared.Folder().c_str(), c.folderMode), 0);
  const struct stat before = StatOf(shared.File());

  const std::string report = RunAs(c.writer, [&] {
    const CallRecording recording;
    win32::testing::FailNthFileWrite(c.failingWrite);
    const bool written = win32::ReplaceFileContent(shared.Name(), kNewContent);
    win32::testing::FailNthFileWrite(0);
    std::string firstByte;
    for (const ObservedCall& call : recording.Calls())
      if (call.kind == ObservedCall::Kind::kWrite) {
        if (OwnerAndMode(call.file) != OwnerAndMode(before))
          firstByte = "; at the first byte " + OwnerAndMode(call.file);
        break;
      }
    return (written ? "written" : "refused") + firstByte;
  });

  EXPECT_EQ(report, c.written ? "written" : "refused");
  const struct stat after = StatOf(shared.File());
  EXPECT_EQ(OwnerAndMode(after), OwnerAndMode(before));
  EXPECT_EQ(shared.Content(), c.written ? kNewContent : kOldContent);
  if (c.written) {
    EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
  }
  EXPECT_EQ(shared.FolderNames(), std::vector<std::string>{"RunConfig.ini"});
  if (c.onOtherFileSystem) {
    EXPECT_TRUE(std::filesystem::is_symlink(shared.Name()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceKeeps,
    ::testing::Values(
        OwnerCase{"RootWritesAnotherUsersFile", kOtherUser, 0640, 0755, kRoot, false, 0, true,
                  false},
        OwnerCase{"RootWritesAPrivateFile", kRoot, 0600, 0755, kRoot, false, 0, true, false},
        OwnerCase{"AUserWritesItsOwnFile", kNobody, 0644, 0777, kNobody, false, 0, true, false},
        // The new file would be the writer's: the file itself takes the content.
        OwnerCase{"AUserWritesRootsFileThatItMayWrite", kRoot, 0666, 0777, kNobody, false, 0, true,
                  true},
        OwnerCase{"AUserWritesInAFolderItMayNotWrite", kRoot, 0666, 0755, kNobody, false, 0, true,
                  true},
        OwnerCase{"AFullDiskWhileWritingInPlace", kRoot, 0666, 0755, kNobody, false, 1, false,
                  true},
        // The folder would let it rename a file of its own over root's.
        OwnerCase{"AUserMayNotWriteRootsFile", kRoot, 0644, 0777, kNobody, false, 0, false, false},
        OwnerCase{"ALinkIntoAnotherFileSystem", kOtherUser, 0640, 0755, kRoot, true, 0, true,
                  false}),
    [](const ::testing::TestParamInfo<OwnerCase>& info) { return info.param.name; });

struct FlushCase {
  const char* name;
  uid_t writer;
  uid_t fileOwner;  // and the folder's
  mode_t folderMode;
  std::function<bool(const std::string& file)> write;
  const char* calls;
};

void PrintTo(const FlushCase& c, std::ostream* out) {
  *out << c.name;
}

// The calls of a write as the kernel saw them, named by the file or folder they act on; a run
// of writes to the file counts once.
std::string CallsOfTheWrite(const std::vector<ObservedCall>& calls, const std::string& file) {
  const struct stat written = StatOf(file);
  const struct stat folder = StatOf(std::filesystem::path(file).parent_path());
  const auto is = [](const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  };
  std::vector<std::string> names;
  for (const ObservedCall& call : calls) {
    std::string name = "other";
    switch (call.kind) {
      case ObservedCall::Kind::kWrite:
        if (is(call.file, written)) name = "write";
        break;
      case ObservedCall::Kind::kFlush:
        if (is(call.file, written)) name = "flush file";
        if (is(call.file, folder)) name = "flush folder";
        break;
      case ObservedCall::Kind::kFlushFileSystem:
        if (call.file.st_dev == folder.st_dev) name = "flush file system";
        break;
      case ObservedCall::Kind::kRename:
        if (is(call.file, folder) && call.newName == std::filesystem::path(file).filename())
          name = "rename over file";
        break;
    }
    if (names.empty() || name != "write" || names.back() != "write") names.push_back(name);
  }
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

class ReplaceFlushes : public ::testing::TestWithParam<FlushCase> {};

// A power cut at any moment leaves the old file or the new one whole: the content is on the
// disk before the new name, and the name before the write reports success; once per write.
TEST_P(ReplaceFlushes, BeforeTheRenameAndTheFolderAfterIt) {
  const FlushCase& c = GetParam();
  if (::geteuid() != kRoot) GTEST_SKIP() << "needs root to become a user";
  const SharedFile shared(false);
  ASSERT_EQ(::chmod(shared.File().c_str(), 0666), 0);
  ASSERT_EQ(::chown(shared.File().c_str(), c.fileOwner, c.fileOwner), 0);
  ASSERT_EQ(::chown(shared.Folder().c_str(), c.fileOwner, c.fileOwner), 0);
  ASSERT_EQ(::chmod(shared.Folder().c_str(), c.folderMode), 0);
  const std::string calls = RunAs(c.writer, [&] {
    std::vector<ObservedCall> seen;
    {
      const CallRecording recording;
      if (!c.write(shared.Name())) return std::string("refused");
      seen = recording.Calls();
    }
    return CallsOfTheWrite(seen, shared.File());
  });
  EXPECT_EQ(calls, c.calls);
}

bool ReplaceWith(const std::string& file) {
  return win32::ReplaceFileContent(file, kNewContent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceFlushes,
    ::testing::Values(
        FlushCase{"ANewFile", kRoot, kRoot, 0755, ReplaceWith,
                  "write, flush file, rename over file, flush folder"},
        FlushCase{"InPlace", kNobody, kRoot, 0755, ReplaceWith, "write, flush file"},
        // The writer may not open the folder to flush it: its file system goes to the disk.
        FlushCase{"AFolderTheWriterMayNotRead", kNobody, kNobody, 0333, ReplaceWith,
                  "write, flush file, rename over file, flush file system"},
        FlushCase{"AProfileWrite", kRoot, kRoot, 0755,
                  [](const std::string& file) {
                    return WritePrivateProfileStringA("RUN", "PORT", "7", file.c_str()) != FALSE;
                  },
                  "write, flush file, rename over file, flush folder"},
        // The same bytes again: nothing to replace and nothing to flush.
        FlushCase{"AProfileWriteThatChangesNothing", kRoot, kRoot, 0755,
                  [](const std::string& file) {
                    return WritePrivateProfileStringA("RUN", "PORT", "1", file.c_str()) != FALSE;
                  },
                  ""}),
    [](const ::testing::TestParamInfo<FlushCase>& info) { return info.param.name; });

// The new content has its name, but a power cut could take it back: the write says it failed.
TEST(ReplaceFlushes, AFolderFlushThatFailsFailsTheWrite) {
  const SharedFile shared(false);
  FailFolderFlushes(true);
  const bool written = win32::ReplaceFileContent(shared.Name(), kNewContent);
  const DWORD error = GetLastError();
  FailFolderFlushes(false);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, ERROR_WRITE_FAULT);
  EXPECT_EQ(shared.Content(), kNewContent);
  EXPECT_EQ(shared.FolderNames(), std::vector<std::string>{"RunConfig.ini"});
}

}  // namespace
