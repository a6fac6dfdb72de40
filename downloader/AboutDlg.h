// The About box on dialog template 100: the product title, a rights notice, icon and logo.
#pragma once

#include <afx.h>

#include "Resource.h"

class CAboutDlg : public CDialog {
 public:
  CAboutDlg();
  ~CAboutDlg() override;

  enum { IDD = IDD_ABOUTBOX };

  CStatic m_stTitle;  // 1210

 protected:
  void DoDataExchange(CDataExchange* dx) override;

  DECLARE_MESSAGE_MAP()
};
