// Where the simulated modules live, and the file-system form of the paths callers hand in.
#pragma once

#include <filesystem>
#include <string>

namespace vendor_sim::detail {

// MODULE_SIM_DIR, else "sim-modules" in the working directory.
std::filesystem::path SimRoot();
std::filesystem::path ModuleFolder(int comNumber);
bool ModulePresent(int comNumber);
// Settings for calls that concern no module: Library.ini in the simulation root.
std::filesystem::path LibrarySettingsFile();
std::filesystem::path ModuleSettingsFile(int comNumber);

// Callers hand in Windows-style paths; every '\' becomes '/'.
std::filesystem::path HostPath(const std::string& windowsPath);

}  // namespace vendor_sim::detail
