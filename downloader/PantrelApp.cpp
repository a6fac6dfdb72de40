/*
 * Runs the single-document application: InitInstance registers one template joining the document,
 * frame and form view, lets the command line build them, then titles and shows the main window.
 * The About command opens a modal box.
 */
#include "PantrelApp.h"

#include "AboutDlg.h"
#include "MainFrame.h"
#include "PantrelDoc.h"
#include "PantrelView.h"
#include "Resource.h"

// clang-format off
BEGIN_MESSAGE_MAP(CPantrelApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_FILE_NEW, OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
  ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
END_MESSAGE_MAP()
// clang-format on

// The title comes from string 57344.
CPantrelApp::CPantrelApp() = default;

CPantrelApp::~CPantrelApp() = default;

CPantrelApp theApp;

BOOL CPantrelApp::InitInstance() {
  AfxEnableControlContainer();
  Enable3dControlsStatic();
  SetRegistryKey("Local AppWizard-Generated Applications");
  LoadStdProfileSettings(4);

  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CPantrelDoc),
                                        RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CPantrelView)));

  // A new document: frame, view and the view's whole start-up.
  CCommandLineInfo cmdInfo;
  ParseCommandLine(cmdInfo);
  // Needs the template added above. Creating the frame sets m_pMainWnd, which the lines below use.
  // FALSE ends start-up, and with it the application.
  if (!ProcessShellCommand(cmdInfo)) return FALSE;

  // Overrides whatever title the frame took from its resources.
  m_pMainWnd->SetWindowText(kProductTitle);
  m_pMainWnd->ShowWindow(SW_SHOWNORMAL);
  m_pMainWnd->UpdateWindow();
  return TRUE;
}

void CPantrelApp::OnAppAbout() {
  CAboutDlg aboutDlg;
  aboutDlg.DoModal();
}
