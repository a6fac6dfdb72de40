/*
 * Start makes a unique folder under the temporary folder, fills it with the prepare script, makes
 * it the current folder and points the module, window and serial variables into it, then starts
 * the program and keeps its active view. The destructor ends the program only if Start got that
 * far, then leaves and removes the folder.
 */
#include "MirandolDemo.h"

#include <stdlib.h>

#include <QEventLoop>
#include <QTimer>
#include <string>
#include <system_error>

#include "MainFrame.h"
#include "PantrelApp.h"
#include "PantrelResources.h"
#include "PantrelView.h"

bool MirandolDemo::Start() {
  std::string pattern = (std::filesystem::temp_directory_path() / "mirandol-bench-XXXXXX").string();
  // mkdtemp writes the unique name over the XXXXXX inside pattern itself, hence the mutable
  // buffer.
  if (mkdtemp(pattern.data()) == nullptr) return false;
  work_ = pattern;
  const std::string prepare =
      std::string("'") + PREPARE_DEMO_SCRIPT + "' '" + work_.string() + "' > /dev/null";
  if (std::system(prepare.c_str()) != 0) return false;
  std::filesystem::current_path(work_);
  setenv("MODULE_SIM_DIR", (work_ / "sim-modules").c_str(), 1);
  setenv("WIN32_WINDOW_DIR", (work_ / "windows").c_str(), 1);
  setenv("SERIALCOMM", "COM3=/nonexistent/mirandol-COM3", 1);

  RegisterPantrelResources();
  static char program[] = "mirandol";
  static char* arguments[] = {program, nullptr};
  if (!AfxWinInit(1, arguments) || !theApp.InitInstance()) return false;
  auto* frame = static_cast<CMainFrame*>(AfxGetMainWnd());
  view_ = static_cast<CPantrelView*>(frame->GetActiveView());
  return view_ != nullptr;
}

void MirandolDemo::ServeUntilThePortsEnd() const {
  QEventLoop loop;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // The check runs on each 20 ms tick, so the call returns after one tick even when no worker
    // was running.
    if (!view_->AnyPortWorkerRunning()) loop.quit();
  });
  watch.start(20);
  loop.exec();
}

MirandolDemo::~MirandolDemo() {
  if (view_ != nullptr) AfxWinTerm();
  std::error_code ignored;
  std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
  if (!work_.empty()) std::filesystem::remove_all(work_, ignored);
}
