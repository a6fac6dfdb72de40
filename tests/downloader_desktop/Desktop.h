// A desktop of the test's own, as an operator's: an Xvfb with one screen of a given size and a
// real window manager (openbox) on it, and a scratch folder for what runs there; and the
// programs started on it, as processes of their own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Xvfb.h"

// The whole file, or nothing where it cannot be read.
std::string FileText(const std::filesystem::path& path);

class Process {
 public:
  // Starts argv[0] (a path) in a folder with the given environment; its standard output and
  // error go to <logStem>.out and <logStem>.err.
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
          const std::filesystem::path& folder, const std::filesystem::path& logStem);
  ~Process();  // ends it if it still runs
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t Id() const { return pid_; }
  bool Running();
  // Waits until it ends; how long that took from the call, or nothing if it outlasted the
  // patience.
  std::optional<std::chrono::steady_clock::duration> WaitForEnd(
      std::chrono::steady_clock::duration patience);
  bool ExitedWith(int code) const;
  std::string Output() const;
  std::string ErrorText() const;

 private:
  pid_t pid_ = -1;
  int status_ = -1;  // set once it has ended
  std::filesystem::path logStem_;
};

class Desktop {
 public:
  static bool WindowManagerInstalled();

  explicit Desktop(const char* screen);  // "<width>x<height>x<depth>"
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // Empty once the window manager runs; otherwise what failed.
  const std::string& Failure() const { return failure_; }
  const std::string& Display() const { return server_.display; }
  const std::filesystem::path& Folder() const { return folder_; }
  // The test's environment for a program on this desktop: its display, a home and XDG
  // folders of the desktop's own (no user settings), nothing that names another display,
  // desktop or theme, and the given variables.
  std::vector<std::string> Environment(const std::vector<std::string>& own) const;

 private:
  std::filesystem::path folder_;
  XServer server_;
  std::optional<Process> windowManager_;
  std::string failure_;
};
