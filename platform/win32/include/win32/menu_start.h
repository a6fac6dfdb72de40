// The working folder of a program started from the desktop's menu. The menu starts a program
// in the home folder, and both programs keep their settings in the folder they start in, so
// the menu entries pass kMenuStartOption and the program works in a folder of its own there.
#pragma once

#include <string>

namespace win32 {

inline constexpr const char kMenuStartOption[] = "--from-menu";

// The program's own folder under the user's data folder: $XDG_DATA_HOME/<program> when
// XDG_DATA_HOME is an absolute path, else $HOME/.local/share/<program> (the home folder
// taken from the user database when HOME is unset or relative). Empty when no home is known.
std::string MenuWorkingFolder(const char* program);

// With kMenuStartOption as the first argument: takes it out of argc/argv, makes the
// program's own folder (mode 0700, with any missing parent) and enters it. Without the
// option the current folder stays the working folder. False, after one line on standard
// error, when the folder cannot be made or entered.
bool EnterMenuWorkingFolder(const char* program, int& argc, char** argv);

}  // namespace win32
