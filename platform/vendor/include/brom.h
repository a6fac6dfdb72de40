/* Boot-ROM flashing library: download agent, scatter file, ROM images and boot loader are
 * loaded into two handles; BromDownloadJob then boots a module on a COM port and downloads
 * and formats its flash, reporting progress through the callbacks that its records carry.
 *
 * Every call returns a 32-bit result code, 0 meaning success (BromErrorText returns a text).
 * Texts are 8-bit, NUL-terminated; a path has at most BROM_MAX_PATH_BYTES bytes, whatever
 * characters they make, and a longer one is refused with BROM_ERROR_PATH_TOO_LONG.
 *
 * Threads: BromDownloadJob, BromWriteTargetWord and BromErrorText may be called from several
 * threads at once, with the same DL and DA handle, one download per COM port. The set-up
 * calls answer BROM_BUSY while any download runs. A module has one owner at a time, as a
 * port has: while a download or an engineering-mode connection of either library holds it,
 * a further download or connect on it answers as a busy port.
 *
 * The stop word handed to BromDownloadJob is read with atomic loads all along the job;
 * the caller writes it atomically too (std::atomic_ref or __atomic builtins). */
#ifndef BROM_H
#define BROM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(BROM_BUILD)
#define BROM_API __attribute__((visibility("default")))
#else
#define BROM_API
#endif

/* Handles are values the library hands out, never addresses; 0 is no handle. */
typedef uint32_t BromDaHandle;
typedef uint32_t BromDlHandle;

/* Result codes. */
enum {
  BROM_OK = 0,
  BROM_ERROR_INVALID_ARGUMENT = 1001,
  BROM_ERROR_INVALID_HANDLE = 1002,
  BROM_ERROR_FILE_OPEN = 1003,        /* a file cannot be read */
  BROM_ERROR_DA_FORMAT = 1004,        /* not a download agent file */
  BROM_ERROR_SCATTER_FORMAT = 1005,   /* the scatter file does not follow its format */
  BROM_ERROR_ROM_INDEX = 1006,        /* no such ROM entry */
  BROM_ERROR_ROM_FILE = 1007,         /* a ROM or boot loader image is empty or too large */
  BROM_ERROR_NO_DA = 1008,            /* the DA handle holds no download agent */
  BROM_ERROR_NO_SCATTER = 1009,       /* the DL handle holds no checked scatter file */
  BROM_ERROR_NO_ROM_ENABLED = 1010,   /* nothing to download */
  BROM_ERROR_DA_CHIP_MISMATCH = 1011, /* the download agent does not serve the module's chip */
  BROM_ERROR_STOPPED = 1012,          /* the stop word asked the job to end */
  BROM_ERROR_NO_MODULE = 1013,        /* nothing answers on the COM port */
  BROM_ERROR_PORT_IN_USE = 1014,      /* the module's port has an owner already */
  BROM_ERROR_CHIP_MISMATCH = 1015,    /* the module's chip is not the chip code asked for */
  BROM_ERROR_WRITE = 1016,            /* writing into the module failed */
  BROM_ERROR_PATH_TOO_LONG = 1017,    /* a path, or an image path that a scatter file names,
                                         is longer than BROM_MAX_PATH_BYTES */
  BROM_ERROR_NO_BOOT_LOADER = 1018,   /* a NAND download without a loaded boot loader */
  BROM_BUSY = 5005,                   /* a download uses the handles */
  BROM_ERROR_BOOT = 6000              /* 6000 and above: the boot ROM failed; the boot result's
                                         mspErrorCode holds the module's own code */
};

/* Value of the stop word that asks a running job to end. */
#define BROM_STOP_REQUEST 9876

/* Number of ROM entries that one scatter file may hold. */
#define BROM_MAX_ROMS 64

/* A path has at most this many bytes; a buffer of BROM_PATH_SIZE holds it with its zero. */
#define BROM_MAX_PATH_BYTES 255
#define BROM_PATH_SIZE 256

/* Callbacks. Each gets the context word stored beside it in its record. */
typedef int32_t (*BromStartCallback)(void* context);
typedef int32_t (*BromProgressCallback)(uint32_t percent, uint32_t doneBytes, uint32_t totalBytes,
                                        void* context);
