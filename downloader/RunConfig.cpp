#include "RunConfig.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr LPCTSTR kRunSection = "RUN";
constexpr int kNvLineBufferSize = 100;
constexpr int kNvStemSize = 100;
constexpr std::size_t kNvNameLength = 4;
constexpr std::size_t kNvFieldLength = 9;
// An entry takes far less of a line: one that holds more than blanks beyond it is none.
constexpr std::size_t kNvLineKept = kNvLineBufferSize - 1;
// The C locale's blanks.
constexpr char kNvBlanks[] = " \t\n\v\f\r";
constexpr char kNvNumberBlanks[] = " \t";
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr std::size_t kUtf8BomLength = sizeof kUtf8Bom - 1;

constexpr int kDefaultChip = 254;
constexpr int kDefaultClock = 1;
constexpr int kDefaultFlashType = 0;
constexpr int kDefaultFatTypeNum = 0;

CString PortStateKey(int port) {
  CString key;
  key.Format("PortState%d", port);
  return key;
}

static_assert(win32::CharacterBufferSize(kNvNameLength) == CNvKeepList::kNameSize);

// Blanks, an optional sign, decimal digits and blanks; nothing for any other field.
std::optional<int> ReadNumber(std::string_view field) {
  const std::size_t first = field.find_first_not_of(kNvNumberBlanks);
  if (first == std::string_view::npos) return std::nullopt;
  field = field.substr(first, field.find_last_not_of(kNvNumberBlanks) + 1 - first);
  const bool negative = field.front() == '-';
  if (field.front() == '-' || field.front() == '+') field.remove_prefix(1);
  if (field.empty()) return std::nullopt;
  int value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

bool Fits(std::string_view text, std::size_t characters) {
  return win32::CharacterCount(text) <= characters;
}

// Leaves the file just after a UTF-8 byte-order mark at its start, or at its start: the
// pieces read from there are those of the same file without the mark.
void SkipByteOrderMark(CStdioFile& file) {
  char start[kUtf8BomLength + 1] = {};
  file.SeekToBegin();
  const bool marked = file.ReadString(start, sizeof start) != nullptr &&
                      std::memcmp(start, kUtf8Bom, kUtf8BomLength) == 0;
  if (!marked) file.SeekToBegin();
}

// One piece of a line as the file gave it, NULs inside it included; nothing at the end.
std::optional<std::string_view> ReadPiece(CStdioFile& file, char (&buffer)[kNvLineBufferSize]) {
  // The bytes after the piece's closing NUL keep this filling, so the last NUL ends the piece.
  std::memset(buffer, 1, sizeof buffer);
  if (file.ReadString(buffer, kNvLineBufferSize) == nullptr) return std::nullopt;
  const std::string_view filled(buffer, sizeof buffer);
  return filled.substr(0, filled.rfind('\0'));
}

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(kNvBlanks) == std::string_view::npos;
}

// A line of nothing but blanks (an extra Enter at the end) is no entry; every other line must
// be one, or the list is unreadable.
bool AddNvLine(CNvKeepList& list, std::string_view line, bool longerThanKept) {
  if (longerThanKept) return false;
  if (IsBlank(line)) return true;
  if (list.Count == CNvKeepList::kMaxEntries) return false;
  if (!CRunConfig::ParseNvLine(line, list.Name[list.Count], list.Number[list.Count])) return false;
  ++list.Count;
  return true;
}

// False when the file cannot be opened or read to its end, or holds a line that is no entry
// or more entries than the list.
bool ReadNvEntries(LPCTSTR path, CNvKeepList& list) {
  CStdioFile file;
  if (!file.Open(path, CFile::modeRead | CFile::typeText)) return false;
  try {
    SkipByteOrderMark(file);
    char buffer[kNvLineBufferSize];
    std::string line;  // the current line's start, from the pieces read so far
    bool longerThanKept = false;
    while (const auto piece = ReadPiece(file, buffer)) {
      const std::size_t taken = std::min(kNvLineKept - line.size(), piece->size());
      line.append(piece->substr(0, taken));
      longerThanKept = longerThanKept || !IsBlank(piece->substr(taken));
      if (!piece->ends_with('\n')) continue;
      if (!AddNvLine(list, line, longerThanKept)) return false;
      line.clear();
      longerThanKept = false;
    }
    // The last line may have no line end.
    return AddNvLine(list, line, longerThanKept);
  } catch (const CFileException&) {
    return false;
  }
}

}  // namespace

