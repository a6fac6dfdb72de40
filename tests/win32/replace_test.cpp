// What a whole-file replace keeps of the file it replaces, whoever writes it and wherever the
// file lies, and what reaches the disk before the new name does.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "TempFolder.h"
#include "win32/files.h"
#include "win32/profile.h"

namespace {

constexpr uid_t kRoot = 0;
constexpr uid_t kNobody = 65534;
constexpr uid_t kOtherUser = 1234;  // an account that is neither the writer nor root

const std::string kOldContent = "[RUN]\r\nPORT=1\r\n";
const std::string kNewContent = "[RUN]\r\nPORT=2\r\nPortState3=1\r\n";

// Runs what as the writer: in this process for root, else in a child that has become that
// user; gives back the text that what returned.
std::string RunAs(uid_t writer, const std::function<std::string()>& what) {
  if (writer == kRoot) return what();
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    std::string report = "could not become the writer";
    if (::setgroups(0, nullptr) == 0 && ::setresgid(writer, writer, writer) == 0 &&
        ::setresuid(writer, writer, writer) == 0)
      report = what();
    const ssize_t written = ::write(pipeFds[1], report.data(), report.size());
    ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  ::close(pipeFds[1]);
  std::string report;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return report;
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

std::string OwnerAndMode(const struct stat& info) {
  char text[64];
  std::snprintf(text, sizeof text, "%04o %u:%u", info.st_mode & 07777, info.st_uid, info.st_gid);
  return text;
}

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
  std::string Content() const {
    std::ifstream in(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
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
    std::string firstByte;
    win32::testing::WatchReplaceSteps([&](win32::testing::ReplaceStep step, int fd) {
      struct stat now {};
      if (step == win32::testing::ReplaceStep::kOpened && ::fstat(fd, &now) == 0 &&
          OwnerAndMode(now) != OwnerAndMode(before))
        firstByte = "; at the first byte " + OwnerAndMode(now);
    });
    win32::testing::FailNthFileWrite(c.failingWrite);
    const bool written = win32::ReplaceFileContent(shared.Name(), kNewContent);
    win32::testing::FailNthFileWrite(0);
    win32::testing::WatchReplaceSteps({});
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
  mode_t folderMode;
  std::function<bool(const std::string& file)> write;
  const char* steps;
};

void PrintTo(const FlushCase& c, std::ostream* out) {
  *out << c.name;
}

const char* StepName(win32::testing::ReplaceStep step) {
  switch (step) {
    case win32::testing::ReplaceStep::kOpened:
      return "opened";
    case win32::testing::ReplaceStep::kFlushed:
      return "flushed";
    case win32::testing::ReplaceStep::kRenamed:
      return "renamed";
    case win32::testing::ReplaceStep::kFolderFlushed:
      return "folder flushed";
  }
  return "?";
}

class ReplaceFlushes : public ::testing::TestWithParam<FlushCase> {};

// A power cut at any moment leaves the old file or the new one whole: the content is on the
// disk before the new name, and the name before the write reports success; once per write.
TEST_P(ReplaceFlushes, BeforeTheRenameAndTheFolderAfterIt) {
  const FlushCase& c = GetParam();
  if (c.writer != kRoot && ::geteuid() != kRoot) GTEST_SKIP() << "needs root to become a user";
  const SharedFile shared(false);
  ASSERT_EQ(::chmod(shared.File().c_str(), 0666), 0);
  ASSERT_EQ(::chmod(shared.Folder().c_str(), c.folderMode), 0);
  const std::string steps = RunAs(c.writer, [&] {
    std::string seen;
    win32::testing::WatchReplaceSteps([&](win32::testing::ReplaceStep step, int) {
      seen += std::string(seen.empty() ? "" : ", ") + StepName(step);
    });
    const bool written = c.write(shared.Name());
    win32::testing::WatchReplaceSteps({});
    return written ? seen : "refused";
  });
  EXPECT_EQ(steps, c.steps);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceFlushes,
    ::testing::Values(FlushCase{"ANewFile", kRoot, 0755,
                                [](const std::string& file) {
                                  return win32::ReplaceFileContent(file, kNewContent);
                                },
                                "opened, flushed, renamed, folder flushed"},
                      FlushCase{"InPlace", kNobody, 0755,
                                [](const std::string& file) {
                                  return win32::ReplaceFileContent(file, kNewContent);
                                },
                                "opened, flushed"},
                      FlushCase{"AProfileWrite", kRoot, 0755,
                                [](const std::string& file) {
                                  return WritePrivateProfileStringA("RUN", "PORT", "7",
                                                                    file.c_str()) != FALSE;
                                },
                                "opened, flushed, renamed, folder flushed"},
                      // The same bytes again: nothing to replace and nothing to flush.
                      FlushCase{"AProfileWriteThatChangesNothing", kRoot, 0755,
                                [](const std::string& file) {
                                  return WritePrivateProfileStringA("RUN", "PORT", "1",
                                                                    file.c_str()) != FALSE;
                                },
                                ""}),
    [](const ::testing::TestParamInfo<FlushCase>& info) { return info.param.name; });

}  // namespace
