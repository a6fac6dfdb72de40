// The process-wide values that every download job hands to the two vendor libraries: the stop
// word, the download set-up's DL and DA handles, and the engineering-mode connect tables.
#pragma once

#include <brom.h>
#include <engdll.h>

#include <atomic>
#include <cstdint>

// The libraries read the stop word through its address with atomic loads, so it is a plain
// aligned word that this program only ever touches atomically.
class CStopWord {
 public:
  static constexpr int32_t kStopRequest = BROM_STOP_REQUEST;  // "S&top": end the running call
  static constexpr int32_t kFactoryReset = 0x0FFFFFFF;        // held during a factory reset

  void Set(int32_t value) { std::atomic_ref<int32_t>(m_nValue).store(value); }
  int32_t Get() const { return std::atomic_ref<const int32_t>(m_nValue).load(); }
  bool IsStopRequested() const { return Get() == kStopRequest; }
  // For the vendor calls that watch the word.
  const int32_t* Address() const { return &m_nValue; }

 private:
  alignas(std::atomic_ref<int32_t>::required_alignment) int32_t m_nValue = 0;
};

extern CStopWord g_stopWord;

// Created and replaced by the download set-up on the GUI thread, read by the port workers.
extern std::atomic<BromDlHandle> g_hDlHandle;
extern std::atomic<BromDaHandle> g_hDaHandle;

constexpr int kEngTableSize = 11;
// First words of every engineering-mode connect request.
extern const uint32_t g_engConnectTable[kEngTableSize];
// First words of every factory-reset request; the reset sets entry 0 to 5 for chip codes 0 and
// 1, and it stays so for the rest of the process.
extern std::atomic<uint32_t> g_engResetTable[kEngTableSize];
