// Which links a whole-file replace follows: in a folder that everyone may write and that keeps
// each user's entries to that user (mode 1777), a link that another user planted there must not
// lead a write to the file it names, whoever writes and whether or not the system itself
// refuses to follow such links.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "ReplaceTestSupport.h"
#include "TempFolder.h"
#include "win32/files.h"
#include "win32/profile.h"

namespace {

constexpr char kKernelRule[] = "/proc/sys/fs/protected_symlinks";

// The system's own rule for such links switched on while it lives, where this process may set
// it, and set back as it was. Test processes that run side by side take turns, so that none
// sets back a value that another one set.
class KernelLinkRule {
 public:
  KernelLinkRule() {
    const std::string lock =
        (std::filesystem::temp_directory_path() / "win32test-protected-symlinks.lock").string();
    lock_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) return;
    before_ = Current();
    std::ofstream rule(kKernelRule);
    on_ = rule && (rule << "1").flush() && Current() == "1";
  }
  ~KernelLinkRule() {
    if (on_) std::ofstream(kKernelRule) << before_;
    if (lock_ >= 0) ::close(lock_);
  }
  KernelLinkRule(const KernelLinkRule&) = delete;
  KernelLinkRule& operator=(const KernelLinkRule&) = delete;
  bool On() const { return on_; }

 private:
  static std::string Current() {
    std::string value;
    std::ifstream(kKernelRule) >> value;
    return value;
  }
  int lock_ = -1;
  std::string before_;
  bool on_ = false;
};

struct Link {
  const char* name;  // in the test's folder
  const char* to;    // from the link's folder, or from the test's folder where absolute
  uid_t owner;
  bool absolute = false;
};

struct LinkCase {
  const char* name;
  mode_t sharedMode;  // the folder "shared"
  uid_t sharedOwner;
  std::vector<Link> links;  // made in this order
  uid_t writer;             // owns the file "private/Telvo.cfg" the links lead to
  const char* written;      // the name the writer is given
  bool followed;
};

void PrintTo(const LinkCase& c, std::ostream* out) {
  *out << c.name;
}

enum class SystemRule { kAsItIs, kOn };

class ReplaceFollowsLinks : public ::testing::TestWithParam<std::tuple<LinkCase, SystemRule>> {};

TEST_P(ReplaceFollowsLinks, OnlyWhereTheSharedFolderRuleAllows) {
  if (::geteuid() != kRoot) GTEST_SKIP() << "needs root to make files of other users";
  const auto& [c, systemRule] = GetParam();
  std::optional<KernelLinkRule> rule;
  if (systemRule == SystemRule::kOn) {
    rule.emplace();
    if (!rule->On()) GTEST_SKIP() << kKernelRule << " cannot be set here";
  }
  TempFolder folder;
  ASSERT_EQ(::chmod(folder.File("").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(folder.File("private").c_str(), 0755), 0);
  const std::string target = folder.File("private/Telvo.cfg");
  std::ofstream(target, std::ios::binary) << kOldContent;
  ASSERT_EQ(::chown(target.c_str(), c.writer, c.writer), 0);
  ASSERT_EQ(::chown(folder.File("private").c_str(), c.writer, c.writer), 0);
  ASSERT_EQ(::mkdir(folder.File("shared").c_str(), 0755), 0);
  ASSERT_EQ(::chown(folder.File("shared").c_str(), c.sharedOwner, c.sharedOwner), 0);
  ASSERT_EQ(::chmod(folder.File("shared").c_str(), c.sharedMode), 0);
  for (const Link& link : c.links) {
    const std::string name = folder.File(link.name);
    const std::string to = link.absolute ? folder.File(link.to) : link.to;
    ASSERT_EQ(::symlink(to.c_str(), name.c_str()), 0) << link.name;
    ASSERT_EQ(::lchown(name.c_str(), link.owner, link.owner), 0) << link.name;
  }

  const std::string report = RunAs(c.writer, [&] {
    if (win32::ReplaceFileContent(folder.File(c.written), kNewContent)) return "written";
    return GetLastError() == ERROR_ACCESS_DENIED ? "refused" : "failed otherwise";
  });

  EXPECT_EQ(report, c.followed ? "written" : "refused");
  EXPECT_EQ(ContentOf(target), c.followed ? kNewContent : kOldContent);
  for (const Link& link : c.links)
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File(link.name))) << link.name;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.File("private")))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Telvo.cfg"});
}

