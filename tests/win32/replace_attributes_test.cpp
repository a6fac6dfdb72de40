// What a whole-file replace keeps besides owner and mode: the access list and the other extended
// attributes, every other name of the file (hard links), and a file that is mounted in its
// place, as containers bind their settings files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "ObservedCalls.h"
#include "ReplaceTestSupport.h"
#include "TempFolder.h"
#include "win32/files.h"

namespace {

// An access list as the kernel keeps it in the attribute system.posix_acl_access (or _default):
// a version word, then entries of a tag, permissions and an id, in the kernel's order.
struct AccessEntry {
  std::uint16_t tag;
  std::uint16_t permissions;
  std::uint32_t id;
};
constexpr std::uint16_t kOwnerEntry = 0x01, kUserEntry = 0x02, kGroupEntry = 0x04,
                        kMaskEntry = 0x10, kOtherEntry = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

std::string AccessList(std::initializer_list<AccessEntry> entries) {
  std::string list;
  const auto add = [&list](auto value) {
    list.append(reinterpret_cast<const char*>(&value), sizeof value);
  };
  add(std::uint32_t{2});
  for (const AccessEntry& entry : entries) {
    add(entry.tag);
    add(entry.permissions);
    add(entry.id);
  }
  return list;
}

// Owner rw, nobody rw, group r: the mode's group bits show the mask (rw), not the group.
const std::string kNobodyMayWrite = AccessList({{kOwnerEntry, 6, kNoId},
                                                {kUserEntry, 6, kNobody},
                                                {kGroupEntry, 4, kNoId},
                                                {kMaskEntry, 6, kNoId},
                                                {kOtherEntry, 0, kNoId}});

// Gives a file or folder an attribute; the reason to skip where its file system keeps none.
std::string Give(const std::string& path, const char* name, const std::string& value) {
  if (::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0) return "";
  return std::string("the temporary folder's file system refuses ") + name + ": " +
         std::strerror(errno);
}

struct AttributeCase {
  const char* name;
  uid_t writer;  // owns the folder; the file is the writer's too unless it is root
  // Gives the file (and its folder) what the case is about; the reason to skip, or "".
  std::function<std::string(const std::string& file, const std::string& folder)> give;
};

void PrintTo(const AttributeCase& c, std::ostream* out) {
  *out << c.name;
}

class ReplaceKeepsAttributes : public ::testing::TestWithParam<AttributeCase> {};

// Before the new content's first byte and after the write, the file has the attributes, the
// owner and the mode it had.
TEST_P(ReplaceKeepsAttributes, AtTheFirstByteAndAfter) {
  if (::geteuid() != kRoot) GTEST_SKIP() << "needs root to give files other owners";
  const AttributeCase& c = GetParam();
  TempFolder top;
  ASSERT_EQ(::chmod(top.File("").c_str(), 0755), 0);
  const std::string folder = top.File("settings");
  const std::string file = folder + "/RunConfig.ini";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  std::ofstream(file, std::ios::binary) << kOldContent;
  const uid_t owner = c.writer == kRoot ? kOtherUser : c.writer;
  ASSERT_EQ(::chown(file.c_str(), owner, owner), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_EQ(::chown(folder.c_str(), c.writer, c.writer), 0);
  if (const std::string skip = c.give(file, folder); !skip.empty()) GTEST_SKIP() << skip;
  const std::string attributes = AttributesOf(file);
  const std::string ownerAndMode = OwnerAndMode(StatOf(file));

  const std::string report = RunAs(c.writer, [&] {
    const CallRecording recording;
    if (!win32::ReplaceFileContent(file, kNewContent)) return std::string("refused");
    for (const ObservedCall& call : recording.Calls())
      if (call.kind == ObservedCall::Kind::kWrite)
        return call.attributes == attributes && OwnerAndMode(call.file) == ownerAndMode
                   ? std::string("written")
                   : "at the first byte " + OwnerAndMode(call.file) + " " + call.attributes;
    return std::string("nothing written");
  });

  EXPECT_EQ(report, "written");
  EXPECT_EQ(ContentOf(file), kNewContent);
  EXPECT_EQ(AttributesOf(file), attributes);
  EXPECT_EQ(OwnerAndMode(StatOf(file)), ownerAndMode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceKeepsAttributes,
    ::testing::Values(
        AttributeCase{"AnAccessList", kRoot,
                      [](const std::string& file, const std::string&) {
                        return Give(file, "system.posix_acl_access", kNobodyMayWrite);
                      }},
        AttributeCase{"AUserAttribute", kRoot,
                      [](const std::string& file, const std::string&) {
                        return Give(file, "user.bench.line", "3");
                      }},
        AttributeCase{"TheOwnerKeepsBoth", kNobody,
                      [](const std::string& file, const std::string&) {
                        const std::string skip =
                            Give(file, "system.posix_acl_access", kNobodyMayWrite);
                        return skip.empty() ? Give(file, "user.bench.line", "3") : skip;
                      }},
        // A new file would take the folder's default list, which the old file does not have.
        AttributeCase{"NoListFromTheFolder", kRoot,
                      [](const std::string&, const std::string& folder) {
                        return Give(folder, "system.posix_acl_default", kNobodyMayWrite);
                      }}),
    [](const ::testing::TestParamInfo<AttributeCase>& info) { return info.param.name; });

struct OtherNameCase {
  const char* name;
  bool mounted;  // the other name is a file mounted over the settings file; else a hard link
};

void PrintTo(const OtherNameCase& c, std::ostream* out) {
  *out << c.name;
}

class ReplaceReachesEveryName : public ::testing::TestWithParam<OtherNameCase> {};

TEST_P(ReplaceReachesEveryName, TheOtherNameShowsTheNewContent) {
  if (::geteuid() != kRoot) GTEST_SKIP() << "needs root to mount";
  const OtherNameCase& c = GetParam();
  TempFolder folder;
  ASSERT_EQ(::mkdir(folder.File("settings").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(folder.File("source").c_str(), 0755), 0);
  const std::string file = folder.File("settings/RunConfig.ini");
  std::ofstream(file, std::ios::binary) << kOldContent;
  const std::string other = folder.File(c.mounted ? "source/RunConfig.ini" : "source/Kept.ini");
  if (c.mounted)
    std::ofstream(other, std::ios::binary) << kOldContent;
  else
    ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);

  // A mount of the child's own, so that nothing of it reaches this process or the system.
  const std::string report = RunAs(kRoot, [&] {
    if (c.mounted && (::unshare(CLONE_NEWNS) != 0 ||
                      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                      ::mount(other.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0))
      return std::string("skip: no mount of its own here: ") + std::strerror(errno);
    if (win32::ReplaceFileContent(file, kNewContent)) return std::string("written");
    return "refused, error " + std::to_string(GetLastError());
  });
  if (report.starts_with("skip: ")) GTEST_SKIP() << report.substr(6);

  EXPECT_EQ(report, "written");
  EXPECT_EQ(ContentOf(other), kNewContent);
  // Under the mount the settings file was never touched.
  EXPECT_EQ(ContentOf(file), c.mounted ? kOldContent : kNewContent);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.File("settings")))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"RunConfig.ini"});
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceReachesEveryName,
                         ::testing::Values(OtherNameCase{"ASecondHardLink", false},
                                           OtherNameCase{"ABindMountedFile", true}),
                         [](const ::testing::TestParamInfo<OtherNameCase>& info) {
                           return info.param.name;
                         });

}  // namespace
