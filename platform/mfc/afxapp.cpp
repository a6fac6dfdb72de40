/*
 * Runs the application object on top of Qt. AfxWinMain checks for a display and makes the
 * QApplication. AfxWinInit then copies the arguments and settles the title, InitInstance runs, and
 * Run's event loop follows. AfxWinTerm destroys the main window and templates, and ExitInstance
 * gives the exit code. A single file-static pointer, set by the CWinApp constructor, lets
 * AfxGetApp, AfxGetMainWnd and the message boxes reach the application. ParseCommandLine feeds
 * each argument to CCommandLineInfo::ParseParam, and ProcessShellCommand acts on the resulting
 * command through the first document template.
 */
#include "afxapp.h"

#include <QApplication>
#include <QIcon>
#include <QWidget>
#include <cstring>

#include "afxgdiobjects.h"
#include "win32/dialogs.h"
#include "win32/display.h"
#include "win32/gui_thread.h"

namespace {

// The most recently constructed application; null before any exists, and cleared by its destructor
// only while it still points there.
CWinApp* theApplication = nullptr;

// The program's file name without its folder.
const char* ProgramName(const char* path) {
  // Only '/' counts as a separator: "/usr/bin/dl" gives "dl", and a bare "dl" comes back
  // unchanged.
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

// --- command line ----------------------------------------------------------------------------

void CCommandLineInfo::ParseParam(LPCTSTR param, BOOL flag, BOOL) {
  // Flag names are compared without case, so "/P" and "-p" both ask for printing; flags not listed
  // here are ignored.
  if (flag) {
    if (::strcasecmp(param, "p") == 0) m_nShellCommand = FilePrint;
    if (::strcasecmp(param, "pt") == 0) m_nShellCommand = FilePrintTo;
    if (::strcasecmp(param, "embedding") == 0) m_bRunEmbedded = TRUE;
    if (::strcasecmp(param, "automation") == 0) m_bRunAutomated = TRUE;
    return;
  }
  // Only the first plain argument is kept; later ones are dropped.
  if (!m_strFileName.IsEmpty()) return;
  m_strFileName = param;
  // A file name turns only the default FileNew into FileOpen, so a print flag survives in either
  // order: "/p a.txt" and "a.txt /p" both end as FilePrint.
  if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
}

// --- application -----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR appName) {
  if (appName) {
    m_strAppName = appName;
    m_pszAppName = m_strAppName;
  }
  // A second application constructed later replaces the first as the global one.
  theApplication = this;
}

CWinApp::~CWinApp() {
  // Destroying an older application leaves a newer one reachable through AfxGetApp.
  if (theApplication == this) theApplication = nullptr;
}

BOOL CWinApp::InitInstance() {
  return TRUE;
}

int CWinApp::ExitInstance() {
  return 0;
}

int CWinApp::Run() {
  return QApplication::exec();
}

BOOL CWinApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

HICON CWinApp::LoadIcon(UINT resourceId) const {
  return afx::LoadIconResource(resourceId);
}

void CWinApp::SetRegistryKey(LPCTSTR registryKey) {
  m_strRegistryKey = registryKey;
  m_pszRegistryKey = m_strRegistryKey;
  m_pszProfileName = m_pszAppName;
}

void CWinApp::LoadStdProfileSettings(UINT maxMRU) {
  m_nMaxMRU = maxMRU;
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate) {
  if (docTemplate) m_templates.emplace_back(docTemplate);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
  // m_arguments never holds the program path, since AfxWinInit copies from index 1; the last flag
  // is true only for the final entry.
  for (std::size_t i = 0; i < m_arguments.size(); ++i) {
    LPCTSTR argument = m_arguments[i];
    // A leading '/' or '-' marks a flag and is stripped before ParseParam sees it.
    const bool flag = argument[0] == '/' || argument[0] == '-';
    info.ParseParam(flag ? argument + 1 : argument, flag, i + 1 == m_arguments.size());
  }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
  switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      // The message maps get ID_FILE_NEW first, and the built-in OnFileNew runs only when none
      // handles it; success means a main window now exists.
      if (!OnCmdMsg(ID_FILE_NEW, 0)) OnFileNew();
      return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
      // With no template registered there is nothing to open, so the result is FALSE.
      return !m_templates.empty() && m_templates.front()->OpenDocumentFile(info.m_strFileName);
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
      // Prints the document, then the program ends, as the framework does.
      if (m_templates.empty() || !m_templates.front()->OpenDocumentFile(info.m_strFileName, FALSE))
        return FALSE;
      // The print command reaches the main window synchronously through SendMessage, so printing
      // is done before FALSE is returned.
      if (m_pMainWnd) m_pMainWnd->SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_PRINT_DIRECT, 0), 0);
      return FALSE;
    case CCommandLineInfo::FileNothing:
      return TRUE;
  }
  return FALSE;
}

