// The view's start-up and its four selection lists.
#include "PantrelView.h"

void CPantrelView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();  // binds the controls and fills them from the members
}

void CPantrelView::FillPortList() {}

void CPantrelView::FillBaudList() {}

void CPantrelView::FillOperationList() {}

void CPantrelView::SetOperation(int) {}

void CPantrelView::ApplyModelSettings() {}

void CPantrelView::OnSelendokPort() {}

void CPantrelView::OnSelchangeModel() {}

void CPantrelView::OnSelchangeOperation() {}

void CPantrelView::OnSelchangeBaudrate() {}
