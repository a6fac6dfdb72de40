/*
 * Maps COM numbers to folders under the simulation root and turns callers' backslash paths into
 * host paths.
 */
#include "sim_folder.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace vendor_sim::detail {

std::filesystem::path SimRoot() {
  const char* dir = std::getenv("MODULE_SIM_DIR");
  // An empty MODULE_SIM_DIR counts as unset.
  if (dir != nullptr && *dir != '\0') return HostPath(dir);
  return std::filesystem::path("sim-modules");
}

std::filesystem::path ModuleFolder(int comNumber) {
  return SimRoot() / ("COM" + std::to_string(comNumber));
}

bool ModulePresent(int comNumber) {
  std::error_code error;
  // COM numbers of 0 or below never count as present, and errors from the file system read as
  // absent.
  return comNumber > 0 && std::filesystem::is_directory(ModuleFolder(comNumber), error);
}

std::filesystem::path LibrarySettingsFile() {
  return SimRoot() / "Library.ini";
}

std::filesystem::path ModuleSettingsFile(int comNumber) {
  return ModuleFolder(comNumber) / "Module.ini";
}

std::filesystem::path HostPath(const std::string& windowsPath) {
  std::string path = windowsPath;
  // A drive prefix is left as it is: "C:\cal\x" becomes "C:/cal/x".
  std::replace(path.begin(), path.end(), '\\', '/');
  return std::filesystem::path(path);
}

}  // namespace vendor_sim::detail
