// The calls of the engineering-mode library. Each call on a module runs under that module's
// injected results ([Results] of its Module.ini): a warning code (77, 79) lets the call do its
// work and answers in place of ENG_OK; any other code answers at once and the call does
// nothing. Calls that concern no module take their injected results from Library.ini.
#include <engdll.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>

#include "cal_data.h"
#include "eng_library.h"
#include "paced_wait.h"
#include "sim_folder.h"

namespace {

using vendor_sim::detail::EngLibrary;
using vendor_sim::detail::EngSession;
using vendor_sim::detail::EngWaitCode;
using vendor_sim::detail::FindState;
using vendor_sim::detail::PacedWait;
using vendor_sim::detail::Quoted;
using vendor_sim::detail::SimSettings;

// The chip code reported when Module.ini sets no ChipCode.
constexpr std::int32_t kDefaultChip = 7;

// ENG_OK when every text is there and fits the library's buffers; a cut one would name
// another file.
std::int32_t CheckTexts(std::initializer_list<const char*> texts) {
  // Texts are checked in order, and the first failure decides the answer. A null text is caught
  // before its length is taken.
  for (const char* text : texts) {
    if (text == nullptr) return ENG_ERROR_INVALID_ARGUMENT;
    if (std::strlen(text) > ENG_MAX_TEXT_BYTES) return ENG_ERROR_TEXT_TOO_LONG;
  }
  return ENG_OK;
}

bool DidItsWork(std::int32_t code) {
  // These are the codes that mean the call's work was done: success and the two warnings.
  return code == ENG_OK || code == ENG_WARNING_PARTIAL || code == ENG_WARNING_RETRIED;
}

std::int32_t WithInjected(int comNumber, const char* call,
                          const std::function<std::int32_t()>& body) {
  // The injected counter advances before the body runs, so a refused call also uses up its entry.
  const auto injected = EngLibrary::Instance().injected.Next(comNumber, call);
  if (injected && !DidItsWork(*injected)) return *injected;
  const std::int32_t result = body();
  // An injected warning replaces only a success. With a 79 injected, a body that succeeds answers
  // 79, while a body that times out answers with its time-out.
  return result == ENG_OK && injected ? *injected : result;
}

std::int32_t Record(const char* call, int comNumber, const std::string& detail,
                    std::int32_t result) {
  return EngLibrary::Instance().log.Record(call, comNumber, detail, result);
}

// A call that concerns no module.
std::int32_t LibraryCall(const char* call, const std::string& detail,
                         const std::function<std::int32_t()>& body) {
  // COM number 0 takes injected results from Library.ini and logs the call against no module.
  return Record(call, 0, detail, WithInjected(0, call, body));
}

// A call on the module that the handle is connected to; the body gets the connection's stop
// word for its paced waits.
std::int32_t ModuleCall(
    const char* call, EngHandle handle, const std::string& detail,
    const std::function<std::int32_t(int comNumber, const std::int32_t* stopWord)>& body) {
  // The session is looked up under the library lock, but the body runs after the lock is released,
  // so paced waits never hold it. A bad or unconnected handle is logged under COM 0 and uses up no
  // injected result.
  EngLibrary& library = EngLibrary::Instance();
  int comNumber = 0;
  const std::int32_t* stopWord = nullptr;
  std::int32_t result = ENG_OK;
  {
    std::lock_guard lock(library.mutex);
    const auto session = library.sessions.find(handle);
    if (session == library.sessions.end()) {
      result = ENG_ERROR_INVALID_HANDLE;
    } else if (session->second.comNumber == 0) {
      result = ENG_ERROR_NOT_CONNECTED;
    } else {
      comNumber = session->second.comNumber;
      stopWord = session->second.stopWord;
    }
  }
  if (result == ENG_OK)
    result = WithInjected(comNumber, call, [&] { return body(comNumber, stopWord); });
  return Record(call, comNumber, detail, result);
}

// A call on an open listing; body runs under the library lock.
std::int32_t FindCall(const char* call, EngFindHandle find, const std::string& detail,
                      const std::function<std::int32_t(EngLibrary&, FindState&)>& body) {
  // The first lookup only learns the module for the injected results. The body looks the listing
  // up again under the lock, because another call may close it in between.
  EngLibrary& library = EngLibrary::Instance();
  int comNumber = 0;
  {
    std::lock_guard lock(library.mutex);
    const auto state = library.finds.find(find);
    if (state == library.finds.end()) {
      return Record(call, 0, detail, ENG_ERROR_INVALID_HANDLE);
    }
    comNumber = state->second.comNumber;
  }
  return Record(call, comNumber, detail, WithInjected(comNumber, call, [&]() -> std::int32_t {
                  std::lock_guard lock(library.mutex);
                  const auto state = library.finds.find(find);
                  if (state == library.finds.end()) return ENG_ERROR_INVALID_HANDLE;
                  return body(library, state->second);
                }));
}

// True once EngCancel was called after this moment.
std::function<bool()> CancelledFromNow() {
  EngLibrary& library = EngLibrary::Instance();
  // The counter is copied when the call starts. Any EngCancel after that, from any thread, cancels
  // the call; a cancel made earlier does not.
  const std::uint64_t seen = library.cancels.load();
  return [&library, seen] { return library.cancels.load() != seen; };
}

std::string Number(std::int64_t value) {
  return std::to_string(value);
}

template <typename... Parts>
std::string Arguments(const Parts&... parts) {
  std::string text;
  ((text += (text.empty() ? "" : ", ") + std::string(parts)), ...);
  return text;
}

void FillReport(int comNumber, EngConnectReport* report) {
  const SimSettings settings(comNumber);
  // The report is zeroed first, so a software version cut to the buffer size less one still ends
  // in a terminator.
  std::memset(report, 0, sizeof *report);
  report->chipCode = static_cast<std::int32_t>(settings.Number("Module", "ChipCode", kDefaultChip));
  report->clockCode = static_cast<std::int32_t>(settings.Number("Module", "ClockCode", 1));
  report->hwVersion = static_cast<std::uint32_t>(settings.Number("Module", "HwVersion", 0));
  settings.Text("Module", "SoftwareVersion")
      .copy(report->softwareVersion, sizeof report->softwareVersion - 1);
}

// Claims the module and waits until it answers; the handle is connected only on success.
std::int32_t Connect(EngHandle handle, const EngConnectRequest& request,
                     const std::int32_t* stopWord, EngConnectReport* report,
                     const std::function<bool()>& cancelled) {
  EngLibrary& library = EngLibrary::Instance();
  const int comNumber = static_cast<int>(request.comNumber);
  EngNotifyCallback notify = nullptr;
  {
    std::lock_guard lock(library.mutex);
    const auto session = library.sessions.find(handle);
    if (session == library.sessions.end()) return ENG_ERROR_INVALID_HANDLE;
    // The connecting flag, set under the lock, makes a second connect on the same handle answer
    // PORT_IN_USE while this one waits unlocked.
    if (session->second.comNumber != 0 || session->second.connecting) return ENG_ERROR_PORT_IN_USE;
    session->second.connecting = true;
    notify = session->second.callback;
    // The latest request for each COM number is kept, whatever the outcome.
    library.connectRequests[comNumber] = request;
  }
  const auto connected = [&](int claimed) {
    std::lock_guard lock(library.mutex);
    EngSession& session = library.sessions[handle];
    session.connecting = false;
    session.comNumber = claimed;
    // The caller's stop word is kept only while the handle is connected, for later module calls.
    session.stopWord = claimed != 0 ? stopWord : nullptr;
  };
  if (!vendor_sim::detail::ModulePresent(comNumber)) {
    connected(0);
    return ENG_ERROR_NO_MODULE;
  }
  if (!library.modules.TryClaim(comNumber)) {
    connected(0);
    return ENG_ERROR_PORT_IN_USE;
  }
  const auto stage = [&](std::uint32_t number, std::uint32_t percent) {
    if (request.onConnect != nullptr) request.onConnect(number, percent, request.connectContext);
  };
  stage(1, 0);
  const std::uint32_t answersAfter = SimSettings(comNumber).Milliseconds("EngConnectMs", 300);
  // A time-out of 0 means no limit. With EngConnectMs at 300, a 200 ms time-out waits 200 ms and
  // answers ENG_ERROR_TIMEOUT, while a 500 ms time-out waits 300 ms.
  const bool timesOut = request.timeoutMs != 0 && answersAfter > request.timeoutMs;
  std::int32_t result =
      EngWaitCode(PacedWait(timesOut ? request.timeoutMs : answersAfter, stopWord, cancelled));
  if (result == ENG_OK && timesOut) result = ENG_ERROR_TIMEOUT;
  if (result != ENG_OK) {
    // Releasing the claim on any failure lets another handle or process connect to the module.
    library.modules.Release(comNumber);
    connected(0);
    return result;
  }
  // Stage 2 follows the answer, and the handle counts as connected before stage 3 and the
  // notification.
  stage(2, 50);
  FillReport(comNumber, report);
  connected(comNumber);
  stage(3, 100);
  if (notify != nullptr) notify(1);
  return ENG_OK;
}

std::int32_t CalDataCall(const char* call, vendor_sim::detail::CalDataCopy direction,
                         EngHandle handle, const EngCalDataRequest* request,
                         const std::int32_t* stopWord) {
  // A null request logs only the handle; the body then answers ENG_ERROR_INVALID_ARGUMENT.
  const std::string detail =
      request == nullptr
          ? Number(handle)
          : Arguments(Number(handle), Quoted(request->itemListPath), Quoted(request->folder));
  const auto cancelled = CancelledFromNow();
  // The copy watches the stop word passed to this call rather than the one kept from the
  // connection.
  return ModuleCall(call, handle, detail, [&](int comNumber, const std::int32_t*) -> std::int32_t {
    if (request == nullptr) return ENG_ERROR_INVALID_ARGUMENT;
    if (const std::int32_t texts = CheckTexts({request->itemListPath, request->folder});
        texts != ENG_OK) {
      return texts;
    }
    return CopyCalData(direction, comNumber, *request, stopWord, cancelled);
  });
}

}  // namespace