// A path below the working directory; empty, so that no file is touched, without one.
CString CRunConfig::PathInWorkDir(LPCTSTR relative) const {
  return HasWorkDir() ? CString(WorkDir) + "\\" + relative : CString();
}

void CRunConfig::SelectRunConfig() {
  const CString path = PathInWorkDir("RunConfig.ini");
  Ini.SetPath(path);
  RunIni.SetPath(path);
}

void CRunConfig::Load() {
  SelectRunConfig();
  PORT = Ini.GetInt(kRunSection, "PORT", 0);
  MultiChip = Ini.GetInt(kRunSection, "MultiChip", 0);
  JudgeFlash = Ini.GetInt(kRunSection, "Judge Flash", 0);
  DownLoadFileName = Ini.GetWholeString(kRunSection, "DownLoadFileName", "");
  DownLoadFileName2 = Ini.GetWholeString(kRunSection, "DownLoadFileName2", "");
  RomFileName[0] = Ini.GetWholeString(kRunSection, "DownLoadRomFileName", "");
  CheckECOVer = Ini.GetBool(kRunSection, "CheckECOVer", false);
  CrystalAFC = Ini.GetBool(kRunSection, "CrystalAFC", true);
  RomFileName[1] = Ini.GetWholeString(kRunSection, "SecondRom", "");
  RomFileName[2] = Ini.GetWholeString(kRunSection, "ThirdRom", "");
  BootLoader = Ini.GetWholeString(kRunSection, "BootLoader", "");
  Database = Ini.GetWholeString(kRunSection, "Database", "");
  Database2 = Ini.GetWholeString(kRunSection, "Database2", "");
  Operation = Ini.GetInt(kRunSection, "Operation", 0);
  FormatType = Ini.GetInt(kRunSection, "FormatType", 0);
  FormatBeginAddress = Ini.GetWholeString(kRunSection, "FormatBeginAddress", "0x00E00000");
  FormatLength = Ini.GetWholeString(kRunSection, "FormatLength", "0x00200000");
  FormatTime = Ini.GetInt(kRunSection, "FormatTime", 1);
  BROMLog = Ini.GetBool(kRunSection, "BROMLog", false);
  ENGLog = Ini.GetBool(kRunSection, "ENGLog", false);
  EDGE = Ini.GetBool(kRunSection, "EDGE", false);
  PollAll = Ini.GetBool(kRunSection, "PollAll", false);
  for (int port = kFirstPort; port <= kLastPort; ++port)
    PortState[port] = Ini.GetInt(kRunSection, PortStateKey(port), 0);
  NameIndex = Ini.GetInt(kRunSection, "NameIndex", 0);
  Baudrate = Ini.GetInt(kRunSection, "Baudrate", 1);
}

void CRunConfig::Save() {
  SelectRunConfig();
  if (!HasWorkDir()) return;
  Ini.WriteInt(kRunSection, "PORT", PORT);
  Ini.WriteInt(kRunSection, "MultiChip", MultiChip);
  Ini.WriteInt(kRunSection, "Judge Flash", JudgeFlash);
  Ini.WriteBool(kRunSection, "BROMLog", BROMLog != 0);
  Ini.WriteBool(kRunSection, "ENGLog", ENGLog != 0);
  Ini.WriteString(kRunSection, "DownLoadFileName", DownLoadFileName);
  Ini.WriteString(kRunSection, "DownLoadFileName2", DownLoadFileName2);
  Ini.WriteString(kRunSection, "DownLoadRomFileName", RomFileName[0]);
  Ini.WriteBool(kRunSection, "CheckECOVer", CheckECOVer != 0);
  Ini.WriteBool(kRunSection, "CrystalAFC", CrystalAFC != 0);
  Ini.WriteInt(kRunSection, "Baudrate", Baudrate);
  Ini.WriteString(kRunSection, "SecondRom", RomFileName[1]);
  Ini.WriteString(kRunSection, "ThirdRom", RomFileName[2]);
  Ini.WriteString(kRunSection, "BootLoader", BootLoader);
  Ini.WriteString(kRunSection, "Database", Database);
  Ini.WriteString(kRunSection, "Database2", Database2);
  Ini.WriteInt(kRunSection, "Operation", Operation);
  Ini.WriteInt(kRunSection, "FormatTime", FormatTime);
  Ini.WriteBool(kRunSection, "EDGE", EDGE);
  Ini.WriteInt(kRunSection, "NameIndex", NameIndex);
}