typedef int32_t (*BromFormatStartCallback)(uint32_t nandFlash, uint32_t beginAddress,
                                           uint32_t length, void* context);
typedef int32_t (*BromFormatProgressCallback)(uint32_t percent, void* context);
/* Called once the module has booted. target and port identify the running job; they are
 * what BromWriteTargetWord expects as its first two arguments. */
typedef int32_t (*BromAfterBootHook)(uint32_t target, uint32_t port, void* context);

/* ROM table entry, as BromGetRomInfo fills it. */
typedef struct BromRomInfo {
  char name[80];                 /* 0 */
  char filePath[BROM_PATH_SIZE]; /* 80: the image file the scatter file names */
  uint32_t index;                /* 336 */
  uint32_t beginAddress;         /* 340 */
  uint32_t imageLoaded;          /* 344: non-zero once BromSetRomFile took a file */
  uint32_t enabled;              /* 348 */
} BromRomInfo;

/* The records of BromDownloadJob. Offsets in comments are those of a 32-bit build, where
 * pointers take 4 bytes; on a 64-bit build the members after a pointer move. Bytes the
 * caller does not use are 0. */

typedef struct BromPortRecord {
  uint8_t comNumber;       /* 0 */
  uint8_t padding[3];      /* 1 */
  int32_t baudCode;        /* 4 */
  uint32_t readTimeoutMs;  /* 8: 0x0FFFFFFF waits as long as it takes */
  uint32_t writeTimeoutMs; /* 12 */
} BromPortRecord;

typedef struct BromBootRecord {
  int32_t chipCode;                  /* 0: 254 detects the chip; the job writes back the
                                        module's chip code */
  int32_t clockCode;                 /* 4 */
  uint32_t bootTimeoutMs;            /* 8 */
  uint32_t bootMode;                 /* 12 */
  uint8_t reserved16[8];             /* 16 */
  BromAfterBootHook onAfterBoot;     /* 24 */
  void* afterBootContext;            /* 28 */
  uint32_t afterBootEnable;          /* 32: non-zero calls the hook */
  uint8_t reserved36[48];            /* 36 */
  BromDaHandle daHandle;             /* 84 */
  BromStartCallback onDaStart;       /* 88 */
  void* daStartContext;              /* 92 */
  BromProgressCallback onDaProgress; /* 96 */
  void* daProgressContext;           /* 100 */
  uint8_t reserved104[4];            /* 104 */
  void* spareCallback;               /* 108: never called by this library */
  void* spareContext;                /* 112 */
  uint8_t reserved116[24];           /* 116 */
  uint32_t daOption;                 /* 140 */
  uint8_t reserved144[4];            /* 144 */
  const uint32_t* bootFlags;         /* 148: address of a word read during the call */
  uint8_t reserved152[80];           /* 152 */
} BromBootRecord;

/* Filled by the library. The after-boot hook's context is usually the address of byte 4,
 * which puts hwVersion 72 bytes after it. */
typedef struct BromBootResult {
  int32_t chipCode;          /* 0: the module's chip */
  uint8_t reserved4[72];     /* 4 */
  uint32_t hwVersion;        /* 76: the module's hardware version */
  uint8_t reserved80[68];    /* 80 */
  uint8_t mspErrorCode;      /* 148: the module's own code when the result is 6000 or more */
  uint8_t reserved149[1687]; /* 149 */
} BromBootResult;

typedef struct BromDownloadRecord {
  BromDlHandle dlHandle;                       /* 0 */
  uint8_t reserved4[8];                        /* 4 */
  BromStartCallback onDownloadStart;           /* 12 */
  void* downloadStartContext;                  /* 16 */
  BromProgressCallback onDownloadProgress;     /* 20 */
  void* downloadProgressContext;               /* 24 */
  void* spareCallback1;                        /* 28: the spare callbacks are never called */
  void* spareContext1;                         /* 32 */
  void* spareCallback2;                        /* 36 */
  void* spareContext2;                         /* 40 */
  void* spareCallback3;                        /* 44 */
  void* spareContext3;                         /* 48 */
  uint8_t reserved52[68];                      /* 52 */
  uint32_t formatEnable;                       /* 120: non-zero runs the format stage */
  uint32_t formatAutoArea;                     /* 124 */
  uint32_t nandFlash;                          /* 128 */
  uint32_t formatBegin;                        /* 132 */
  uint32_t formatLength;                       /* 136 */
  BromFormatStartCallback onFormatStart;       /* 140 */
  void* formatStartContext;                    /* 144 */
  BromFormatProgressCallback onFormatProgress; /* 148 */
  void* formatProgressContext;                 /* 152 */
  uint8_t reserved156[28];                     /* 156 */
  uint32_t checkEco;                           /* 184 */
  uint8_t reserved188[4];                      /* 188 */
  uint32_t skipFormatArea;                     /* 192 */
  uint16_t skipFormatDelayMs;                  /* 196 */
  uint8_t reserved198[22];                     /* 198 */
} BromDownloadRecord;

