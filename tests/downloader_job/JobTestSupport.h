// What the job tests share: a view window that records the status texts, workers whose sent
// calls the test's GUI thread serves, simulated modules in a folder of their own, and a
// download set-up loaded into the flashing library.
#pragma once

#include <gtest/gtest.h>
#include <vendor_sim.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "DownloadJob.h"

// Stands in for the view: records every WM_PORT_STATUS with its slot, on the GUI thread.
class StatusRecorder {
 public:
  StatusRecorder();
  ~StatusRecorder();
  StatusRecorder(const StatusRecorder&) = delete;
  StatusRecorder& operator=(const StatusRecorder&) = delete;

  HWND Window() const { return m_window; }
  // The texts of one slot, in the order they arrived.
  std::vector<std::string> Texts(int slot) const;
  std::vector<int> Slots() const;
  void Clear() { m_entries.clear(); }
  // Runs on the GUI thread for every text, after it was recorded: the test's hand on the
  // form, for example to press Stop at a given text.
  void OnText(std::function<void(const std::string&)> action) { m_onText = std::move(action); }

 private:
  struct Entry {
    std::string text;
    int slot;
  };
  HWND m_window;
  std::vector<Entry> m_entries;
  std::function<void(const std::string&)> m_onText;
};

// Runs each piece of work on a thread of its own, all at once; the calling GUI thread serves
// their sent calls until every one has ended.
void RunOnWorkers(const std::vector<std::function<void()>>& work);
inline void RunOnWorker(const std::function<void()>& work) {
  RunOnWorkers({work});
}

class JobTest : public ::testing::Test {
 protected:
  static constexpr int kCom = 7;
  static constexpr int kSlot = 3;
  static constexpr int kModuleChip = 7;  // the simulated modules' chip

  void SetUp() override;
  void TearDown() override;

  // A simulated module whose stages take a few milliseconds.
  static std::unique_ptr<vendor_sim::SimModule> MakeModule(int com);
  // Injects results for the calls that concern no module (Library.ini).
  void SetLibraryResult(const char* call, const char* codes) const;
  // The fields a worker sets before any operation, for COM number com and slot.
  void PrepareJob(CDownloadJob& job, int com, int slot) const;
  static void SetNvNames(CDownloadJob& job, std::initializer_list<const char*> names);
  // A download agent and a scatter file with one ROM, in the global DL and DA handles.
  void LoadDownloadSetup();

  std::vector<std::string> Texts() const { return recorder.Texts(kSlot); }

  std::filesystem::path workDir;
  StatusRecorder recorder;
  CDownloadJob job;
  std::unique_ptr<vendor_sim::SimModule> module;
};

// The texts of the status lines that the engineering-mode library's error text fills in.
std::string EngErrorLine(const char* format, int code);
std::string BromErrorLine(int code);