void CWinApp::OnFileNew() {
  // Only the first template is used; with none registered nothing happens.
  if (!m_templates.empty()) m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {}

void CWinApp::OnFilePrintSetup() {}

void CWinApp::OnAppExit() {
  // Closes the main window's widget; with no main window, or one without a widget, nothing
  // happens.
  if (m_pMainWnd)
    if (QWidget* widget = m_pMainWnd->GetWidget()) widget->close();
}

CWinApp* AfxGetApp() {
  return theApplication;
}

CWnd* AfxGetMainWnd() {
  return theApplication ? theApplication->m_pMainWnd : nullptr;
}

LPCTSTR AfxGetAppName() {
  // Falls back to an empty string rather than null, so callers can pass the result straight on as
  // a caption.
  return theApplication && theApplication->m_pszAppName ? theApplication->m_pszAppName : "";
}

void AfxEnableControlContainer() {}

BOOL AfxWinInit(int argc, char** argv) {
  // The calling thread is bound as the GUI thread before the application is touched.
  win32::BindGuiThread();
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  app->m_arguments.clear();
  // argv[0], the program path, is skipped.
  for (int i = 1; i < argc; ++i) app->m_arguments.emplace_back(argv[i]);
  if (app->m_pszAppName == nullptr) {
    // The string AFX_IDS_APP_TITLE wins when it loads; otherwise the program's file name is the
    // title.
    if (!app->m_strAppName.LoadString(AFX_IDS_APP_TITLE) && argc > 0)
      app->m_strAppName = ProgramName(argv[0]);
    app->m_pszAppName = app->m_strAppName;
  }
  return TRUE;
}

void AfxWinTerm() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  // m_pMainWnd is cleared before DestroyWindow runs, so nothing reaches the window through the
  // application while it goes.
  if (CWnd* main = std::exchange(app->m_pMainWnd, nullptr)) main->DestroyWindow();
  app->m_templates.clear();
}

int AfxWinMain(int argc, char** argv) {
  // Returns 1 before any Qt object exists when there is no display.
  if (!win32::RequireDisplay(argc > 0 ? ProgramName(argv[0]) : "", argc, argv)) return 1;
  static int qtArgc;  // QApplication keeps a reference to the count
  qtArgc = argc;
  QApplication qtApp(qtArgc, argv);
  win32::TranslateStandardDialogs();
  // -1 when no application object was ever constructed.
  if (!AfxWinInit(argc, argv)) return -1;
  CWinApp* app = AfxGetApp();
  // A failed InitInstance skips the event loop, but AfxWinTerm and ExitInstance still run.
  if (app->InitInstance()) app->Run();
  AfxWinTerm();
  return app->ExitInstance();
}

// --- framework message boxes -----------------------------------------------------------------

int AfxMessageBox(LPCTSTR text, UINT type, UINT) {
  constexpr UINT iconMask = 0xF0;
  constexpr UINT buttonMask = 0x0F;
  // Only a box with no icon bits gets one, and only for these four button sets: MB_YESNO becomes
  // MB_YESNO | MB_ICONQUESTION. Other button sets stay without an icon.
  if ((type & iconMask) == 0) {
    const UINT buttons = type & buttonMask;
    if (buttons == MB_OK || buttons == MB_OKCANCEL)
      type |= MB_ICONEXCLAMATION;
    else if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL)
      type |= MB_ICONQUESTION;
  }
  CWnd* main = AfxGetMainWnd();
  // The main window, when there is one, owns the box.
  return ::MessageBoxA(main ? main->m_hWnd : nullptr, text, AfxGetAppName(), type);
}

int AfxMessageBox(UINT promptId, UINT type, UINT helpId) {
  CString text;
  text.LoadString(promptId);
  return AfxMessageBox(text, type, helpId);
}
