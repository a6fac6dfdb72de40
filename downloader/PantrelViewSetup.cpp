// The download set-up in the flashing library: the two handles, the download agent, the
// scatter file with its ROM images, the boot loader, and the file choices of the form.
#include <cstring>
#include <optional>

#include "LibraryText.h"
#include "PantrelView.h"
#include "VendorGlobals.h"
#include "win32/characters.h"

namespace {

constexpr int kNandFlash = 1;
constexpr int kClearFlashOnly = 3;
constexpr int32_t kEnable = 1;
constexpr int32_t kDaOption = 1;
constexpr int32_t kDlOption = 1;
constexpr int32_t kScatterCheckLevel = 3;
constexpr int32_t kScatterCheckFlags = 1;
// A scatter file may give the library up to 19 entries; the table has room for one more.
constexpr int kMaxRomEntries = CPantrelView::kRomTableSize - 1;
constexpr int kExtentPerCharacter = 8;
// Stands for a path the library never saw because it does not fit its buffer.
constexpr int32_t kPathTooLong = -1;

constexpr LPCTSTR kDaBusy = "Program is busy! Can not reload DA right now.";
constexpr LPCTSTR kDaError = "Load DA file error";
constexpr LPCTSTR kScatBusy = "Program is busy! Can not reload scat file right now.";
constexpr LPCTSTR kScatFormat = "Incorrect scatter file format!";
constexpr LPCTSTR kRomCountError = "Scatter File Get ROM Count Error!";
constexpr LPCTSTR kScatLoadError = "Scatter File Load Error!";
constexpr LPCTSTR kRomError = "Incorrect ROM Load Error !!!";
constexpr LPCTSTR kRomPathTooLongText =
    "A ROM image path of this scatter file is longer than the %zu bytes the library takes: %s";

constexpr DWORD kFileDialogFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;

// The box of a failed call: what is too long when the library never saw the path, else the
// step's own text for busy or for any other code (none when the step has none).
CString FailureText(int32_t code, const CString& path, LPCTSTR busy, LPCTSTR error) {
  CString text;
  if (code == kPathTooLong)
    text = PathTooLongText(path);
  else if (code == BROM_BUSY)
    text = busy;
  else if (error)
    text = error;
  return text;
}

// A text field of a library record, which need not end inside the field.
template <std::size_t N>
CString FieldText(const char (&field)[N]) {
  return CString(field, static_cast<int>(strnlen(field, N)));
}

template <typename Handle>
void CreateHandle(std::atomic<Handle>& handle, int32_t (*create)(Handle*)) {
  Handle created = 0;
  create(&created);
  handle = created;
}

// A handle never created (or destroyed already) is not handed to the library.
template <typename Handle>
void DestroyHandle(std::atomic<Handle>& handle, int32_t (*destroy)(Handle*)) {
  Handle current = handle;
  if (current == 0) return;
  destroy(&current);
  handle = current;
}

// The framework's file-open dialog of the file choices; nothing on Cancel.
std::optional<CString> ChooseFile(LPCTSTR defaultExtension, LPCTSTR initialName, LPCTSTR filter) {
  CFileDialog dialog(TRUE, defaultExtension, initialName, kFileDialogFlags, filter, nullptr);
  if (dialog.DoModal() != IDOK) return std::nullopt;
  return dialog.GetPathName();
}

}  // namespace

void CPantrelView::ShowSetupError(LPCTSTR text) {
  // Clearing the flash alone needs no download set-up, so its failures are not told.
  if (m_nOperation != kClearFlashOnly && *text != '\0') AfxMessageBox(text, MB_OK);
}

CString& CPantrelView::RomPath(int entry) {
  if (entry < CRunConfig::kRomFileCount) return m_config.RomFileName[entry];
  return m_strRomPathAboveSettings[entry - CRunConfig::kRomFileCount];
}

void CPantrelView::ReloadDownloadSetup(int flashType, bool firstTime) {
  // Running downloads keep the handles they started with; a reload waits for no job.
  const auto replacing = TryReplaceSetupHandles();
  if (!replacing.owns_lock()) {
    ShowSetupError(kDaBusy);
    return;
  }
  if (!firstTime) {
    DestroyHandle(g_hDaHandle, BromDestroyDaHandle);
    DestroyHandle(g_hDlHandle, BromDestroyDlHandle);
  }
  CreateHandle(g_hDaHandle, BromCreateDaHandle);
  CreateHandle(g_hDlHandle, BromCreateDlHandle);
  LoadDaFile();
  BromSetDlOption(g_hDlHandle, kDlOption);
  LoadScatterFile();
  if (flashType == kNandFlash) LoadBootLoader();
}

bool CPantrelView::LoadDaFile() {
  char path[kLibraryTextSize];
  const int32_t code =
      CopyLibraryText(m_strDaFile, path) ? BromLoadDa(g_hDaHandle, path, kDaOption) : kPathTooLong;
  if (code == BROM_OK) return true;
  ShowSetupError(FailureText(code, m_strDaFile, kDaBusy, kDaError));
  return false;
}