extern "C" {

// The stand-in has no library-wide events to report, so the callback is never called.
int32_t EngInitLibrary(EngNotifyCallback) {
  // Goes through the injected results, so Library.ini may make it fail.
  return LibraryCall("EngInitLibrary", "", [] { return static_cast<std::int32_t>(ENG_OK); });
}

int32_t EngDebugLogOn(void) {
  // Logging is turned on before the call is recorded, so this call's own line reaches the debug
  // file. Neither switch uses injected results.
  EngLibrary::Instance().log.SetDebugLog(true);
  return Record("EngDebugLogOn", 0, "", ENG_OK);
}

int32_t EngDebugLogOff(void) {
  // Recording comes before switching off, so this call is also written to the file.
  Record("EngDebugLogOff", 0, "", ENG_OK);
  EngLibrary::Instance().log.SetDebugLog(false);
  return ENG_OK;
}

int32_t EngGetHandle(EngHandle* handle) {
  return LibraryCall("EngGetHandle", "", [&]() -> std::int32_t {
    if (handle == nullptr) return ENG_ERROR_INVALID_ARGUMENT;
    EngLibrary& library = EngLibrary::Instance();
    std::lock_guard lock(library.mutex);
    *handle = library.NewHandle();
    // A new session starts unconnected, with COM number 0.
    library.sessions[*handle] = EngSession{};
    return ENG_OK;
  });
}

int32_t EngRegisterCallback(EngHandle handle, EngNotifyCallback callback) {
  return LibraryCall("EngRegisterCallback", Number(handle), [&]() -> std::int32_t {
    EngLibrary& library = EngLibrary::Instance();
    std::lock_guard lock(library.mutex);
    const auto session = library.sessions.find(handle);
    if (session == library.sessions.end()) return ENG_ERROR_INVALID_HANDLE;
    session->second.callback = callback;
    return ENG_OK;
  });
}

int32_t EngConnect(EngHandle handle, const EngConnectRequest* request, const int32_t* stopWord,
                   EngConnectReport* report) {
  // The cancel snapshot is taken first, so a cancel issued during the connect counts.
  const auto cancelled = CancelledFromNow();
  if (request == nullptr || report == nullptr) {
    return Record("EngConnect", 0, Number(handle), ENG_ERROR_INVALID_ARGUMENT);
  }
  const int comNumber = static_cast<int>(request->comNumber);
  const std::string detail =
      Arguments(Number(handle), "COM" + Number(comNumber), "chip " + Number(request->chipCode),
                "clock " + Number(request->clockCode), "table[0] " + Number(request->table[0]),
                "time-out " + Number(request->timeoutMs));
  // An injected error means Connect never runs and nothing is claimed. An injected warning leaves
  // the handle connected while the answer is the warning.
  return Record("EngConnect", comNumber, detail, WithInjected(comNumber, "EngConnect", [&] {
                  return Connect(handle, *request, stopWord, report, cancelled);
                }));
}

// Leaves the module whatever the answer: an injected code changes only the answer.
int32_t EngDisconnect(EngHandle handle) {
  // The session is cleared under the lock before the claim is released. Release, the notification
  // and any injected code happen outside the lock.
  EngLibrary& library = EngLibrary::Instance();
  int comNumber = 0;
  EngNotifyCallback notify = nullptr;
  {
    std::lock_guard lock(library.mutex);
    const auto session = library.sessions.find(handle);
    if (session == library.sessions.end()) {
      return Record("EngDisconnect", 0, Number(handle), ENG_ERROR_INVALID_HANDLE);
    }
    comNumber = session->second.comNumber;
    session->second.comNumber = 0;
    session->second.stopWord = nullptr;
    notify = session->second.callback;
  }
  // An unconnected handle answers ENG_OK and uses up no injected result.
  if (comNumber == 0) return Record("EngDisconnect", 0, Number(handle), ENG_OK);
  library.modules.Release(comNumber);
  if (notify != nullptr) notify(0);
  const auto injected = library.injected.Next(comNumber, "EngDisconnect");
  return Record("EngDisconnect", comNumber, Number(handle), injected.value_or(ENG_OK));
}

int32_t EngCancel(void) {
  // Only calls that took a cancel snapshot see this. EngDeleteFile's wait watches its stop word
  // alone.
  ++EngLibrary::Instance().cancels;
  return Record("EngCancel", 0, "", ENG_OK);
}

// The time-out is only logged. The name must match an entry of the Functions list exactly: with
// "Reset, Backup", "Backup" succeeds and "backup" is not supported.
int32_t EngQueryFunction(EngHandle handle, uint32_t timeoutMs, const char* functionName) {
  return ModuleCall(
      "EngQueryFunction", handle,
      Arguments(Number(handle), Number(timeoutMs), Quoted(functionName)),
      [&](int comNumber, const std::int32_t*) -> std::int32_t {
        if (const std::int32_t texts = CheckTexts({functionName}); texts != ENG_OK) return texts;
        const auto functions =
            vendor_sim::detail::SplitList(SimSettings(comNumber).Text("Module", "Functions"));
        return std::find(functions.begin(), functions.end(), functionName) != functions.end()
                   ? ENG_OK
                   : ENG_ERROR_NOT_SUPPORTED;
      });
}

int32_t EngFactoryReset(EngHandle handle, uint32_t timeoutMs) {
  const auto cancelled = CancelledFromNow();
  return ModuleCall("EngFactoryReset", handle, Arguments(Number(handle), Number(timeoutMs)),
                    [&](int comNumber, const std::int32_t* stopWord) {
                      const std::uint32_t takes =
                          SimSettings(comNumber).Milliseconds("FactoryResetMs", 500);
                      // With FactoryResetMs at 500 and a time-out of 100, the call waits 100 ms
                      // and answers ENG_ERROR_TIMEOUT. A time-out of 0 waits the full 500 ms.
                      const bool timesOut = timeoutMs != 0 && takes > timeoutMs;
                      const std::int32_t ended =
                          EngWaitCode(PacedWait(timesOut ? timeoutMs : takes, stopWord, cancelled));
                      return ended == ENG_OK && timesOut ? ENG_ERROR_TIMEOUT : ended;
                    });
}

int32_t EngFindFirst(EngHandle handle, const char* root, const char* pattern, int32_t recursive,
                     EngFindHandle* find, uint16_t* status) {
  return ModuleCall("EngFindFirst", handle,
                    Arguments(Number(handle), Quoted(root), Quoted(pattern), Number(recursive)),
                    [&](int comNumber, const std::int32_t*) -> std::int32_t {
                      if (find == nullptr) return ENG_ERROR_INVALID_ARGUMENT;
                      if (const std::int32_t texts = CheckTexts({root, pattern}); texts != ENG_OK)
                        return texts;
                      const auto drive = vendor_sim::detail::RootDrive(root);
                      if (!drive) return ENG_ERROR_NO_SUCH_DRIVE;
                      std::error_code error;
                      if (!std::filesystem::is_directory(
                              vendor_sim::detail::RootFolder(comNumber, *drive), error)) {
                        // Module.ini may choose the answer for a missing root folder;
                        // ENG_ERROR_NO_SUCH_DRIVE is the default.
                        return static_cast<std::int32_t>(SimSettings(comNumber).Number(
                            "Module", "NoRootResult", ENG_ERROR_NO_SUCH_DRIVE));
                      }
                      auto files =
                          vendor_sim::detail::ListFiles(comNumber, *drive, pattern, recursive != 0);
                      // An empty match opens no listing, so every listing holds at least one file.
                      if (files.empty()) return ENG_ERROR_NO_MORE_FILES;
                      EngLibrary& library = EngLibrary::Instance();
                      std::lock_guard lock(library.mutex);
                      *find = library.NewHandle();
                      library.finds[*find] = FindState{comNumber, std::move(files), 0};
                      if (status != nullptr) *status = 0;
                      return ENG_OK;
                    });
}

int32_t EngFindName(EngFindHandle find, char* name, uint32_t size, uint32_t* fileSize) {
  return FindCall("EngFindName", find, Arguments(Number(find), Number(size)),
                  [&](EngLibrary&, FindState& state) -> std::int32_t {
                    if (name == nullptr || size == 0) return ENG_ERROR_INVALID_ARGUMENT;
                    // current stays within the files, because listings start non-empty and
                    // EngFindNext never moves past the last one.
                    const auto& file = state.files[state.current];
                    name[0] = '\0';
                    // The name is cleared first, so a buffer that is too small gets an empty
                    // string. The terminator needs one byte more: "a.bin" needs a size of 6.
                    if (file.name.size() >= size) return ENG_ERROR_TEXT_TOO_LONG;
                    std::memcpy(name, file.name.c_str(), file.name.size() + 1);
                    if (fileSize != nullptr) *fileSize = file.size;
                    return ENG_OK;
                  });
}

int32_t EngFindNext(EngFindHandle find) {
  return FindCall("EngFindNext", find, Number(find),
                  [&](EngLibrary&, FindState& state) -> std::int32_t {
                    // At the last file, current stays put, so EngFindName still gives that file.
                    if (state.current + 1 >= state.files.size()) return ENG_ERROR_NO_MORE_FILES;
                    ++state.current;
                    return ENG_OK;
                  });
}

int32_t EngFindClose(EngFindHandle* find) {
  if (find == nullptr) return Record("EngFindClose", 0, "(null)", ENG_ERROR_INVALID_ARGUMENT);
  const EngFindHandle closing = *find;
  const std::int32_t result = FindCall("EngFindClose", closing, Number(closing),
                                       [&](EngLibrary& library, FindState&) -> std::int32_t {
                                         library.finds.erase(closing);
                                         return ENG_OK;
                                       });
  // The caller's handle is zeroed only once the listing is closed. After an injected error the
  // listing stays open and the handle is unchanged.
  if (DidItsWork(result)) *find = 0;
  return result;
}

int32_t EngDeleteFile(EngHandle handle, const char* name, uint16_t* status) {
  return ModuleCall("EngDeleteFile", handle, Arguments(Number(handle), Quoted(name)),
                    [&](int comNumber, const std::int32_t* stopWord) -> std::int32_t {
                      if (const std::int32_t texts = CheckTexts({name}); texts != ENG_OK)
                        return texts;
                      const auto path = vendor_sim::detail::ListedFilePath(comNumber, name);
                      // A name that ListedFilePath cannot map counts as an invalid argument.
                      if (!path) return ENG_ERROR_INVALID_ARGUMENT;
                      std::error_code error;
                      if (!std::filesystem::is_regular_file(*path, error))
                        return ENG_ERROR_FILE_NOT_FOUND;
                      // The wait comes before the removal, so a stop during the default 20 ms
                      // leaves the file in place.
                      if (const std::int32_t ended = EngWaitCode(PacedWait(
                              SimSettings(comNumber).Milliseconds("DeleteMs", 20), stopWord));
                          ended != ENG_OK) {
                        return ended;
                      }
                      if (!std::filesystem::remove(*path, error)) return ENG_ERROR_FILE_ACCESS;
                      EngLibrary& library = EngLibrary::Instance();
                      std::lock_guard lock(library.mutex);
                      // Each deleted name is kept per COM number, in order, after its removal has
                      // succeeded.
                      library.deletedFiles[comNumber].push_back(name);
                      if (status != nullptr) *status = 0;
                      return ENG_OK;
                    });
}

int32_t EngCalDataFolder(EngHandle handle, const char* folder) {
  return ModuleCall("EngCalDataFolder", handle, Arguments(Number(handle), Quoted(folder)),
                    [&](int, const std::int32_t*) -> std::int32_t {
                      if (const std::int32_t texts = CheckTexts({folder}); texts != ENG_OK)
                        return texts;
                      // CheckTexts has already rejected null, so the dereference is reached only
                      // for non-null text. An existing folder is not an error.
                      if (*folder == '\0') return ENG_ERROR_INVALID_ARGUMENT;
                      std::error_code error;
                      std::filesystem::create_directories(vendor_sim::detail::HostPath(folder),
                                                          error);
                      return error ? ENG_ERROR_FILE_ACCESS : ENG_OK;
                    });
}

int32_t EngBackupCalData(EngHandle handle, const EngCalDataRequest* request,
                         const int32_t* stopWord) {
  return CalDataCall("EngBackupCalData", vendor_sim::detail::CalDataCopy::Backup, handle, request,
                     stopWord);
}

// The Alt entry points behave like the plain ones. Only the call name differs, which keeps their
// injected results and log lines apart.
int32_t EngBackupCalDataAlt(EngHandle handle, const EngCalDataRequest* request,
                            const int32_t* stopWord) {
  return CalDataCall("EngBackupCalDataAlt", vendor_sim::detail::CalDataCopy::Backup, handle,
                     request, stopWord);
}

int32_t EngRestoreCalData(EngHandle handle, const EngCalDataRequest* request,
                          const int32_t* stopWord) {
  return CalDataCall("EngRestoreCalData", vendor_sim::detail::CalDataCopy::Restore, handle, request,
                     stopWord);
}

int32_t EngRestoreCalDataAlt(EngHandle handle, const EngCalDataRequest* request,
                             const int32_t* stopWord) {
  return CalDataCall("EngRestoreCalDataAlt", vendor_sim::detail::CalDataCopy::Restore, handle,
                     request, stopWord);
}

int32_t EngAfterBackup(EngHandle handle, uint32_t timeoutMs, const uint32_t* settleMs) {
  const auto cancelled = CancelledFromNow();
  return ModuleCall(
      "EngAfterBackup", handle, Arguments(Number(handle), Number(timeoutMs)),
      [&](int, const std::int32_t* stopWord) -> std::int32_t {
        if (settleMs == nullptr) return ENG_ERROR_INVALID_ARGUMENT;
        // The wait lasts the smaller of the two, so a time-out of 0 returns at once, unlike in the
        // other calls. The call never answers ENG_ERROR_TIMEOUT.
        return EngWaitCode(PacedWait(std::min(*settleMs, timeoutMs), stopWord, cancelled));
      });
}

}  // extern "C"
