/*
 * Builds and inspects a simulated module's folder on the host for tests. The constructor lays out
 * Z, C, CalData and an empty Module.ini once, and the other members write or read files inside
 * that folder. A listed name becomes a host path by using its drive letter as a folder and turning
 * backslashes into slashes. Settings go into Module.ini through the profile call.
 */
#include <win32/profile.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "sim_folder.h"
#include "vendor_sim.h"

namespace vendor_sim {

namespace {

// The host path of a listed name ("Z:\\a\\b"), below the module's folder.
std::filesystem::path ListedPath(const std::string& dir, const std::string& listedName) {
  // Only the shape "X:\" is checked, not which letter it is: "Z:\a\b" becomes <dir>/Z/a/b, and
  // "q:\a" becomes <dir>/q/a.
  if (listedName.size() < 3 || listedName[1] != ':' || listedName[2] != '\\') {
    throw std::invalid_argument("not a listed name: " + listedName);
  }
  std::string rest = listedName.substr(3);
  std::replace(rest.begin(), rest.end(), '\\', '/');
  return std::filesystem::path(dir) / std::string(1, listedName[0]) / rest;
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  // Missing parent folders are made first, so AddFile can name files in folders that do not exist
  // yet; trunc replaces any earlier content.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // The check comes after the write, so a failure to open and a failure to write both throw.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

std::string ModuleRoot() {
  return detail::SimRoot().string();
}

SimModule::SimModule(int comNumber, const std::string& root)
    : comNumber_(comNumber),
      dir_((std::filesystem::path(root) / ("COM" + std::to_string(comNumber))).string()) {
  const std::filesystem::path dir(dir_);
  // An existing folder is left as it is, even one missing some subfolders, so files and settings
  // from earlier tests remain.
  if (std::filesystem::exists(dir)) return;
  for (const char* folder : {"Z", "C", "CalData"})
    std::filesystem::create_directories(dir / folder);
  WriteFile(dir / "Module.ini", "");
}

void SimModule::Set(const std::string& section, const std::string& key,
                    const std::string& value) const {
  WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(),
                             (dir_ + "/Module.ini").c_str());
}

void SimModule::SetResult(const std::string& call, const std::string& codes) const {
  Set("Results", call, codes);
}

void SimModule::AddFile(const std::string& listedName, const std::string& content) const {
  WriteFile(ListedPath(dir_, listedName), content);
}

bool SimModule::HasFile(const std::string& listedName) const {
  return std::filesystem::is_regular_file(ListedPath(dir_, listedName));
}

void SimModule::RemoveRoot(const std::string& root) const {
  std::filesystem::remove_all(ListedPath(dir_, root));
}

void SimModule::SetCalItem(const std::string& item, const std::string& content) const {
  WriteFile(std::filesystem::path(dir_) / "CalData" / item, content);
}

std::string SimModule::CalItem(const std::string& item) const {
  // For a missing item the stream fails to open, nothing is copied, and the result is empty.
  std::ifstream in(std::filesystem::path(dir_) / "CalData" / item, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string SimModule::FirmwarePath(const std::string& name) const {
  return (std::filesystem::path(dir_) / "Firmware" / name).string();
}

void WriteDaFile(const std::string& path, const std::string& chips) {
  WriteFile(path, "[Download Agent]\r\nFormat=1\r\nName=TK Unified DA\r\nVersion=1.0\r\nChips=" +
                      chips + "\r\n");
}

}  // namespace vendor_sim
