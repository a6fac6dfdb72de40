// The set-up calls: handles, download agent, scatter file, ROM images and boot loader, and the
// debug log. They come from the window's thread; while a download runs, those that change a
// handle's contents answer BROM_BUSY.
#include <brom.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "brom_library.h"
#include "file_io.h"
#include "sim_folder.h"

using vendor_sim::detail::BromLibrary;
using vendor_sim::detail::DaState;
using vendor_sim::detail::DlState;
using vendor_sim::detail::Image;
using vendor_sim::detail::Quoted;
using vendor_sim::detail::ReadStatus;
using vendor_sim::detail::ReadWholeFile;

namespace {

// 1 << 20 is 1,048,576 bytes, the most a scatter file may hold.
constexpr std::uintmax_t kMaxScatterBytes = 1 << 20;
// 256 << 20 is 268,435,456 bytes; the shift is done in uintmax_t.
constexpr std::uintmax_t kMaxImageBytes = std::uintmax_t{256} << 20;

// Runs a call and logs it; a code that Library.ini injects answers in its place.
std::int32_t Call(const char* call, const std::string& detail,
                  const std::function<std::int32_t()>& body) {
  BromLibrary& library = BromLibrary::Instance();
  const auto injected = library.injected.Next(0, call);
  // Only a non-zero injected code replaces the body, so an injected BROM_OK lets the real work
  // run; the caller gets what Record returns for the result.
  const std::int32_t result = injected && *injected != BROM_OK ? *injected : body();
  return library.log.Record(call, 0, detail, result);
}

enum class Access { Change, Read };

// Runs work on the handle's state under the library lock; a change is refused while a
// download runs.
template <typename State>
std::int32_t WithHandle(std::map<std::uint32_t, std::shared_ptr<State>>& handles,
                        std::uint32_t handle, Access access,
                        const std::function<std::int32_t(State&)>& work) {
  BromLibrary& library = BromLibrary::Instance();
  std::lock_guard lock(library.mutex);
  // The busy check comes before the handle is looked up, so while a download runs a change answers
  // BROM_BUSY even for an unknown handle; Read access passes.
  if (access == Access::Change && library.runningDownloads > 0) return BROM_BUSY;
  const auto found = handles.find(handle);
  if (found == handles.end()) return BROM_ERROR_INVALID_HANDLE;
  // work runs with library.mutex held; std::mutex is not recursive, so work must not call anything
  // that takes that lock again.
  return work(*found->second);
}

std::int32_t WithDa(BromDaHandle da, const std::function<std::int32_t(DaState&)>& work) {
  // Every download-agent call goes through as a change, so none of them runs while a download
  // does.
  return WithHandle(BromLibrary::Instance().daHandles, da, Access::Change, work);
}

std::int32_t WithDl(BromDlHandle dl, Access access,
                    const std::function<std::int32_t(DlState&)>& work) {
  return WithHandle(BromLibrary::Instance().dlHandles, dl, access, work);
}

// The ROM slot that index names, or the code that refuses it.
std::int32_t FindRom(DlState& state, int32_t index, vendor_sim::detail::RomSlot** rom) {
  // A missing or unusable scatter answers BROM_ERROR_NO_SCATTER before the index is looked at;
  // with 3 slots, indexes 0 to 2 pass and 3 or -1 answer BROM_ERROR_ROM_INDEX.
  if (!state.HasScatter()) return BROM_ERROR_NO_SCATTER;
  if (index < 0 || static_cast<std::size_t>(index) >= state.roms.size()) {
    return BROM_ERROR_ROM_INDEX;
  }
  *rom = &state.roms[static_cast<std::size_t>(index)];
  return BROM_OK;
}

// BROM_OK for a path the library takes. A longer one would not fit the ROM table's path
// field, and a cut path could name another file.
std::int32_t CheckPath(const char* path) {
  // A null path is refused before strlen is reached.
  if (path == nullptr) return BROM_ERROR_INVALID_ARGUMENT;
  // The length counts bytes, not characters: a path of exactly BROM_MAX_PATH_BYTES bytes passes,
  // and one byte more is refused.
  return std::strlen(path) <= BROM_MAX_PATH_BYTES ? BROM_OK : BROM_ERROR_PATH_TOO_LONG;
}

// Reads an image file; BROM_OK or the code that refuses it.
std::int32_t ReadImage(const char* path, Image* image) {
  std::string content;
  switch (ReadWholeFile(vendor_sim::detail::HostPath(path), kMaxImageBytes, &content)) {
    case ReadStatus::Unreadable:
      return BROM_ERROR_FILE_OPEN;
    case ReadStatus::TooLarge:
      return BROM_ERROR_ROM_FILE;
    case ReadStatus::Ok:
      break;
  }
  // An empty file is refused with the same code as an oversized one, so a loaded image always
  // holds at least one byte.
  if (content.empty()) return BROM_ERROR_ROM_FILE;
  *image = std::make_shared<const std::string>(std::move(content));
  return BROM_OK;
}

template <typename State>
std::int32_t CreateHandle(std::map<std::uint32_t, std::shared_ptr<State>>& handles,
                          std::uint32_t* handle) {
  // A null pointer is refused before the lock is taken.
  if (handle == nullptr) return BROM_ERROR_INVALID_ARGUMENT;
  BromLibrary& library = BromLibrary::Instance();
  std::lock_guard lock(library.mutex);
  *handle = library.NewHandle();
  handles.emplace(*handle, std::make_shared<State>());
  return BROM_OK;
}

// A download that runs keeps its own reference to the state, so it is not disturbed.
template <typename State>
std::int32_t DestroyHandle(std::map<std::uint32_t, std::shared_ptr<State>>& handles,
                           std::uint32_t* handle) {
  if (handle == nullptr) return BROM_ERROR_INVALID_ARGUMENT;
  BromLibrary& library = BromLibrary::Instance();
  std::lock_guard lock(library.mutex);
  // Erasing drops only the map's reference; the handle is set to 0 only on success, so a bad
  // handle is left as the caller gave it.
  if (handles.erase(*handle) == 0) return BROM_ERROR_INVALID_HANDLE;
  *handle = 0;
  return BROM_OK;
}

std::string HandleText(const std::uint32_t* handle) {
  // Reads the value at the moment of the call: a destroy logs the handle it was given, because
  // this text is built before the body sets it to 0.
  return handle == nullptr ? "(null)" : std::to_string(*handle);
}

template <typename... Parts>
std::string Arguments(const Parts&... parts) {
  std::string text;
  ((text += (text.empty() ? "" : ", ") + std::string(parts)), ...);
  return text;
}

std::string Number(std::int64_t value) {
  return std::to_string(value);
}

}  // namespace

