// The application object: starts the framework in its fixed order and offers the About box.
#pragma once

#include <afx.h>

// The main window's title and the About box's label.
constexpr const char* kProductTitle = "Skerrow V1.00";

class CPantrelApp : public CWinApp {
 public:
  CPantrelApp();
  ~CPantrelApp() override;

  BOOL InitInstance() override;

  afx_msg void OnAppAbout();

  DECLARE_MESSAGE_MAP()
};

extern CPantrelApp theApp;
