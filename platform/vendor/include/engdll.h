/* Engineering-mode library: connects to a module in engineering mode over a COM port, lists
 * and deletes files on it, backs up and restores its calibration data, resets it to its
 * factory defaults and asks what it supports.
 *
 * Every call returns a 32-bit result code, 0 meaning success (EngErrorText returns a text).
 * 77 and 79 report a call that did its work with a warning. Texts are 8-bit, NUL-terminated;
 * a name or path has at most ENG_MAX_TEXT_BYTES bytes, whatever characters they make, and a
 * longer one is refused with ENG_ERROR_TEXT_TOO_LONG, as is a name that does not fit the
 * caller's buffer.
 *
 * Threads: every call may come from any thread; sequences on different COM ports run at
 * once. A module has one owner at a time: a connect while another handle is connected to it
 * or a download of the flashing library runs on it answers ENG_ERROR_PORT_IN_USE. A stop word
 * handed in is read with atomic loads all along the call; the caller
 * writes it atomically too (std::atomic_ref or __atomic builtins). */
#ifndef ENGDLL_H
#define ENGDLL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ENGDLL_BUILD)
#define ENGDLL_API __attribute__((visibility("default")))
#else
#define ENGDLL_API
#endif

/* Handles are values the library hands out, never addresses; 0 is no handle. */
typedef uint32_t EngHandle;
typedef uint32_t EngFindHandle;

/* Result codes. */
enum {
  ENG_OK = 0,
  ENG_ERROR_INVALID_ARGUMENT = 2,
  ENG_ERROR_INVALID_HANDLE = 3,
  ENG_ERROR_NOT_CONNECTED = 4,
  ENG_ERROR_NO_MODULE = 5,   /* nothing answers on the COM port */
  ENG_ERROR_PORT_IN_USE = 6, /* the module's port has an owner already */
  ENG_ERROR_STOPPED = 7,     /* the stop word asked the call to end */
  ENG_ERROR_CANCELLED = 8,   /* EngCancel ended the call */
  ENG_ERROR_TIMEOUT = 9,
  ENG_ERROR_FILE_NOT_FOUND = 10,  /* no such file on the module */
  ENG_ERROR_FILE_ACCESS = 11,     /* a file could not be read, written or deleted */
  ENG_ERROR_NOT_SUPPORTED = 12,   /* the module lacks the function asked for */
  ENG_ERROR_CALDATA_LIST = 13,    /* the calibration item list cannot be used */
  ENG_ERROR_CALDATA_MISSING = 14, /* a calibration item is missing */
  ENG_ERROR_NO_SUCH_DRIVE = 18,   /* the module has no such root */
  ENG_ERROR_PATH_NOT_FOUND = 20,
  ENG_ERROR_NO_MORE_FILES = 21,
  ENG_ERROR_TEXT_TOO_LONG = 22, /* a name or path does not fit its buffer */
  ENG_WARNING_PARTIAL = 77,     /* done, with a warning from the module */
  ENG_WARNING_RETRIED = 79      /* done, after the module asked to repeat */
};

/* Value of the stop word that asks a running call to end. */
#define ENG_STOP_REQUEST 9876

/* A name or path has at most this many bytes; ENG_TEXT_SIZE holds it with its zero. */
#define ENG_MAX_TEXT_BYTES 255
#define ENG_TEXT_SIZE 256

typedef void (*EngNotifyCallback)(uint32_t value);
/* Called while a connect goes on: stage 1 port opened, 2 module answered, 3 connected. */
typedef int32_t (*EngConnectCallback)(uint32_t stage, uint32_t percent, void* context);
/* Called while calibration data are copied: done items of total, from 0 to total. */
typedef void (*EngProgressCallback)(uint32_t total, uint32_t done, void* context);

/* Offsets in comments are those of a 32-bit build, where pointers take 4 bytes; on a 64-bit
 * build the members after a pointer move. Words the caller does not use are 0. */
