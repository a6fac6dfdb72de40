/*
 * Runs each test in a fresh temporary working folder, with the environment pointing the simulated
 * modules, the window folder and the serial map into it, the vendor simulators reset and every
 * message box and file dialog recorded and answered by the test. StartApplication brings the
 * program up and EndApplication takes it down at most once; TearDown calls EndApplication before
 * it removes the handlers, restores the clock and the working directory and deletes the folder.
 * The lookups chain from Frame to the active View to a dialog item, and each gives null or a
 * placeholder while a step is missing. PumpUntil serves events until a condition holds or a minute
 * passes.
 */
#include "ViewFixture.h"

#include <stdlib.h>
#include <vendor_sim.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

#include "PantrelApp.h"
#include "PantrelResources.h"
#include "VendorGlobals.h"

void ViewFixture::SetUp() {
  // Saved before the working directory changes, so TearDown can step back out of workDir before it
  // deletes it.
  previousDir = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "mirandol-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in pattern's own buffer, so pattern names the created
  // folder afterwards; on a null result the assertion fails and SetUp returns before anything else
  // is set.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  workDir = pattern;
  std::filesystem::current_path(workDir);
  moduleRoot = workDir / "sim-modules";
  std::filesystem::create_directories(moduleRoot);
  // Overwrite flag 1, so a value left by an earlier test in the same process is replaced.
  setenv("MODULE_SIM_DIR", moduleRoot.c_str(), 1);
  // Window titles of this test only, so that parallel tests never find each other's.
  setenv("WIN32_WINDOW_DIR", (workDir / "windows").c_str(), 1);
  // The program passes only COM numbers on; no device needs to exist behind them.
  SetSerialMap("COM3=/nonexistent/mirandol-COM3");
  // clockSpeedup is read only here, so a derived fixture must change it before calling this SetUp.
  win32::SetClockSpeedup(clockSpeedup);
  vendor_sim::BromResetSim();
  vendor_sim::EngResetSim();
  // Zeroed for every test, so no value set by an earlier test in the same process carries over.
  g_stopWord.Set(0);

  win32::SetMessageBoxHandler([this](const win32::MessageBoxRequest& request) {
    boxes.push_back(request);
    if (answerBox) return answerBox(request);
    // The low four bits of the type select the buttons: MB_YESNO | MB_ICONQUESTION masks to
    // MB_YESNO and gets IDYES, while MB_OKCANCEL masks to something else and gets IDOK.
    return (request.type & 0x0F) == MB_YESNO ? IDYES : IDOK;
  });
  win32::SetFileDialogHandler([this](const win32::FileDialogRequest& request) {
    dialogs.push_back(request);
    return dialogChoice;
  });
}

void ViewFixture::TearDown() {
  // Ends the application first, while the handlers and the clock speed-up are still in place and
  // the working folder still exists.
  EndApplication();
  win32::SetMessageBoxHandler({});
  win32::SetFileDialogHandler({});
  win32::SetClockSpeedup(1);
  std::filesystem::current_path(previousDir);
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of TearDown.
  std::filesystem::remove_all(workDir, ignored);
}

BOOL ViewFixture::StartApplication() {
  RegisterPantrelResources();
  // A writable array, because argv needs char* entries; argc 1 plus the terminating null.
  char program[] = "mirandol";
  char* argv[] = {program, nullptr};
  if (!AfxWinInit(1, argv)) return FALSE;
  // Set before InitInstance, so EndApplication still runs AfxWinTerm when InitInstance returns
  // FALSE.
  started = true;
  return theApp.InitInstance();
}

void ViewFixture::EndApplication() {
  // The flag makes a second call do nothing, as when a test ends the application itself and
  // TearDown calls this again.
  if (!started) return;
  started = false;
  AfxWinTerm();
  QApplication::processEvents();  // deferred deletions of the closed window's widgets
}

CMainFrame* ViewFixture::Frame() const {
  return static_cast<CMainFrame*>(AfxGetMainWnd());
}

CPantrelView* ViewFixture::View() const {
  CMainFrame* frame = Frame();
  // Null when there is no main window, before StartApplication or after EndApplication.
  return frame ? static_cast<CPantrelView*>(frame->GetActiveView()) : nullptr;
}

CWnd* ViewFixture::Item(int id) const {
  CPantrelView* view = View();
  return view ? view->GetDlgItem(id) : nullptr;
}

std::string ViewFixture::ItemText(int id) const {
  CWnd* item = Item(id);
  // The placeholder names the id, so a failed text comparison shows which control was missing.
  if (!item) return "<no control " + std::to_string(id) + ">";
  CString text;
  item->GetWindowText(text);
  return static_cast<LPCTSTR>(text);
}

bool ViewFixture::ItemShown(int id) const {
  CWnd* item = Item(id);
  // Only the control's own WS_VISIBLE bit counts, so a control inside a hidden parent still reads
  // as shown.
  return item && (item->GetStyle() & WS_VISIBLE) != 0;
}

bool ViewFixture::ItemEnabled(int id) const {
  CWnd* item = Item(id);
  return item && item->IsWindowEnabled();
}

bool ViewFixture::PumpUntil(const std::function<bool()>& condition) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    // 60000 ms is the one-minute guard; it bounds a hung test and does not measure timing.
    if (clock.elapsed() > 60000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Served on every pass after the events, so calls sent to the GUI thread are answered while it
    // waits.
    win32::ServeSentCalls();
  }
  return true;
}

std::string ViewFixture::SaveScreenshot(const std::string& name, QWidget* widget) {
  // With no widget given, the application must be running, since Frame() is dereferenced.
  QWidget* window = widget ? widget : Frame()->GetWidget();
  // Pending paints are processed first, so the grab shows the current state.
  QApplication::processEvents();
  const std::string path = std::string(SCREENSHOT_DIR) + "/" + name;
  window->grab().save(QString::fromStdString(path));
  return path;
}

void ViewFixture::SetSerialMap(const std::string& map) {
  setenv("SERIALCOMM", map.c_str(), 1);
}

std::filesystem::path ViewFixture::ModuleDir(int comNumber) const {
  // Resolved under moduleRoot, the folder MODULE_SIM_DIR points at.
  return vendor_sim::SimModule(comNumber, moduleRoot.string()).Dir();
}
