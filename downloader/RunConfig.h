// The downloader's settings: RunConfig.ini, the model list, the model files and the NV
// keep-list, held in memory.
#pragma once

#include <afx.h>

#include <mutex>
#include <string_view>

#include "IniFile.h"
#include "win32/characters.h"

// The names of the files that must survive a flash clear, with the numbers their lines carry.
struct CNvKeepList {
  static constexpr int kMaxEntries = 200;
  // 4 characters of UTF-8 and the NUL
  static constexpr int kNameSize = static_cast<int>(win32::CharacterBufferSize(4));

  char Name[kMaxEntries][kNameSize] = {};
  int Number[kMaxEntries] = {};
  int Count = 0;
};

// The GUI thread loads, saves and re-points Ini. Port workers may at any time write through
// RunIni (WritePortState) and take CopyNvList.
class CRunConfig {
 public:
  static constexpr int kMaxModels = 128;
  static constexpr std::size_t kMaxModelNameCharacters = 15;
  static constexpr std::size_t kModelNameSize = win32::CharacterBufferSize(kMaxModelNameCharacters);
  static constexpr int kRomFileCount = 10;
  static constexpr int kFirstPort = 3;
  static constexpr int kLastPort = 20;

  CRunConfig() = default;
  CRunConfig(const CRunConfig&) = delete;
  CRunConfig& operator=(const CRunConfig&) = delete;
  virtual ~CRunConfig() = default;

  void SelectRunConfig();
  void Load();
  void Save();
  void LoadModelList();
  // Returns the number of names taken from text. A name longer than 15 characters is cut to
  // its first 15 in names and kept whole in overlongNames (when given), which holds an empty
  // text for every other name.
  static int SplitModelList(LPCTSTR text, char (&names)[kMaxModels][kModelNameSize],
                            CString* overlongNames = nullptr);
  void LoadModelFile(LPCTSTR modelName);
  // The values of a missing model file, for a model whose file cannot be named.
  void UseDefaultModelValues();
  // Without it every settings path would fall to the file-system root: no file is then read
  // (defaults) and none written.
  bool HasWorkDir() const { return WorkDir[0] != '\0'; }
  // True when at least one entry was loaded.
  bool LoadNvList(int typeNum);
  // Replaces the keep-list with the entries of Type<typeNum>.txt and returns their number; a
  // line of nothing but blanks is no entry. A file that cannot be read whole, has more than
  // 200 entries or a line that is no entry leaves the list empty.
  int ReadNvList(int typeNum);
  void MakeNvListPath(LPCTSTR stem);
  // An entry is a name of 1 to 4 characters, a comma, a number (blanks, an optional sign and
  // digits, at most 9 characters), a comma and a rest of at most 9 characters without a comma;
  // blanks at the end of the line are left out. False for any other line, leaving name and
  // number as they were.
  static bool ParseNvLine(std::string_view line, char (&name)[CNvKeepList::kNameSize], int& number);
  CNvKeepList CopyNvList() const;

  // Writes PortState<port> into RunConfig.ini from any thread; false when the file did not
  // take it (it then keeps its old value).
  bool WritePortState(int port, int state);

  int FatTypeNum = 0;
  int NameIndex = 0;
  int ModelCount = 0;
  char ModelName[kMaxModels][kModelNameSize] = {};
  // Whole text of each name that ModelName holds cut; empty for names that fit. A cut name
  // must never open a model file: it may name another model's.
  CString OverlongModelName[kMaxModels];
  bool EDGE = false;
  bool PollAll = false;
  int PortState[kLastPort + 1] = {};  // indexed by port number, kFirstPort to kLastPort
  CString FormatBeginAddress;
  CString FormatLength;
  int FormatTime = 0;
  int FormatType = 0;
  int Operation = 0;
  CString BootLoader;
  CString Database;
  CString Database2;
  int FlashType = 0;
  CIniFile Ini;  // serves the file of the operation that used it last
  BOOL CheckECOVer = FALSE;
  BOOL CrystalAFC = FALSE;
  BOOL BROMLog = FALSE;
  BOOL ENGLog = FALSE;
  int Clock = 0;
  int Chip = 0;
  int Baudrate = 0;
  CString DownLoadFileName;
  CString DownLoadFileName2;
  CString RomFileName[kRomFileCount];
  // Up to MAX_PATH - 1 characters, as on Windows, whatever letters they are.
  char WorkDir[win32::CharacterBufferSize(MAX_PATH - 1)] = {};
  int PORT = 0;
  int MultiChip = 0;
  int JudgeFlash = 0;
  CString NvListPath;
  CString Directory;
  CIniFile RunIni;  // always serves RunConfig.ini, for writes from any thread

 private:
  CString PathInWorkDir(LPCTSTR relative) const;

  mutable std::mutex m_nvListLock;
  CNvKeepList m_nvList;
};
