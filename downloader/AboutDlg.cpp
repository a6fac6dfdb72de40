#include "AboutDlg.h"

#include "PantrelApp.h"

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialog(CAboutDlg::IDD) {}

CAboutDlg::~CAboutDlg() = default;

// Both ways, so that the label always shows the product title.
void CAboutDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PRODUCT_TITLE, m_stTitle);
  m_stTitle.SetWindowText(kProductTitle);
}
