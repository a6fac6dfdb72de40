// mirandol's window in a working folder filled as the demo fills it (a NOR model, the download
// set-up, BR.ini, a keep-list and a simulated module on every port COM3 to COM20), with the
// helpers the run tests share: start ports, wait for their workers, read what they left.
#pragma once

#include <vendor_sim.h>

#include <functional>
#include <string>
#include <vector>

#include "ViewFixture.h"

// Records every WM_PORT_STATUS that reaches the view while it exists, slot by slot. It is a
// window of the test's own put in front of the view's: a job takes the view's handle when its
// run starts, so the runs started meanwhile report through it, and it hands every message on
// to the view. Made and ended on the GUI thread while no port runs.
class StatusSpy {
 public:
  explicit StatusSpy(CPantrelView* view);
  StatusSpy(const StatusSpy&) = delete;
  StatusSpy& operator=(const StatusSpy&) = delete;
  ~StatusSpy();

  std::vector<std::string> Texts(int slot) const;
  // Called on the GUI thread with each text before the view handles it.
  std::function<void(const std::string& text, int slot)> onText;

 private:
  CPantrelView* m_view;
  HWND m_viewWindow;
  HWND m_window;
  std::vector<std::pair<int, std::string>> m_texts;
};

class RunFixture : public ViewFixture {
 protected:
  static constexpr int kVisibleSlot = 3;
  // Operation codes.
  static constexpr int kClearUserData = 1;
  static constexpr int kBackupAndRestore = 2;
  static constexpr int kClearOnly = 3;
  static constexpr int kBackupAndRestoreNoClear = 6;
  static constexpr int kDownloadOnly = 7;

  void SetUp() override;

  // Fills the folder and starts the window; PortState<N> values may be written before.
  void Start();
  void WriteRunSetting(const char* key, const std::string& value) const;
  std::string RunSetting(const char* key) const;  // "<missing>" when the key is not there
  std::string RunConfigText() const;
  // No write bit on RunConfig.ini: the profile functions refuse every write into it.
  void MakeRunConfigReadOnly(bool readOnly) const;

  // The operation and the hidden ports' format mode as the form's lists and radios would
  // give them (every run takes them when it starts).
  void ChooseOperation(int operation) const;
  void ChooseFormatMode(int mode) const;

  vendor_sim::SimModule Module(int com) const {
    return vendor_sim::SimModule(com, moduleRoot.string());
  }
  // A module whose download takes about `realMs` of real time on the test's fast clock.
  void SlowDownload(int com, int realMs) const;
  // True once the module's download stage has begun.
  bool Downloading(int com) const;

  // Clicks "&Start" with the Port list reading portText.
  void StartVisible(const std::string& portText);
  // Waits until every port worker has ended and its last timer calls were served.
  void WaitForWorkers();

  int Index(int slot) const { return CPantrelView::SlotIndex(slot); }
  HBITMAP Picture(int slot) const { return View()->m_stPicture[Index(slot)].GetBitmap(); }
  HBITMAP PassPicture(int slot) const { return View()->m_bmpPass[Index(slot)]; }
  HBITMAP FailPicture(int slot) const { return View()->m_bmpFail[Index(slot)]; }
  HBITMAP IdlePicture() const { return View()->m_bmpIdle; }
  std::string Result(int slot) const;
  bool StartEnabled(int slot) const { return View()->m_btnStart[Index(slot)].IsWindowEnabled(); }
  bool ClearEnabled(int slot) const { return View()->m_btnClear[Index(slot)].IsWindowEnabled(); }

  // The calls of both libraries that concern the COM number, in their order.
  static std::vector<std::string> BromCallsOn(int com);
  static std::vector<std::string> EngCallsOn(int com);
  static int Count(const std::vector<std::string>& calls, const std::string& name);
};