const LinkCase kLinkCases[] = {
    {"AnotherUsersLinkInAStickyFolder",
     01777,
     kRoot,
     {{"shared/Telvo.cfg", "../private/Telvo.cfg", kNobody}},
     kRoot,
     "shared/Telvo.cfg",
     false},
    {"AnotherUsersAbsoluteLink",
     01777,
     kRoot,
     {{"shared/Telvo.cfg", "private/Telvo.cfg", kNobody, true}},
     kRoot,
     "shared/Telvo.cfg",
     false},
    {"TheWritersOwnLink",
     01777,
     kRoot,
     {{"shared/Telvo.cfg", "../private/Telvo.cfg", kRoot}},
     kRoot,
     "shared/Telvo.cfg",
     true},
    {"AUsersOwnLinkToItsOwnFile",
     01777,
     kRoot,
     {{"shared/Telvo.cfg", "../private/Telvo.cfg", kNobody}},
     kNobody,
     "shared/Telvo.cfg",
     true},
    {"TheFolderOwnersLink",
     01777,
     kNobody,
     {{"shared/Telvo.cfg", "../private/Telvo.cfg", kNobody}},
     kRoot,
     "shared/Telvo.cfg",
     true},
    {"ALinkInAFolderThatIsNotSticky",
     0777,
     kRoot,
     {{"shared/Telvo.cfg", "../private/Telvo.cfg", kNobody}},
     kRoot,
     "shared/Telvo.cfg",
     true},
    // Sticky, but only its group may write there: the folder shares nothing with everyone.
    {"AStickyFolderThatOthersMayNotWrite",
     01775,
     kRoot,
     {{"shared/Telvo.cfg", "../private/Telvo.cfg", kNobody}},
     kRoot,
     "shared/Telvo.cfg",
     true},
    // Every link of a chain counts, not only the first.
    {"AChainThroughAnotherUsersLink",
     01777,
     kRoot,
     {{"shared/planted", "../private/Telvo.cfg", kNobody}, {"Telvo.cfg", "shared/planted", kRoot}},
     kRoot,
     "Telvo.cfg",
     false},
    // So does a link in place of a folder on the way.
    {"AnotherUsersLinkToAFolder",
     01777,
     kRoot,
     {{"shared/work", "../private", kNobody}},
     kRoot,
     "shared/work/Telvo.cfg",
     false},
};

std::string CaseName(const ::testing::TestParamInfo<std::tuple<LinkCase, SystemRule>>& info) {
  return std::string(std::get<0>(info.param).name) +
         (std::get<1>(info.param) == SystemRule::kOn ? "_SystemRuleOn" : "_SystemRuleAsItIs");
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceFollowsLinks,
                         ::testing::Combine(::testing::ValuesIn(kLinkCases),
                                            ::testing::Values(SystemRule::kAsItIs,
                                                              SystemRule::kOn)),
                         CaseName);

// The profile functions write through the same replace: a planted link fails their write too.
TEST(ReplaceFollowsLinks, AProfileWriteThroughAPlantedLinkFails) {
  if (::geteuid() != kRoot) GTEST_SKIP() << "needs root to make files of other users";
  TempFolder folder;
  folder.Write("RunConfig.ini", kOldContent);
  ASSERT_EQ(::mkdir(folder.File("shared").c_str(), 01777), 0);
  ASSERT_EQ(::chmod(folder.File("shared").c_str(), 01777), 0);
  const std::string link = folder.File("shared/RunConfig.ini");
  ASSERT_EQ(::symlink(folder.File("RunConfig.ini").c_str(), link.c_str()), 0);
  ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
  EXPECT_FALSE(WritePrivateProfileStringA("RUN", "PORT", "2", link.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(folder.Read("RunConfig.ini"), kOldContent);
}

}  // namespace