extern "C" {

int32_t BromDebugLogOn(void) {
  // The log is switched on before the call is recorded, and BromDebugLogOff records before
  // switching off, so both calls are recorded with the debug log on.
  BromLibrary::Instance().log.SetDebugLog(true);
  return BromLibrary::Instance().log.Record("BromDebugLogOn", 0, "", BROM_OK);
}

int32_t BromDebugLogOff(void) {
  BromLibrary::Instance().log.Record("BromDebugLogOff", 0, "", BROM_OK);
  BromLibrary::Instance().log.SetDebugLog(false);
  return BROM_OK;
}

// Logged with the handle handed out.
int32_t BromCreateDaHandle(BromDaHandle* da) {
  BromLibrary& library = BromLibrary::Instance();
  // The create calls do not go through Call, so an injected code never replaces them; the log
  // shows the new handle, or "(null)".
  const std::int32_t result = CreateHandle(library.daHandles, da);
  return library.log.Record("BromCreateDaHandle", 0, HandleText(da), result);
}

int32_t BromCreateDlHandle(BromDlHandle* dl) {
  BromLibrary& library = BromLibrary::Instance();
  const std::int32_t result = CreateHandle(library.dlHandles, dl);
  return library.log.Record("BromCreateDlHandle", 0, HandleText(dl), result);
}

int32_t BromDestroyDaHandle(BromDaHandle* da) {
  return Call("BromDestroyDaHandle", HandleText(da),
              [&] { return DestroyHandle(BromLibrary::Instance().daHandles, da); });
}

int32_t BromDestroyDlHandle(BromDlHandle* dl) {
  return Call("BromDestroyDlHandle", HandleText(dl),
              [&] { return DestroyHandle(BromLibrary::Instance().dlHandles, dl); });
}

int32_t BromLoadDa(BromDaHandle da, const char* path, int32_t option) {
  return Call("BromLoadDa", Arguments(Number(da), Quoted(path), Number(option)), [&] {
    // The path is checked and the file read before the library lock is taken; only the update of
    // the handle runs under it.
    if (const std::int32_t checked = CheckPath(path); checked != BROM_OK) return checked;
    vendor_sim::detail::DownloadAgent agent;
    const std::int32_t read = ReadDownloadAgent(path, &agent);
    return WithDa(da, [&](DaState& state) {
      state.option = option;
      // The old agent is dropped even when the new read fails, so a failed load leaves no agent,
      // while the option still changes.
      state.agent.reset();
      if (read == BROM_OK) state.agent = std::move(agent);
      return read;
    });
  });
}

int32_t BromSetDlOption(BromDlHandle dl, int32_t option) {
  return Call("BromSetDlOption", Arguments(Number(dl), Number(option)), [&] {
    return WithDl(dl, Access::Change, [&](DlState& state) -> std::int32_t {
      state.option = option;
      return BROM_OK;
    });
  });
}

int32_t BromLoadScatter(BromDlHandle dl, const char* path) {
  return Call("BromLoadScatter", Arguments(Number(dl), Quoted(path)), [&] {
    if (const std::int32_t checked = CheckPath(path); checked != BROM_OK) return checked;
    std::string text;
    // An empty path never reaches the file system and counts as unreadable.
    const ReadStatus read =
        *path == '\0' ? ReadStatus::Unreadable
                      : ReadWholeFile(vendor_sim::detail::HostPath(path), kMaxScatterBytes, &text);
    std::vector<vendor_sim::detail::ScatterEntry> entries;
    // A file that can be read but is too large is kept as loaded yet unusable: read is TooLarge,
    // so check is BROM_ERROR_SCATTER_FORMAT, the path is stored, no slots are made, the load
    // returns BROM_OK and HasScatter is false.
    const std::int32_t check = read == ReadStatus::Ok
                                   ? vendor_sim::detail::ParseScatter(path, text, &entries)
                                   : BROM_ERROR_SCATTER_FORMAT;
    // A load replaces what the handle held, also when the new file cannot be used.
    return WithDl(dl, Access::Change, [&](DlState& state) -> std::int32_t {
      state.roms.clear();
      state.scatterPath.clear();
      // An unreadable file leaves the handle with no scatter at all; the stale scatterCheck does
      // not matter, because the empty path already makes HasScatter false.
      if (read == ReadStatus::Unreadable) return BROM_ERROR_FILE_OPEN;
      state.scatterPath = path;
      state.scatterCheck = check;
      // Each slot starts with no image of its own and disabled.
      for (auto& entry : entries) state.roms.push_back({std::move(entry), {}, {}, false});
      return BROM_OK;
    });
  });
}

int32_t BromCheckScatter(BromDlHandle dl, const char* path, int32_t level, int32_t flags) {
  return Call("BromCheckScatter", Arguments(Number(dl), Quoted(path), Number(level), Number(flags)),
              [&] {
                // Taken as a change, so it answers BROM_BUSY while a download runs, though it only
                // reads; level and flags are only logged.
                return WithDl(dl, Access::Change, [&](DlState& state) -> std::int32_t {
                  if (state.scatterPath.empty()) return BROM_ERROR_NO_SCATTER;
                  // The path must match, byte for byte, the one given to the last load; the answer
                  // is the parse result stored then, and the file is not read again.
                  if (path == nullptr || state.scatterPath != path) {
                    return BROM_ERROR_INVALID_ARGUMENT;
                  }
                  return state.scatterCheck;
                });
              });
}

int32_t BromGetRomCount(BromDlHandle dl, uint16_t* count) {
  return Call("BromGetRomCount", Number(dl), [&] {
    // Read access, so the count can be read while a download runs; the handle is looked up first,
    // so a bad handle wins over a null count.
    return WithDl(dl, Access::Read, [&](DlState& state) -> std::int32_t {
      if (count == nullptr) return BROM_ERROR_INVALID_ARGUMENT;
      if (!state.HasScatter()) return BROM_ERROR_NO_SCATTER;
      *count = static_cast<uint16_t>(state.roms.size());
      return BROM_OK;
    });
  });
}

int32_t BromGetRomInfo(BromDlHandle dl, BromRomInfo* table, int32_t capacity) {
  return Call("BromGetRomInfo", Arguments(Number(dl), Number(capacity)), [&] {
    return WithDl(dl, Access::Read, [&](DlState& state) -> std::int32_t {
      if (table == nullptr || capacity <= 0) return BROM_ERROR_INVALID_ARGUMENT;
      if (!state.HasScatter()) return BROM_ERROR_NO_SCATTER;
      // Fills at most capacity rows, with no error when there are more slots than rows; the caller
      // can compare with BromGetRomCount.
      const std::size_t filled = std::min(state.roms.size(), static_cast<std::size_t>(capacity));
      for (std::size_t i = 0; i < filled; ++i) {
        const auto& rom = state.roms[i];
        BromRomInfo& info = table[i];
        // Each row is zeroed and at most size-1 bytes are copied, so names end with a zero; longer
        // ones are cut.
        std::memset(&info, 0, sizeof info);
        // An image file set on the slot is shown instead of the scatter file's own path.
        const std::string& file = rom.imagePath.empty() ? rom.entry.filePath : rom.imagePath;
        rom.entry.name.copy(info.name, sizeof info.name - 1);
        file.copy(info.filePath, sizeof info.filePath - 1);
        info.index = static_cast<uint32_t>(i);
        info.beginAddress = rom.entry.address;
        info.imageLoaded = rom.image != nullptr;
        info.enabled = rom.enabled;
      }
      return BROM_OK;
    });
  });
}

int32_t BromSetRomFile(BromDlHandle dl, int32_t index, const char* path) {
  return Call("BromSetRomFile", Arguments(Number(dl), Number(index), Quoted(path)), [&] {
    if (const std::int32_t checked = CheckPath(path); checked != BROM_OK) return checked;
    Image image;
    const std::int32_t read = ReadImage(path, &image);
    return WithDl(dl, Access::Change, [&](DlState& state) {
      vendor_sim::detail::RomSlot* rom = nullptr;
      // A bad index or an unusable scatter answers before a failed read does; a failed read leaves
      // the slot's old image and path in place.
      if (const std::int32_t found = FindRom(state, index, &rom); found != BROM_OK) return found;
      if (read != BROM_OK) return read;
      rom->imagePath = path;
      rom->image = image;
      return read;
    });
  });
}

int32_t BromEnableRom(BromDlHandle dl, int32_t index, int32_t enable) {
  return Call("BromEnableRom", Arguments(Number(dl), Number(index), Number(enable)), [&] {
    return WithDl(dl, Access::Change, [&](DlState& state) {
      vendor_sim::detail::RomSlot* rom = nullptr;
      const std::int32_t found = FindRom(state, index, &rom);
      // Any non-zero enable counts as on; a refused index changes nothing.
      if (found == BROM_OK) rom->enabled = enable != 0;
      return found;
    });
  });
}

int32_t BromLoadBootLoader(BromDlHandle dl, const char* path) {
  return Call("BromLoadBootLoader", Arguments(Number(dl), Quoted(path)), [&] {
    if (const std::int32_t checked = CheckPath(path); checked != BROM_OK) return checked;
    Image image;
    const std::int32_t read = ReadImage(path, &image);
    return WithDl(dl, Access::Change, [&](DlState& state) {
      // A failed read keeps the boot loader that was loaded before, and its enabled flag is left
      // alone.
      if (read != BROM_OK) return read;
      state.bootLoaderPath = path;
      state.bootLoader = image;
      return read;
    });
  });
}

int32_t BromEnableBootLoader(BromDlHandle dl, int32_t enable) {
  return Call("BromEnableBootLoader", Arguments(Number(dl), Number(enable)), [&] {
    return WithDl(dl, Access::Change, [&](DlState& state) -> std::int32_t {
      // Only sets the flag, so a boot loader can be enabled before one is loaded.
      state.bootLoaderEnabled = enable != 0;
      return BROM_OK;
    });
  });
}

}  // extern "C"
