/*
 * Ties each job to the shared stop requests for its whole life, from construction to destruction,
 * and hands every status text to the view window with the job's port slot.
 */
#include "DownloadJob.h"

#include <cstdarg>
#include <cstdio>

CDownloadJob::CDownloadJob() {
  g_stopRequests.Register(&m_stopWord);
}

CDownloadJob::~CDownloadJob() {
  g_stopRequests.Unregister(&m_stopWord);
}

void CDownloadJob::BeginRun(uint32_t stopGeneration) {
  g_stopRequests.BeginRun(m_stopWord, stopGeneration);
}

void CDownloadJob::StartSequence(int32_t stopWordValue) {
  g_stopRequests.StartSequence(m_stopWord, stopWordValue);
}

LRESULT CDownloadJob::PostStatus(LPCTSTR text) {
  return SendMessageA(m_hViewWnd, WM_PORT_STATUS, reinterpret_cast<WPARAM>(text), m_nPortSlot);
}

void CDownloadJob::PostStatusFormat(LPCTSTR format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  // A longer text is cut to 255 bytes and the NUL.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  PostStatus(text);
}
