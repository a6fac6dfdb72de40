/*
 * Holds the single instances declared in VendorGlobals.h. Every CStopRequests method runs under
 * one mutex, so a stop, a registration and the start of a run or sequence never interleave.
 * RequestStop raises the generation and writes the stop value into the view's word and into each
 * registered job's word. One shared mutex guards the set-up handles: downloads take it shared, and
 * a reload only tries to take it exclusively.
 */
#include "VendorGlobals.h"

#include <algorithm>

CStopWord g_stopWord;
CStopRequests g_stopRequests;

void CStopRequests::RequestStop() {
  std::lock_guard lock(m_lock);
  ++m_nGeneration;
  g_stopWord.Set(CStopWord::kStopRequest);
  for (CStopWord* word : m_words) word->Set(CStopWord::kStopRequest);
}

uint32_t CStopRequests::Generation() const {
  std::lock_guard lock(m_lock);
  return m_nGeneration;
}

void CStopRequests::Register(CStopWord* word) {
  std::lock_guard lock(m_lock);
  m_words.push_back(word);
}

void CStopRequests::Unregister(CStopWord* word) {
  std::lock_guard lock(m_lock);
  m_words.erase(std::remove(m_words.begin(), m_words.end(), word), m_words.end());
}

void CStopRequests::BeginRun(CStopWord& word, uint32_t startGeneration) {
  std::lock_guard lock(m_lock);
  // A job that took generation 4 when it started and finds 5 here begins its run already stopped.
  word.Set(m_nGeneration != startGeneration ? CStopWord::kStopRequest : 0);
}

void CStopRequests::StartSequence(CStopWord& word, int32_t value) {
  std::lock_guard lock(m_lock);
  if (word.IsStopRequested()) return;
  word.Set(value);
  g_stopWord.Set(value);
}

std::atomic<BromDlHandle> g_hDlHandle{0};
std::atomic<BromDaHandle> g_hDaHandle{0};

namespace {
std::shared_mutex setupHandleLock;
}

std::shared_lock<std::shared_mutex> UseSetupHandles() {
  return std::shared_lock(setupHandleLock);
}

std::unique_lock<std::shared_mutex> TryReplaceSetupHandles() {
  return std::unique_lock(setupHandleLock, std::try_to_lock);
}

const uint32_t g_engConnectTable[kEngTableSize] = {6, 7, 8, 9, 255, 255, 255, 255, 255, 255, 255};
std::atomic<uint32_t> g_engResetTable[kEngTableSize] = {6,   7,   8,   9,   255, 255,
                                                        255, 255, 255, 255, 255};