void CRunConfig::LoadModelList() {
  Ini.SetPath(PathInWorkDir("Name\\Project.ini"));
  // Whole: 128 names of 15 characters need far more than one value buffer.
  const CString list = Ini.GetWholeString("Mobile Type", "List", "T40;");
  for (CString& name : OverlongModelName) name.Empty();
  ModelCount = SplitModelList(list, ModelName, OverlongModelName);
}

int CRunConfig::SplitModelList(LPCTSTR text, char (&names)[kMaxModels][kModelNameSize],
                               CString* overlongNames) {
  const char* nameStart = text ? text : "";
  int count = 0;
  for (const char* c = nameStart; *c != '\0' && count < kMaxModels; ++c) {
    if (*c != ';') continue;
    const std::string_view name(nameStart, static_cast<std::size_t>(c - nameStart));
    // Cut between characters, never inside one.
    const std::size_t kept = win32::CharacterPrefixSize(name, kMaxModelNameCharacters);
    std::memset(names[count], 0, kModelNameSize);
    std::memcpy(names[count], name.data(), kept);
    if (overlongNames != nullptr)
      overlongNames[count] =
          kept < name.size() ? CString(name.data(), static_cast<int>(name.size())) : "";
    ++count;
    nameStart = c + 1;
  }
  return count;
}

void CRunConfig::LoadModelFile(LPCTSTR modelName) {
  CString path;
  if (HasWorkDir()) path.Format("%s\\Name\\%s.ini", WorkDir, modelName ? modelName : "");
  Ini.SetPath(path);
  Chip = Ini.GetInt("SET", "Chip", kDefaultChip);
  Clock = Ini.GetInt("SET", "Clock", kDefaultClock);
  FlashType = Ini.GetInt("SET", "FlashType", kDefaultFlashType);
  FatTypeNum = Ini.GetInt("SET", "FatTypeNum", kDefaultFatTypeNum);
}

void CRunConfig::UseDefaultModelValues() {
  Chip = kDefaultChip;
  Clock = kDefaultClock;
  FlashType = kDefaultFlashType;
  FatTypeNum = kDefaultFatTypeNum;
}

bool CRunConfig::LoadNvList(int typeNum) {
  return ReadNvList(typeNum) != 0;
}

int CRunConfig::ReadNvList(int typeNum) {
  char stem[kNvStemSize];
  std::snprintf(stem, sizeof stem, "Type%d", typeNum);
  MakeNvListPath(stem);
  CNvKeepList list;
  if (!ReadNvEntries(NvListPath, list)) list = CNvKeepList{};
  // Published whole, so that a worker's copy never sees a list being read.
  std::lock_guard lock(m_nvListLock);
  m_nvList = list;
  return m_nvList.Count;
}

void CRunConfig::MakeNvListPath(LPCTSTR stem) {
  NvListPath = Directory.IsEmpty() ? CString() : Directory + "\\" + stem + ".txt";
}

// Only a name, a comma, a number, a comma and a short rest make an entry. Whatever else a
// damaged line would give could keep the wrong files: an empty name is found in every file
// name and keeps them all, and of two pairs on a line only the second would be kept.
bool CRunConfig::ParseNvLine(std::string_view line, char (&name)[CNvKeepList::kNameSize],
                             int& number) {
  line = line.substr(0, line.find_last_not_of(kNvBlanks) + 1);
  if (line.find('\0') != std::string_view::npos) return false;
  const std::size_t nameEnd = line.find(',');
  const std::size_t numberEnd =
      nameEnd == std::string_view::npos ? nameEnd : line.find(',', nameEnd + 1);
  if (numberEnd == std::string_view::npos) return false;
  const std::string_view nameField = line.substr(0, nameEnd);
  const std::string_view numberField = line.substr(nameEnd + 1, numberEnd - nameEnd - 1);
  const std::string_view rest = line.substr(numberEnd + 1);
  if (nameField.empty() || !Fits(nameField, kNvNameLength) || !Fits(numberField, kNvFieldLength) ||
      rest.find(',') != std::string_view::npos || !Fits(rest, kNvFieldLength))
    return false;
  const std::optional<int> value = ReadNumber(numberField);  // nine digits fit
  if (!value) return false;
  std::memset(name, 0, CNvKeepList::kNameSize);
  std::memcpy(name, nameField.data(), nameField.size());
  number = *value;
  return true;
}

CNvKeepList CRunConfig::CopyNvList() const {
  std::lock_guard lock(m_nvListLock);
  return m_nvList;
}

bool CRunConfig::WritePortState(int port, int state) {
  return !RunIni.GetPath().IsEmpty() && RunIni.WriteInt(kRunSection, PortStateKey(port), state);
}
