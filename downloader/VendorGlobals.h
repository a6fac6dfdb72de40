// The process-wide values that every download job hands to the two vendor libraries: the stop
// words, the download set-up's DL and DA handles, and the engineering-mode connect tables.
#pragma once

#include <brom.h>
#include <engdll.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <vector>

// A stop word as the libraries read it through its address with atomic loads: 9876 ends the
// running call. It is a plain aligned word that this program only ever touches atomically.
class CStopWord {
 public:
  static constexpr int32_t kStopRequest = BROM_STOP_REQUEST;  // "S&top": end the running call
  static constexpr int32_t kFactoryReset = 0x0FFFFFFF;        // held during a factory reset

  void Set(int32_t value) { Word().store(value); }
  int32_t Get() const { return std::atomic_ref<const int32_t>(m_nValue).load(); }
  bool IsStopRequested() const { return Get() == kStopRequest; }
  // For the vendor calls that watch the word.
  const int32_t* Address() const { return &m_nValue; }

 private:
  std::atomic_ref<int32_t> Word() { return std::atomic_ref<int32_t>(m_nValue); }

  alignas(std::atomic_ref<int32_t>::required_alignment) int32_t m_nValue = 0;
};

// The stop word as the view sees it: 9876 from "S&top" until the next sequence of any job
// sets it back; the status line and the visible port's label look at it.
extern CStopWord g_stopWord;

// "S&top" is meant for every run in progress when it is pressed. One shared word cannot
// hold that: a clear starting on another port would set it back to 0 under a run that has
// not yet seen the stop. So every job hands the libraries a word of its own, and a stop
// reaches the words of all jobs and stays in each until that job's next run begins.
class CStopRequests {
 public:
  // GUI thread, "S&top": 9876 into the view's word and into every job's word.
  void RequestStop();
  // Counts the stops so far. A starter takes it when it starts a run, so that a stop that
  // comes before the run's job exists still reaches that run.
  uint32_t Generation() const;

  void Register(CStopWord* word);
  void Unregister(CStopWord* word);
  // A run's start: its word becomes 0, or 9876 when a stop came after startGeneration.
  void BeginRun(CStopWord& word, uint32_t startGeneration);
  // A sequence's start: the job's word and then the view's take the value, unless the job's
  // word asks to stop, so that a stop holds for the rest of the run it reached. Under the
  // stop's lock: a stop between the look at the job's word and the view's word being set
  // would otherwise be cleared from the view's word.
  void StartSequence(CStopWord& word, int32_t value);

 private:
  mutable std::mutex m_lock;
  uint32_t m_nGeneration = 0;
  std::vector<CStopWord*> m_words;
};

extern CStopRequests g_stopRequests;

// Created and replaced by the download set-up on the GUI thread, read by the port workers.
extern std::atomic<BromDlHandle> g_hDlHandle;
extern std::atomic<BromDaHandle> g_hDaHandle;

// Keeps the DL and DA handles alive while downloads use them. A job holds the shared guard
// from reading the two handles until BromDownloadJob has returned:
//     const auto handles = UseSetupHandles();
//     ... boot.daHandle = g_hDaHandle; download.dlHandle = g_hDlHandle; BromDownloadJob(...);
// The download set-up (GUI thread) destroys and re-creates the handles only under
// TryReplaceSetupHandles(), which never waits: while any download holds the handles, the
// reload is refused with the busy box and the downloads keep the handles they started with.
// A job that comes to its download during a reload waits until the new set-up is loaded.
// The GUI thread never waits for the guard, so a job may send its status texts while it
// holds it.
std::shared_lock<std::shared_mutex> UseSetupHandles();
// Owns the lock only when no download holds the handles.
std::unique_lock<std::shared_mutex> TryReplaceSetupHandles();

constexpr int kEngTableSize = 11;
// First words of every engineering-mode connect request.
extern const uint32_t g_engConnectTable[kEngTableSize];
// First words of every factory-reset request; the reset sets entry 0 to 5 for chip codes 0 and
// 1, and it stays so for the rest of the process.
extern std::atomic<uint32_t> g_engResetTable[kEngTableSize];
