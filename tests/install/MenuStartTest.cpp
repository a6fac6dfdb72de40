// The menu entries' Exec lines, run as a desktop would run them (in the home folder, with a
// scratch HOME): each program works in a folder of its own under the user's data folder,
// made on the first start and the same at every start; started without the entry's option,
// it works in the folder it was started in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Program {
  const char* name;
  const char* desktopFile;
  const char* builtProgram;
};

const Program kPrograms[] = {
    {"tornavel", PACKAGING_DIR "/com.example.tornavel.desktop", TORNAVEL_PROGRAM},
    {"mirandol", PACKAGING_DIR "/com.example.mirandol.desktop", MIRANDOL_PROGRAM},
};

// The entry's Exec line as arguments, with the program taken from the build tree.
std::vector<std::string> ExecLine(const Program& program) {
  std::ifstream entry(program.desktopFile);
  std::vector<std::string> arguments;
  for (std::string line; std::getline(entry, line);) {
    if (!line.starts_with("Exec=")) continue;
    std::istringstream words(line.substr(5));
    for (std::string word; words >> word;) arguments.push_back(word);
    break;
  }
  EXPECT_FALSE(arguments.empty()) << "no Exec line in " << program.desktopFile;
  EXPECT_EQ(arguments.empty() ? "" : arguments[0], program.name);
  if (!arguments.empty()) arguments[0] = program.builtProgram;
  return arguments;
}

class Started {
 public:
  // Starts the arguments in `folder` with the test's environment less HOME and XDG_DATA_HOME,
  // plus `variables`; standard error goes to `errorFile`.
  Started(std::vector<std::string> arguments, const fs::path& folder,
          const std::vector<std::string>& variables, const fs::path& errorFile) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
      const std::string variable = *entry;
      if (!variable.starts_with("HOME=") && !variable.starts_with("XDG_DATA_HOME=") &&
          !variable.starts_with("QT_QPA_PLATFORM="))
        environment.push_back(variable);
    }
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    environment.insert(environment.end(), variables.begin(), variables.end());
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Started() { Stop(); }

  // Waits until the program has loaded Qt's platform plugin, which both programs do after
  // they have taken their working folder; false when it ended first or took too long.
  bool ReachedTheWindowSystem() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const std::string maps = "/proc/" + std::to_string(pid_) + "/maps";
    while (std::chrono::steady_clock::now() < deadline && !Ended()) {
      std::ifstream file(maps);
      const std::string text(std::istreambuf_iterator<char>(file), {});
      if (text.find("platforms/libqoffscreen") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  fs::path WorkingFolder() const {
    return fs::read_symlink("/proc/" + std::to_string(pid_) + "/cwd");
  }

  // The exit code once it has ended by itself, or -1 when it was still running and was stopped.
  int Stop() {
    if (pid_ < 0) return exitCode_;
    if (!Ended()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    return exitCode_;
  }

  bool Ended() {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
    return true;
  }

 private:
  pid_t pid_ = -1;
  int exitCode_ = -1;
};

class MenuStartTest : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "menu-start-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    scratch = pattern;
    home = scratch / "home";
    fs::create_directory(home);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
  }

  std::string ErrorText() const {
    std::ifstream file(scratch / "stderr.txt");
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  // Runs the entry's Exec line from the home folder, as the menu does, and returns the
  // folder the program works in once it runs.
  fs::path StartFromMenu(const std::vector<std::string>& variables) {
    Started program(ExecLine(GetParam()), home, variables, scratch / "stderr.txt");
    if (!program.ReachedTheWindowSystem()) {
      ADD_FAILURE() << "it did not start: " << ErrorText();
      return {};
    }
    return program.WorkingFolder();
  }

  fs::path scratch;
  fs::path home;
};

TEST_P(MenuStartTest, WorksInItsOwnDataFolderMadeAtTheFirstStartAndKept) {
  const fs::path expected = home / ".local/share" / GetParam().name;
  EXPECT_EQ(StartFromMenu({"HOME=" + home.string()}), expected);
  EXPECT_EQ(fs::status(expected).permissions() & fs::perms::all, fs::perms::owner_all);
  std::ofstream(expected / "kept").put('x');
  EXPECT_EQ(StartFromMenu({"HOME=" + home.string()}), expected);
  EXPECT_TRUE(fs::exists(expected / "kept"));
  // Nothing landed in the top of the home folder but the data folder's own path.
  std::vector<std::string> top;
  for (const fs::directory_entry& entry : fs::directory_iterator(home))
    top.push_back(entry.path().filename().string());
  EXPECT_EQ(top, std::vector<std::string>{".local"});
}

TEST_P(MenuStartTest, TakesTheDataFolderThatXdgDataHomeNames) {
  const fs::path data = scratch / "data";
  EXPECT_EQ(StartFromMenu({"HOME=" + home.string(), "XDG_DATA_HOME=" + data.string()}),
            data / GetParam().name);
}

TEST_P(MenuStartTest, RelativeXdgDataHomeIsIgnored) {
  EXPECT_EQ(StartFromMenu({"HOME=" + home.string(), "XDG_DATA_HOME=relative"}),
            home / ".local/share" / GetParam().name);
}

TEST_P(MenuStartTest, FolderThatCannotBeMadeEndsTheStartWithOneLine) {
  fs::create_directories(home / ".local");
  std::ofstream(home / ".local/share").put('x');  // a file where the folder should be
  Started program(ExecLine(GetParam()), home, {"HOME=" + home.string()}, scratch / "stderr.txt");
  EXPECT_FALSE(program.ReachedTheWindowSystem());
  EXPECT_EQ(program.Stop(), 1);
  EXPECT_EQ(ErrorText(), std::string(GetParam().name) + ": cannot use " + home.string() +
                             "/.local/share/" + GetParam().name +
                             " as the working folder: Not a directory\n");
}

TEST_P(MenuStartTest, StartedWithoutTheOptionWorksInTheCurrentFolder) {
  const fs::path folder = scratch / "bench";
  fs::create_directory(folder);
  Started program({GetParam().builtProgram}, folder, {"HOME=" + home.string()},
                  scratch / "stderr.txt");
  ASSERT_TRUE(program.ReachedTheWindowSystem()) << ErrorText();
  EXPECT_EQ(program.WorkingFolder(), folder);
  EXPECT_FALSE(fs::exists(home / ".local"));
}

INSTANTIATE_TEST_SUITE_P(Programs, MenuStartTest, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