/* Filled by the library. */
typedef struct BromDownloadResult {
  uint32_t romsWritten;    /* 0 */
  uint32_t bytesWritten;   /* 4 */
  uint8_t reserved8[1504]; /* 8 */
} BromDownloadResult;

/* Debug log: a plain text file "BromDebug.log" in the working directory, one line a call. */
BROM_API int32_t BromDebugLogOn(void);
BROM_API int32_t BromDebugLogOff(void);

BROM_API int32_t BromCreateDaHandle(BromDaHandle* da);
BROM_API int32_t BromCreateDlHandle(BromDlHandle* dl);
/* Sets the handle to 0. A running download keeps the handles it started with. A handle of
 * 0 or one already destroyed does no harm. */
BROM_API int32_t BromDestroyDaHandle(BromDaHandle* da);
BROM_API int32_t BromDestroyDlHandle(BromDlHandle* dl);

BROM_API int32_t BromLoadDa(BromDaHandle da, const char* path, int32_t option);
BROM_API int32_t BromSetDlOption(BromDlHandle dl, int32_t option);
BROM_API int32_t BromLoadScatter(BromDlHandle dl, const char* path);
BROM_API int32_t BromCheckScatter(BromDlHandle dl, const char* path, int32_t level, int32_t flags);
BROM_API int32_t BromGetRomCount(BromDlHandle dl, uint16_t* count);
/* Fills at most capacity entries, in scatter-file order. */
BROM_API int32_t BromGetRomInfo(BromDlHandle dl, BromRomInfo* table, int32_t capacity);
BROM_API int32_t BromSetRomFile(BromDlHandle dl, int32_t index, const char* path);
BROM_API int32_t BromEnableRom(BromDlHandle dl, int32_t index, int32_t enable);
BROM_API int32_t BromLoadBootLoader(BromDlHandle dl, const char* path);
BROM_API int32_t BromEnableBootLoader(BromDlHandle dl, int32_t enable);

/* Boots the module on port->comNumber and runs the download agent, download and format
 * stages, calling the records' callbacks on the calling thread. The records must live until
 * the call returns. */
BROM_API int32_t BromDownloadJob(const BromPortRecord* port, BromBootRecord* boot,
                                 BromBootResult* bootResult, const BromDownloadRecord* download,
                                 BromDownloadResult* downloadResult, const int32_t* stopWord);

/* Writes count 32-bit values into the module's memory; valid from the after-boot hook. */
BROM_API int32_t BromWriteTargetWord(uint32_t target, uint32_t port, uint32_t address,
                                     const uint32_t* values, uint32_t count);

/* A text for any code; the text lives as long as the library. */
BROM_API const char* BromErrorText(int32_t code);

#ifdef __cplusplus
}

