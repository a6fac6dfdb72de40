/*
 * Brings up a fresh desktop of the given screen size, has the demo script prepare a demo folder,
 * starts mirandol in it and waits for the window manager to manage its window. Start fills
 * desktop, client, demo, mirandol and window in that order. Stop empties them, process first, and
 * TearDown calls it, so a test may Stop and then Start again.
 */
#include "MirandolFixture.h"

#include <chrono>
#include <string>
#include <thread>

void MirandolOnDesktop::SetUp() {
  if (!Desktop::WindowManagerInstalled())
    GTEST_SKIP() << "openbox is not installed (scripts/install-deps.sh installs it)";
}

bool MirandolOnDesktop::Start(const char* screen) {
  desktop = std::make_unique<Desktop>(screen);
  // An empty Failure() means the desktop came up.
  if (!desktop->Failure().empty()) {
    ADD_FAILURE() << desktop->Failure();
    return false;
  }
  client = std::make_unique<XClient>(desktop->Display());

  demo = desktop->Folder() / "demo";
  Process prepare({"/bin/bash", DEMO_SCRIPT, demo.string()}, desktop->Environment({}),
                  desktop->Folder(), desktop->Folder() / "prepare");
  if (!prepare.WaitForEnd(std::chrono::seconds(120)) || !prepare.ExitedWith(0)) {
    ADD_FAILURE() << "the demo folder was not prepared: " << prepare.ErrorText();
    return false;
  }
  // The script prints the serial ports. Trailing newlines are dropped so SERIALCOMM gets the bare
  // list.
  std::string serialPorts = prepare.Output();
  while (!serialPorts.empty() && serialPorts.back() == '\n') serialPorts.pop_back();

  const std::filesystem::path windows = desktop->Folder() / "windows";
  std::filesystem::create_directories(windows);
  mirandol = std::make_unique<Process>(
      std::vector<std::string>{MIRANDOL_PROGRAM},
      desktop->Environment({"QT_QPA_PLATFORM=xcb", "SERIALCOMM=" + serialPorts,
                            "MODULE_SIM_DIR=" + (demo / "sim-modules").string(),
                            "WIN32_WINDOW_DIR=" + windows.string(), "WIN32_MESSAGE_BOXES=stderr"}),
      demo, desktop->Folder() / "mirandol");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls every 20 ms until a managed window of mirandol's process id shows up, and gives up once
  // the process exits or 60 s pass.
  while ((window = client->ManagedWindowOf(mirandol->Id())) == 0) {
    if (!mirandol->Running() || std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "mirandol's window did not come up: " << mirandol->ErrorText();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void MirandolOnDesktop::Stop() {
  window = 0;
  mirandol.reset();
  client.reset();
  desktop.reset();
}
