/*
 * Prepares each window test in a new temporary folder. SetUp makes that folder current, points the
 * serial lookup at one port that cannot be opened, and installs handlers that record every message
 * box and file dialog request. A test calls CreateWindow first, because the other helpers all work
 * through Form1. TearDown deletes the window, removes both handlers, goes back to the previous
 * folder and deletes the temporary one.
 */
#include "WindowFixture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QPixmap>
#include <QWidget>

void WindowFixture::SetUp() {
  previousDir = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "tornavel-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  workDir = pattern;
  std::filesystem::current_path(workDir);
  // COM9 maps to a path that does not exist, so no device is opened unless a test replaces the
  // map.
  SetSerialMap("COM9=/nonexistent/tty-for-tests");
  win32::SetMessageBoxHandler([this](const win32::MessageBoxRequest& request) {
    boxes.push_back(request);
    // Every box is answered with OK, so code that waits on a box goes on at once.
    return IDOK;
  });
  win32::SetFileDialogHandler([this](const win32::FileDialogRequest& request) {
    dialogs.push_back(request);
    // Returns the path the test chose, or an empty optional, which the window takes as a cancelled
    // dialog.
    return dialogChoice;
  });
}

void WindowFixture::TearDown() {
  // Deletes the window before the handlers go, so boxes shown while it closes are still caught.
  delete Form1;
  Form1 = nullptr;
  win32::SetMessageBoxHandler({});
  win32::SetFileDialogHandler({});
  std::filesystem::current_path(previousDir);
  std::error_code ignored;
  // Gives the owner full rights on the folder again, so it can be emptied even if a test changed
  // its mode; errors are ignored here.
  std::filesystem::permissions(workDir, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(workDir, ignored);
}

TForm1* WindowFixture::CreateWindow() {
  Form1 = new TForm1(Application);
  return Form1;
}

std::string WindowFixture::WriteImage(const std::string& name,
                                      const testsupport::FirmwareImage& image) {
  const std::string path = (workDir / name).string();
  image.WriteTo(path);
  return path;
}

void WindowFixture::OpenThroughDialog(const std::string& path) {
  dialogChoice = path;
  Form1->FileOpen1->Execute();
}

std::string WindowFixture::SaveScreenshot(const std::string& name) {
  QWidget* window = Form1->Widget();
  window->show();
  const std::string path = std::string(SCREENSHOT_DIR) + "/" + name;
  window->grab().save(QString::fromStdString(path));
  return path;
}

std::string WindowFixture::PanelText(int index) {
  return Form1->StatusBar1->Panels->Items(index)->Text().str();
}

void WindowFixture::SetSerialMap(const std::string& map) {
  setenv("SERIALCOMM", map.c_str(), 1);
}

PseudoTerminal::PseudoTerminal() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  // All three calls must succeed before the slave name can be read; on failure slave_ stays empty.
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return;
  }
  slave_ = ptsname(master_);
}

PseudoTerminal::~PseudoTerminal() {
  // The master side is closed only if it was opened.
  if (master_ >= 0) close(master_);
}