typedef struct EngConnectRequest {
  uint32_t comNumber;           /* 0 */
  uint32_t table[12];           /* 4: connect settings table */
  uint32_t connectMode;         /* 52 */
  int32_t chipCode;             /* 56 */
  int32_t clockCode;            /* 60 */
  uint32_t handshakeTimeoutMs;  /* 64 */
  uint32_t syncMode;            /* 68 */
  void* spareCallback;          /* 72: never called by this library */
  void* spareContext;           /* 76 */
  EngConnectCallback onConnect; /* 80 */
  void* connectContext;         /* 84 */
  uint32_t reportMode;          /* 88 */
  uint32_t reserved92[5];       /* 92 */
  void* auxContext1;            /* 112 */
  uint32_t auxWord1;            /* 116 */
  void* auxContext2;            /* 120 */
  uint32_t auxWord2;            /* 124 */
  uint32_t timeoutMs;           /* 128: the longest the connect may take */
} EngConnectRequest;

/* Filled by a good EngConnect. */
typedef struct EngConnectReport {
  int32_t chipCode;         /* 0 */
  int32_t clockCode;        /* 4 */
  uint32_t hwVersion;       /* 8 */
  char softwareVersion[64]; /* 12 */
  uint8_t reserved76[60];   /* 76 */
} EngConnectReport;

typedef struct EngCalDataRequest {
  const char* itemListPath;       /* 0: the file naming the calibration items ("BR.ini") */
  const char* folder;             /* 4: the folder that holds one file per item */
  EngProgressCallback onProgress; /* 8 */
  void* progressContext;          /* 12 */
} EngCalDataRequest;

ENGDLL_API int32_t EngInitLibrary(EngNotifyCallback callback);
/* Debug log: a plain text file "EngDebug.log" in the working directory, one line a call. */
ENGDLL_API int32_t EngDebugLogOn(void);
ENGDLL_API int32_t EngDebugLogOff(void);

/* Every call hands out a new handle. */
ENGDLL_API int32_t EngGetHandle(EngHandle* handle);
/* The callback hears 1 when the handle has connected and 0 when it has disconnected. */
ENGDLL_API int32_t EngRegisterCallback(EngHandle handle, EngNotifyCallback callback);

/* Waits until the module on request->comNumber answers, at most request->timeoutMs; ends
 * early with ENG_ERROR_STOPPED when the stop word holds ENG_STOP_REQUEST and with
 * ENG_ERROR_CANCELLED on EngCancel. */
ENGDLL_API int32_t EngConnect(EngHandle handle, const EngConnectRequest* request,
                              const int32_t* stopWord, EngConnectReport* report);
/* A handle that is not connected disconnects without complaint. */
ENGDLL_API int32_t EngDisconnect(EngHandle handle);
/* A text for any code; the text lives as long as the library. */
ENGDLL_API const char* EngErrorText(int32_t code);
/* Ends every call that waits for a module, on every port. */
ENGDLL_API int32_t EngCancel(void);

/* 0 when the connected module has the named function. */
ENGDLL_API int32_t EngQueryFunction(EngHandle handle, uint32_t timeoutMs, const char* functionName);
ENGDLL_API int32_t EngFactoryReset(EngHandle handle, uint32_t timeoutMs);

/* Lists the files under root ("Z:\" or "C:\") whose names match pattern ("*.*" for all),
 * subfolders too when recursive is non-zero. Names are listed as full paths from the root,
 * as EngDeleteFile takes them. */
ENGDLL_API int32_t EngFindFirst(EngHandle handle, const char* root, const char* pattern,
                                int32_t recursive, EngFindHandle* find, uint16_t* status);
/* The current file's name and its size in bytes. A name that needs more than size bytes
 * with its zero is refused with ENG_ERROR_TEXT_TOO_LONG and leaves name empty: a cut name
 * would name another file. */
