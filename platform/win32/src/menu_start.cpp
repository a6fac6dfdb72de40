/*
 * When the program's first argument is kMenuStartOption, the option is removed from argv. The
 * program's data folder becomes the working folder, created if missing: XDG_DATA_HOME/program,
 * else HOME/.local/share/program. When HOME is missing or not absolute, the home folder comes from
 * the password database.
 */
#include "win32/menu_start.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace win32 {
namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  // If the strings of the passwd entry do not fit, getpwuid_r fails and no home folder is
  // returned.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return {};
}

// Makes every missing folder of the absolute path; 0 or the error of the first that fails.
int MakeFolders(const std::string& path) {
  // Each prefix up to a slash is made in turn, skipping the leading one. For "/a/b" that is "/a",
  // then the whole path once find gives npos.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string folder = path.substr(0, end);
    // A folder that already exists counts as made.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (end == std::string::npos) return 0;
  }
}

}  // namespace

std::string MenuWorkingFolder(const char* program) {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored.
  if (data != nullptr && data[0] == '/') return std::string(data) + "/" + program;
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.local/share/" + program;
}

bool EnterMenuWorkingFolder(const char* program, int& argc, char** argv) {
  // Without the option, argv is left alone and the working folder is not changed.
  if (argc < 2 || std::strcmp(argv[1], kMenuStartOption) != 0) return true;
  // For argc 3 this moves argv[2] to argv[1] and the closing null to argv[2], so argv stays
  // null-terminated.
  for (int i = 1; i < argc; ++i) argv[i] = argv[i + 1];  // argv[argc] is the closing null
  --argc;

  const std::string folder = MenuWorkingFolder(program);
  if (folder.empty()) {
    std::fprintf(stderr,
                 "%s: no working folder: neither XDG_DATA_HOME nor a home folder is known\n",
                 program);
    return false;
  }
  int error = MakeFolders(folder);
  // chdir runs only once every folder exists.
  if (error == 0 && ::chdir(folder.c_str()) != 0) error = errno;
  if (error != 0) {
    std::fprintf(stderr, "%s: cannot use %s as the working folder: %s\n", program, folder.c_str(),
                 std::strerror(error));
    return false;
  }
  return true;
}

}  // namespace win32
