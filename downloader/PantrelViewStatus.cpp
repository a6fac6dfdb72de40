// The status display: status texts and progress, result colours, seconds, control states.
#include "PantrelView.h"

LRESULT CPantrelView::OnPortStatus(WPARAM, LPARAM) {
  return 0;
}

LRESULT CPantrelView::OnStatusText(WPARAM, LPARAM) {
  return 0;
}

HBRUSH CPantrelView::OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) {
  return CFormView::OnCtlColor(dc, control, ctlColor);
}

void CPantrelView::OnTimer(UINT_PTR id) {
  CFormView::OnTimer(id);
}

void CPantrelView::EnableControls(bool) {}