ENGDLL_API int32_t EngFindName(EngFindHandle find, char* name, uint32_t size, uint32_t* fileSize);
/* 0 (or 79) when a further file is current; ENG_ERROR_NO_MORE_FILES at the end. */
ENGDLL_API int32_t EngFindNext(EngFindHandle find);
/* Sets the find handle to 0. */
ENGDLL_API int32_t EngFindClose(EngFindHandle* find);
ENGDLL_API int32_t EngDeleteFile(EngHandle handle, const char* name, uint16_t* status);

/* Prepares the calibration folder: creates it when missing. */
ENGDLL_API int32_t EngCalDataFolder(EngHandle handle, const char* folder);
/* Copies every item that the item list names from the module into the folder, creating the
 * folder when needed. The two forms differ only in how they ask the module. */
ENGDLL_API int32_t EngBackupCalData(EngHandle handle, const EngCalDataRequest* request,
                                    const int32_t* stopWord);
ENGDLL_API int32_t EngBackupCalDataAlt(EngHandle handle, const EngCalDataRequest* request,
                                       const int32_t* stopWord);
/* Writes every item back into the module; nothing is written unless every item is there. */
ENGDLL_API int32_t EngRestoreCalData(EngHandle handle, const EngCalDataRequest* request,
                                     const int32_t* stopWord);
ENGDLL_API int32_t EngRestoreCalDataAlt(EngHandle handle, const EngCalDataRequest* request,
                                        const int32_t* stopWord);
/* Lets the module settle after a backup: waits *settleMs, at most timeoutMs. */
ENGDLL_API int32_t EngAfterBackup(EngHandle handle, uint32_t timeoutMs, const uint32_t* settleMs);

#ifdef __cplusplus
}

static_assert(sizeof(EngConnectReport) == 136, "connect report");
static_assert(offsetof(EngConnectRequest, comNumber) == 0, "COM number");
static_assert(offsetof(EngConnectRequest, table) == 4, "table");
static_assert(sizeof(((EngConnectRequest*)0)->table) == 48, "twelve table words");
static_assert(offsetof(EngConnectRequest, connectMode) == 52, "connect mode");
static_assert(offsetof(EngConnectRequest, chipCode) == 56, "chip code");
static_assert(offsetof(EngConnectRequest, clockCode) == 60, "clock code");
static_assert(offsetof(EngConnectRequest, handshakeTimeoutMs) == 64, "handshake time-out");
static_assert(offsetof(EngConnectRequest, syncMode) == 68, "sync mode");
static_assert(offsetof(EngConnectRequest, spareCallback) == 72, "spare callback");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(EngConnectRequest) == 132, "connect request");
static_assert(offsetof(EngConnectRequest, spareContext) == 76, "spare context");
static_assert(offsetof(EngConnectRequest, onConnect) == 80, "connect callback");
static_assert(offsetof(EngConnectRequest, connectContext) == 84, "connect context");
static_assert(offsetof(EngConnectRequest, reportMode) == 88, "report mode");
static_assert(offsetof(EngConnectRequest, reserved92) == 92, "five empty words");
static_assert(offsetof(EngConnectRequest, auxContext1) == 112, "first aux context");
static_assert(offsetof(EngConnectRequest, auxWord1) == 116, "first aux word");
static_assert(offsetof(EngConnectRequest, auxContext2) == 120, "second aux context");
static_assert(offsetof(EngConnectRequest, auxWord2) == 124, "second aux word");
static_assert(offsetof(EngConnectRequest, timeoutMs) == 128, "time-out");
static_assert(sizeof(EngCalDataRequest) == 16, "calibration request");
static_assert(offsetof(EngCalDataRequest, itemListPath) == 0, "item list path");
static_assert(offsetof(EngCalDataRequest, folder) == 4, "calibration folder");
static_assert(offsetof(EngCalDataRequest, onProgress) == 8, "progress callback");
static_assert(offsetof(EngCalDataRequest, progressContext) == 12, "progress context");
#endif
#endif /* __cplusplus */

#endif /* ENGDLL_H */
