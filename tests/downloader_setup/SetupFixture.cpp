/*
 * Helpers for the tests that build a working folder and then read back what the form and the
 * simulated flashing library did. Write creates each file below workDir, making its folders first.
 * WriteModel, WriteScatter and WriteRunConfig produce the files the form reads at start-up.
 * WriteCompleteSetup chains them with a keep-list, the download agent and a boot loader image, and
 * the tests call it before StartApplication. The readers collect message box texts, recorded
 * library calls of one name, and the items of the ROM list and combo boxes from the view.
 */
#include "SetupFixture.h"

#include <filesystem>
#include <fstream>

void SetupFixture::Write(const std::string& relative, const std::string& content) const {
  const std::filesystem::path path = workDir / relative;
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream is flushed and closed when the statement ends. Binary mode writes the
  // "\r\n" line ends the callers supply without translating them.
  std::ofstream(path, std::ios::binary) << content;
}

bool SetupFixture::Exists(const std::string& relative) const {
  return std::filesystem::exists(workDir / relative);
}

std::string SetupFixture::Read(const std::string& relative) const {
  std::ifstream in(workDir / relative, std::ios::binary);
  // Reads the whole file in binary. A missing file leaves the stream unopened, so the result is an
  // empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string SetupFixture::PathOf(const std::string& relative) const {
  return (workDir / relative).string();
}

void SetupFixture::WriteDownloadAgent() const {
  vendor_sim::WriteDaFile(PathOf("TK_Unified_DA.bin"));
}

std::string SetupFixture::WriteScatter(const std::string& name, int count, int missing) const {
  std::string text = "SCATTER 1\n";
  for (int i = 0; i < count; ++i) {
    const std::string rom = "ROM" + std::to_string(i);
    char address[16];
    // Each ROM lies 0x10000 above the one before it, printed as eight hex digits; ROM2, for
    // example, gets 0x00020000.
    std::snprintf(address, sizeof address, "0x%08X", i * 0x10000);
    text += rom + " " + address + " " + rom + ".bin\n";
    // The image at index missing is not written, so the scatter file names a file that does not
    // exist. The default of -1 matches no index, so every image is written.
    if (i != missing) Write("Firmware/" + rom + ".bin", "image of " + rom);
  }
  Write("Firmware/" + name, text);
  return PathOf("Firmware/" + name);
}

void SetupFixture::WriteModel(const std::string& name, int chip, int flashType,
                              int fatTypeNum) const {
  Write("Name/Project.ini", "[Mobile Type]\r\nList=" + name + ";\r\n");
  Write("Name/" + name + ".ini", "[SET]\r\nChip=" + std::to_string(chip) +
                                     "\r\nClock=1\r\nFlashType=" + std::to_string(flashType) +
                                     "\r\nFatTypeNum=" + std::to_string(fatTypeNum) + "\r\n");
}

void SetupFixture::WriteRunConfig(const std::vector<std::string>& lines) const {
  std::string text = "[RUN]\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  Write("RunConfig.ini", text);
}

void SetupFixture::WriteCompleteSetup(int romCount, int flashType) const {
  // Model M1 is fixed; callers vary only the flash type.
  WriteModel("M1", 7, flashType, 1);
  Write("Type1.txt", "NV,1,\r\n");
  WriteDownloadAgent();
  Write("Firmware/BootLoader.bin", "boot loader");
  // WriteScatter runs first, so the scatter file and its images exist before their path goes into
  // RunConfig.ini under DownLoadFileName2.
  WriteRunConfig({"DownLoadFileName2=" + WriteScatter("scatter.txt", romCount),
                  "BootLoader=" + PathOf("Firmware/BootLoader.bin")});
}

std::vector<std::string> SetupFixture::BoxTexts() const {
  std::vector<std::string> texts;
  for (const win32::MessageBoxRequest& box : boxes) texts.push_back(box.text);
  return texts;
}

// Static because it reads the simulator's call log rather than fixture state. A call that was
// never made gives an empty list.
std::vector<std::string> SetupFixture::BromCallDetails(const std::string& call) {
  std::vector<std::string> details;
  for (const vendor_sim::CallRecord& record : vendor_sim::BromCalls())
    if (record.call == call) details.push_back(record.detail);
  return details;
}

int SetupFixture::EngCallCount(const std::string& call) {
  int count = 0;
  for (const vendor_sim::CallRecord& record : vendor_sim::EngCalls())
    if (record.call == call) ++count;
  return count;
}

std::vector<std::string> SetupFixture::RomLines() const {
  std::vector<std::string> lines;
  CListBox& list = View()->m_lbRomList;
  for (int i = 0; i < list.GetCount(); ++i) {
    CString text;
    list.GetText(i, text);
    lines.emplace_back(text.GetString());
  }
  return lines;
}

std::vector<std::string> SetupFixture::ComboItems(CComboBox& list) const {
  std::vector<std::string> items;
  for (int i = 0; i < list.GetCount(); ++i) {
    CString text;
    list.GetLBText(i, text);
    items.emplace_back(text.GetString());
  }
  return items;
}

void SetupFixture::Status(const std::string& text, int slot) const {
  // The text pointer travels in WPARAM. SendMessage waits for the handler to return, so the string
  // stays alive while the view reads it.
  View()->SendMessage(WM_PORT_STATUS, reinterpret_cast<WPARAM>(text.c_str()), slot);
}

int SetupFixture::BarPosition() const {
  // Reads only the first progress bar.
  return View()->m_progress[0].GetPos();
}
