#include "DownloadJob.h"

#include <cstdarg>
#include <cstdio>

LRESULT CDownloadJob::PostStatus(LPCTSTR text) {
  return SendMessageA(m_hViewWnd, WM_PORT_STATUS, reinterpret_cast<WPARAM>(text), m_nPortSlot);
}

void CDownloadJob::PostStatusFormat(LPCTSTR format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  PostStatus(text);
}