bool CPantrelView::LoadScatterFile() {
  char path[kLibraryTextSize];
  const BromDlHandle dl = g_hDlHandle;
  int32_t code = CopyLibraryText(m_strScatFile, path) ? BromLoadScatter(dl, path) : kPathTooLong;
  if (code != BROM_OK) {
    ShowSetupError(FailureText(code, m_strScatFile, kScatBusy, nullptr));
    return false;
  }

  code = BromCheckScatter(dl, path, kScatterCheckLevel, kScatterCheckFlags);
  if (code == BROM_ERROR_PATH_TOO_LONG) {
    // The file follows its format; the library could only hand an image's path back cut.
    CString text;
    text.Format(kRomPathTooLongText, kLibraryTextSize - 1, m_strScatFile.GetString());
    ShowSetupError(text);
    return false;
  }
  if (code != BROM_OK) {
    ShowSetupError(code == BROM_BUSY ? kScatBusy : kScatFormat);
    return false;
  }
  if (BromGetRomCount(dl, &m_nRomCount) != BROM_OK) {
    ShowSetupError(kRomCountError);
    return false;
  }
  code = BromGetRomInfo(dl, m_romInfo, kRomTableSize);
  if (code != BROM_OK || m_nRomCount == 0 || m_nRomCount > kMaxRomEntries) {
    ShowSetupError(kScatLoadError);
    return false;
  }

  m_lbRomList.ResetContent();
  for (int entry = 0; entry < m_nRomCount; ++entry) {
    const CString filePath = FieldText(m_romInfo[entry].filePath);
    RomPath(entry) = SetRomFile(filePath, entry) ? filePath : FieldText(m_romInfo[entry].name);
    m_lbRomList.DeleteString(static_cast<UINT>(entry));
    m_lbRomList.InsertString(entry, RomPath(entry));
  }
  return true;
}

bool CPantrelView::SetRomFile(CString path, int romIndex) {
  char buffer[kLibraryTextSize];
  const BromDlHandle dl = g_hDlHandle;
  const int32_t code =
      CopyLibraryText(path, buffer) ? BromSetRomFile(dl, romIndex, buffer) : kPathTooLong;
  if (code != BROM_OK) {
    // Told whatever the operation: a ROM the operator chose did not load.
    AfxMessageBox(FailureText(code, path, kScatBusy, kRomError), MB_OK);
    return false;
  }
  BromEnableRom(dl, romIndex, kEnable);
  return true;
}

bool CPantrelView::LoadBootLoader() {
  char path[kLibraryTextSize];
  const BromDlHandle dl = g_hDlHandle;
  const int32_t code =
      CopyLibraryText(m_strBootLoaderFile, path) ? BromLoadBootLoader(dl, path) : kPathTooLong;
  if (code != BROM_OK) {
    ShowSetupError(FailureText(code, m_strBootLoaderFile, kScatBusy, nullptr));
    return false;
  }
  BromEnableBootLoader(dl, kEnable);
  return true;
}

bool CPantrelView::ChooseFileInto(CString& path, LPCTSTR defaultExtension, LPCTSTR filter) {
  const auto chosen = ChooseFile(defaultExtension, path, filter);
  if (!chosen) return false;
  path = *chosen;
  UpdateData(FALSE);
  return true;
}

void CPantrelView::OnDaSet() {
  if (!ChooseFileInto(m_strDaFile, "*.bin", "Da File format (*.bin)|*.BIN|")) return;
  m_config.DownLoadFileName = m_strDaFile;
  m_config.Save();
  LoadDaFile();
}

void CPantrelView::OnSetScat() {
  if (!ChooseFileInto(m_strScatFile, "*.txt", "Scat File format (*.txt)|*.TXT|")) return;
  LoadScatterFile();
  KeepScatterFile();
}

bool CPantrelView::TakeTypedPath(CEdit& edit, CString& path, const CString& kept) {
  edit.GetWindowText(path);
  return path != kept;
}

void CPantrelView::KeepScatterFile() {
  m_config.DownLoadFileName2 = m_strScatFile;
  const int lines = m_lbRomList.GetCount();
  for (int entry = 0; entry < lines && entry < kRomTableSize; ++entry)
    RomPath(entry) = FieldText(m_romInfo[entry].filePath);
  m_config.Save();
}

void CPantrelView::OnSetBl() {
  if (!ChooseFileInto(m_strBootLoaderFile, "*.bin", "ROM File format (*.bin)|*.BIN|")) return;
  KeepBootLoader();
  LoadBootLoader();
}

void CPantrelView::KeepBootLoader() {
  m_config.BootLoader = m_strBootLoaderFile;
  m_config.Save();
}

void CPantrelView::OnRomFile() {
  if (!ChooseFileInto(m_strRomFile, "*.bin", "ROM File format (*.bin)|*.BIN|")) return;
  m_config.Save();
}

void CPantrelView::OnDblclkRomList() {
  const int line = m_lbRomList.GetCurSel();
  // Without a chosen line there is no ROM entry to replace.
  if (line < 0 || line >= kRomTableSize) return;
  const auto chosen = ChooseFile("*", nullptr, "");
  if (!chosen) return;
  m_lbRomList.DeleteString(static_cast<UINT>(line));
  m_lbRomList.InsertString(line, *chosen);
  UpdateData(FALSE);
  SetRomFile(*chosen, line);
  RomPath(line) = *chosen;
  m_config.Save();
}

void CPantrelView::OnSelchangeRomList() {
  const int line = m_lbRomList.GetCurSel();
  if (line < 0) return;
  CString text;
  m_lbRomList.GetText(line, text);
  // The box draws letters, not the bytes that hold them.
  const auto letters = static_cast<int>(win32::CharacterCount(text.GetString()));
  m_lbRomList.SetHorizontalExtent(kExtentPerCharacter * letters);
}
