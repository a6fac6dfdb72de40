/*
 * Shared helpers for the run tests. SetUp fills the working folder with the demo script, and Start
 * brings up the window. The run settings are read and written through the profile functions in the
 * RUN section of RunConfig.ini. Module progress and library calls come from the simulated modules'
 * files and call records. StatusSpy swaps the view's m_hWnd for a window of its own, records each
 * WM_PORT_STATUS, forwards it to the view, and puts the handle back when it is destroyed.
 */
#include "RunFixture.h"

#include <QApplication>
#include <cstdlib>
#include <fstream>
#include <sstream>

void RunFixture::SetUp() {
  ViewFixture::SetUp();
  // The script path and the folder are single-quoted for the shell, and the script's output is
  // discarded. A nonzero exit fails the set-up and shows the command.
  const std::string command =
      std::string("'") + PREPARE_DEMO_SCRIPT + "' '" + workDir.string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void RunFixture::Start() {
  ASSERT_TRUE(StartApplication());
  ASSERT_NE(View(), nullptr);
}

void RunFixture::WriteRunSetting(const char* key, const std::string& value) const {
  WritePrivateProfileStringA("RUN", key, value.c_str(), (workDir / "RunConfig.ini").c_str());
}

std::string RunFixture::RunSetting(const char* key) const {
  // GetPrivateProfileStringA cuts values longer than the 255 characters this buffer holds. An
  // absent key yields the "<missing>" default.
  char value[256];
  GetPrivateProfileStringA("RUN", key, "<missing>", value, sizeof value,
                           (workDir / "RunConfig.ini").c_str());
  return value;
}

std::string RunFixture::RunConfigText() const {
  std::ifstream file(workDir / "RunConfig.ini", std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void RunFixture::MakeRunConfigReadOnly(bool readOnly) const {
  using std::filesystem::perms;
  // Read-only clears every write bit. Passing false gives back only the owner's write bit.
  std::filesystem::permissions(
      workDir / "RunConfig.ini",
      readOnly ? perms::owner_read | perms::group_read | perms::others_read
               : perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
}

void RunFixture::ChooseOperation(int operation) const {
  CPantrelView* view = View();
  view->m_nOperation = operation;
  // The view's own job holds an engineering-mode handle for the operations that clear.
  if (operation == kClearUserData || operation == kClearOnly) view->m_job.InitEng();
}

void RunFixture::ChooseFormatMode(int mode) const {
  View()->m_nFormatMode = mode;
  View()->UpdateData(FALSE);
}

void RunFixture::SlowDownload(int com, int realMs) const {
  // The real-time wait is scaled by the fixture's clock speed-up. For example, SlowDownload(5,
  // 2500) with clockSpeedup 20 writes DownloadMs=50000.
  Module(com).Set("Timing", "DownloadMs", std::to_string(static_cast<long>(realMs * clockSpeedup)));
}

bool RunFixture::Downloading(int com) const {
  char status[32];
  // The simulated module writes its stage into Firmware/Download.ini. An absent key reads as
  // empty, and only "writing" counts as downloading.
  GetPrivateProfileStringA("Download", "Status", "", status, sizeof status,
                           (ModuleDir(com) / "Firmware" / "Download.ini").c_str());
  return std::string(status) == "writing";
}

void RunFixture::StartVisible(const std::string& portText) {
  View()->m_cbPort.SetWindowText(portText.c_str());
  View()->OnStart();
}

void RunFixture::WaitForWorkers() {
  // This fails the test if a worker is still running when PumpUntil gives up.
  ASSERT_TRUE(PumpUntil([this] { return !View()->AnyPortWorkerRunning(); }));
  // The last KillTimer calls of the workers are queued for the GUI thread.
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    win32::ServeSentCalls();
  }
}

std::string RunFixture::Result(int slot) const {
  CString text;
  View()->m_stResult[Index(slot)].GetWindowText(text);
  return static_cast<LPCTSTR>(text);
}

namespace {

// Keeps the call names of one COM number in their recorded order, so callers can count or compare
// sequences.
std::vector<std::string> CallsOn(const std::vector<vendor_sim::CallRecord>& calls, int com) {
  std::vector<std::string> names;
  for (const vendor_sim::CallRecord& call : calls)
    if (call.comNumber == com) names.push_back(call.call);
  return names;
}

}  // namespace

std::vector<std::string> RunFixture::BromCallsOn(int com) {
  return CallsOn(vendor_sim::BromCalls(), com);
}

std::vector<std::string> RunFixture::EngCallsOn(int com) {
  return CallsOn(vendor_sim::EngCalls(), com);
}

int RunFixture::Count(const std::vector<std::string>& calls, const std::string& name) {
  return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

// The view's own handle is saved before it is replaced, because each message is forwarded to it.
// The spy returns the view's answer as its own.
StatusSpy::StatusSpy(CPantrelView* view) : m_view(view), m_viewWindow(view->m_hWnd) {
  m_window =
      win32::CreateWindowHandle("", [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_PORT_STATUS) {
          const std::string text = reinterpret_cast<LPCTSTR>(wParam);
          m_texts.emplace_back(static_cast<int>(lParam), text);
          // onText runs before forwarding, so a test can act before the view sees the text.
          if (onText) onText(text, static_cast<int>(lParam));
        }
        return SendMessageA(m_viewWindow, message, wParam, lParam);
      });
  // Jobs take the view's handle when their run starts, so runs started from now on report to the
  // spy.
  m_view->m_hWnd = m_window;
}

StatusSpy::~StatusSpy() {
  // The view's handle is restored before the spy's window goes, so nothing is sent to a destroyed
  // window.
  m_view->m_hWnd = m_viewWindow;
  win32::DestroyWindowHandle(m_window);
}

std::vector<std::string> StatusSpy::Texts(int slot) const {
  std::vector<std::string> texts;
  for (const auto& [textSlot, text] : m_texts)
    if (textSlot == slot) texts.push_back(text);
  return texts;
}