static_assert(sizeof(BromRomInfo) == 352, "ROM table entry");
static_assert(offsetof(BromRomInfo, name) == 0, "ROM name");
static_assert(offsetof(BromRomInfo, filePath) == 80, "ROM file path");
static_assert(sizeof(((BromRomInfo*)0)->filePath) == 256, "ROM file path buffer");
static_assert(offsetof(BromRomInfo, index) == 336, "ROM index");
static_assert(sizeof(BromPortRecord) == 16, "port record");
static_assert(offsetof(BromPortRecord, comNumber) == 0, "COM number");
static_assert(offsetof(BromPortRecord, baudCode) == 4, "baud code");
static_assert(offsetof(BromPortRecord, readTimeoutMs) == 8, "read time-out");
static_assert(offsetof(BromPortRecord, writeTimeoutMs) == 12, "write time-out");
static_assert(offsetof(BromBootRecord, chipCode) == 0, "chip code");
static_assert(offsetof(BromBootRecord, clockCode) == 4, "clock code");
static_assert(offsetof(BromBootRecord, bootTimeoutMs) == 8, "boot time-out");
static_assert(offsetof(BromBootRecord, bootMode) == 12, "boot mode");
static_assert(offsetof(BromBootRecord, onAfterBoot) == 24, "after-boot hook");
static_assert(sizeof(BromBootResult) == 1836, "boot result");
static_assert(offsetof(BromBootResult, hwVersion) == 76, "hardware version");
static_assert(offsetof(BromBootResult, mspErrorCode) == 148, "module error code");
static_assert(sizeof(BromDownloadResult) == 1512, "download result");
static_assert(offsetof(BromDownloadRecord, dlHandle) == 0, "DL handle");
static_assert(sizeof(((BromDownloadRecord*)0)->skipFormatDelayMs) == 2, "16-bit word");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(BromBootRecord) == 232, "boot record");
static_assert(offsetof(BromBootRecord, afterBootContext) == 28, "after-boot context");
static_assert(offsetof(BromBootRecord, afterBootEnable) == 32, "after-boot enable");
static_assert(offsetof(BromBootRecord, daHandle) == 84, "DA handle");
static_assert(offsetof(BromBootRecord, onDaStart) == 88, "DA start");
static_assert(offsetof(BromBootRecord, daStartContext) == 92, "DA start context");
static_assert(offsetof(BromBootRecord, onDaProgress) == 96, "DA progress");
static_assert(offsetof(BromBootRecord, daProgressContext) == 100, "DA progress context");
static_assert(offsetof(BromBootRecord, spareCallback) == 108, "spare callback");
static_assert(offsetof(BromBootRecord, spareContext) == 112, "spare context");
static_assert(offsetof(BromBootRecord, daOption) == 140, "DA option");
static_assert(offsetof(BromBootRecord, bootFlags) == 148, "boot flags");
static_assert(sizeof(BromDownloadRecord) == 220, "download record");
static_assert(offsetof(BromDownloadRecord, onDownloadStart) == 12, "download start");
static_assert(offsetof(BromDownloadRecord, downloadStartContext) == 16, "download context");
static_assert(offsetof(BromDownloadRecord, onDownloadProgress) == 20, "download progress");
static_assert(offsetof(BromDownloadRecord, downloadProgressContext) == 24, "progress context");
static_assert(offsetof(BromDownloadRecord, spareCallback1) == 28, "spare callback 1");
static_assert(offsetof(BromDownloadRecord, spareContext1) == 32, "spare context 1");
static_assert(offsetof(BromDownloadRecord, spareCallback2) == 36, "spare callback 2");
static_assert(offsetof(BromDownloadRecord, spareContext2) == 40, "spare context 2");
static_assert(offsetof(BromDownloadRecord, spareCallback3) == 44, "spare callback 3");
static_assert(offsetof(BromDownloadRecord, spareContext3) == 48, "spare context 3");
static_assert(offsetof(BromDownloadRecord, formatEnable) == 120, "format enable");
static_assert(offsetof(BromDownloadRecord, formatAutoArea) == 124, "format auto area");
static_assert(offsetof(BromDownloadRecord, nandFlash) == 128, "NAND flash");
static_assert(offsetof(BromDownloadRecord, formatBegin) == 132, "format begin");
static_assert(offsetof(BromDownloadRecord, formatLength) == 136, "format length");
static_assert(offsetof(BromDownloadRecord, onFormatStart) == 140, "format start");
static_assert(offsetof(BromDownloadRecord, formatStartContext) == 144, "format start context");
static_assert(offsetof(BromDownloadRecord, onFormatProgress) == 148, "format progress");
static_assert(offsetof(BromDownloadRecord, formatProgressContext) == 152, "format context");
static_assert(offsetof(BromDownloadRecord, checkEco) == 184, "check ECO");
static_assert(offsetof(BromDownloadRecord, skipFormatArea) == 192, "skip format area");
static_assert(offsetof(BromDownloadRecord, skipFormatDelayMs) == 196, "skip format delay");
#endif
#endif /* __cplusplus */

#endif /* BROM_H */
