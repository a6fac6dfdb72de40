// What the tests of the whole-file replace share: writers of other accounts and a file's state
// as text.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

constexpr uid_t kRoot = 0;
constexpr uid_t kNobody = 65534;
constexpr uid_t kOtherUser = 1234;  // an account that is neither the writer nor root

inline const std::string kOldContent = "[RUN]\r\nPORT=1\r\n";
inline const std::string kNewContent = "[RUN]\r\nPORT=2\r\nPortState3=1\r\n";

// Runs what in a child process that has become the writer (for root: a child that stays root,
// so that what may change what the process holds, its mounts among them); gives back the text
// that what returned.
inline std::string RunAs(uid_t writer, const std::function<std::string()>& what) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    std::string report = "could not become the writer";
    if (writer == kRoot ||
        (::setgroups(0, nullptr) == 0 && ::setresgid(writer, writer, writer) == 0 &&
         ::setresuid(writer, writer, writer) == 0))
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

inline struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

inline std::string OwnerAndMode(const struct stat& info) {
  char text[64];
  std::snprintf(text, sizeof text, "%04o %u:%u", info.st_mode & 07777, info.st_uid, info.st_gid);
  return text;
}

inline std::string ContentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
