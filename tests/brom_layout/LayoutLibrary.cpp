// Written from the interface's table of calls and the ROM table's layout; the library's own
// header is not used, so that a layout that drifted from the design cannot hide here.
#include "LayoutLibrary.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

// extern "C" keeps the names unmangled and default visibility exports them, so the program can
// find each call by its plain name.
#define LAYOUT_API extern "C" __attribute__((visibility("default")))

namespace layout_library {
namespace {

// 352 bytes per record, of which the name field and the path field take 336.
constexpr std::size_t kRomEntrySize = 352;
constexpr std::size_t kNameOffset = 0;
constexpr std::size_t kNameSize = 80;
constexpr std::size_t kPathOffset = 80;
constexpr std::size_t kPathSize = 256;
constexpr std::int32_t kOk = 0;
constexpr std::int32_t kFailed = 1;  // the download: this library writes no module

// Every exported call shares this one State, and each one that reads or writes its vectors or its
// counter holds the lock.
struct State {
  std::mutex lock;
  std::vector<RomEntry> entries;
  std::vector<RomFileCall> romFiles;
  std::vector<std::string> bootLoaders;
  int downloads = 0;
  std::uint32_t nextHandle = 1;
};

// A function-local static is built once, on first use, and C++ makes that first construction safe
// when threads race to it.
State& TheState() {
  static State state;
  return state;
}

// A text of at most 255 bytes, as the design's callers hand them.
std::string Text(const char* text) {
  // strnlen stops after kPathSize (256) bytes, so a buffer with no zero is never read past that. A
  // null pointer is recorded as the text "(null)", so the test sees the call rather than losing
  // it.
  return text == nullptr ? std::string("(null)") : std::string(text, strnlen(text, kPathSize));
}

// Handles count up from 1, and the destroy calls write 0 into a handle.
std::int32_t NewHandle(std::uint32_t* handle) {
  std::lock_guard lock(TheState().lock);
  *handle = TheState().nextHandle++;
  return kOk;
}

}  // namespace

// The served entries, the recorded paths and the download count are all reset together, so each
// later RomFileCalls result reflects only the calls made after this one.
void ServeRomEntries(const std::vector<RomEntry>& entries) {
  std::lock_guard lock(TheState().lock);
  TheState().entries = entries;
  TheState().romFiles.clear();
  TheState().bootLoaders.clear();
  TheState().downloads = 0;
}

// The vector is returned by value, so the caller's copy does not change when more calls arrive.
std::vector<RomFileCall> RomFileCalls() {
  std::lock_guard lock(TheState().lock);
  return TheState().romFiles;
}

std::vector<std::string> BootLoaderPaths() {
  std::lock_guard lock(TheState().lock);
  return TheState().bootLoaders;
}

int DownloadJobCalls() {
  std::lock_guard lock(TheState().lock);
  return TheState().downloads;
}

}  // namespace layout_library

using layout_library::TheState;

LAYOUT_API std::int32_t BromDebugLogOn() {
  return layout_library::kOk;
}
LAYOUT_API std::int32_t BromDebugLogOff() {
  return layout_library::kOk;
}
LAYOUT_API std::int32_t BromCreateDaHandle(std::uint32_t* handle) {
  return layout_library::NewHandle(handle);
}
LAYOUT_API std::int32_t BromCreateDlHandle(std::uint32_t* handle) {
  return layout_library::NewHandle(handle);
}
LAYOUT_API std::int32_t BromDestroyDaHandle(std::uint32_t* handle) {
  *handle = 0;
  return layout_library::kOk;
}
LAYOUT_API std::int32_t BromDestroyDlHandle(std::uint32_t* handle) {
  *handle = 0;
  return layout_library::kOk;
}
LAYOUT_API std::int32_t BromLoadDa(std::uint32_t, const char*, std::int32_t) {
  return layout_library::kOk;
}
LAYOUT_API std::int32_t BromSetDlOption(std::uint32_t, std::int32_t) {
  return layout_library::kOk;
}
LAYOUT_API std::int32_t BromLoadScatter(std::uint32_t, const char*) {
  return layout_library::kOk;
}
LAYOUT_API std::int32_t BromCheckScatter(std::uint32_t, const char*, std::int32_t, std::int32_t) {
  return layout_library::kOk;
}
LAYOUT_API std::int32_t BromGetRomCount(std::uint32_t, std::uint16_t* count) {
  std::lock_guard lock(TheState().lock);
  *count = static_cast<std::uint16_t>(TheState().entries.size());
  return layout_library::kOk;
}

// Entries 352 bytes apart: the name at byte 0, the path at byte 80, each with its zero.
LAYOUT_API std::int32_t BromGetRomInfo(std::uint32_t, void* table, std::int32_t capacity) {
  using namespace layout_library;
  // The whole fill happens under the lock, so ServeRomEntries cannot change the entries halfway
  // through.
  std::lock_guard lock(TheState().lock);
  auto* const bytes = static_cast<char*>(table);
  // A negative capacity counts as 0, and entries beyond the capacity are left out. For example, 3
  // entries and a capacity of 20 fill 3 records.
  const std::size_t filled =
      std::min(TheState().entries.size(), static_cast<std::size_t>(std::max(capacity, 0)));
  // Only the filled records are zeroed: 3 records clear 1056 bytes, and the caller's bytes after
  // them stay as they were.
  std::memset(bytes, 0, filled * kRomEntrySize);
  for (std::size_t i = 0; i < filled; ++i) {
    const RomEntry& entry = TheState().entries[i];
    char* const record = bytes + i * kRomEntrySize;
    // At most 79 name bytes and 255 path bytes are copied, so the last byte of each field keeps
    // its zero from the memset. A 255-byte path fills bytes 80 to 334 of its record, and byte 335
    // ends it.
    entry.name.copy(record + kNameOffset, kNameSize - 1);
    entry.filePath.copy(record + kPathOffset, kPathSize - 1);
  }
  return kOk;
}

LAYOUT_API std::int32_t BromSetRomFile(std::uint32_t, std::int32_t index, const char* path) {
  std::lock_guard lock(TheState().lock);
  // The ROM index and its path are recorded in call order, with no check on whether the index is
  // in range.
  TheState().romFiles.push_back({index, layout_library::Text(path)});
  return layout_library::kOk;
}
LAYOUT_API std::int32_t BromEnableRom(std::uint32_t, std::int32_t, std::int32_t) {
  return layout_library::kOk;
}
LAYOUT_API std::int32_t BromLoadBootLoader(std::uint32_t, const char* path) {
  std::lock_guard lock(TheState().lock);
  TheState().bootLoaders.push_back(layout_library::Text(path));
  return layout_library::kOk;
}
LAYOUT_API std::int32_t BromEnableBootLoader(std::uint32_t, std::int32_t) {
  return layout_library::kOk;
}
LAYOUT_API std::int32_t BromDownloadJob(const void*, void*, void*, const void*, void*,
                                        const std::int32_t*) {
  std::lock_guard lock(TheState().lock);
  ++TheState().downloads;
  // Every download is counted and then reported as failed.
  return layout_library::kFailed;
}
LAYOUT_API std::int32_t BromWriteTargetWord(std::uint32_t, std::uint32_t, std::uint32_t,
                                            const std::uint32_t*, std::uint32_t) {
  return layout_library::kOk;
}
// The same text is returned for any error code.
LAYOUT_API const char* BromErrorText(std::int32_t) {
  return "no module behind this library";
}
