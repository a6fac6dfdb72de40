// The application object and the framework's entry. Exports:
//   CWinApp, CCommandLineInfo, AfxGetApp, AfxGetMainWnd, AfxGetAppName, AfxWinMain,
//   AfxEnableControlContainer, AfxMessageBox
#pragma once

#include <memory>
#include <vector>

#include "afxdoc.h"

class CCommandLineInfo : public CObject {
 public:
  enum Shell { FileNew, FileOpen, FilePrint, FilePrintTo, FileNothing };
  Shell m_nShellCommand = FileNew;
  CString m_strFileName;
  BOOL m_bShowSplash = TRUE;
  BOOL m_bRunEmbedded = FALSE;
  BOOL m_bRunAutomated = FALSE;

  // One argument of the command line: "/p" and "/pt" ask for printing, "/dde" and the
  // others change nothing, the first plain argument is the file to open (or print).
  virtual void ParseParam(LPCTSTR param, BOOL flag, BOOL last);
};

class CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)
 public:
  // With no name the title comes from string AFX_IDS_APP_TITLE (57344) at start.
  explicit CWinApp(LPCTSTR appName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance();
  virtual int ExitInstance();  // the process's exit code
  virtual int Run();           // the event loop, until the main window closes

  // Commands: the application object's own map, after the frame's.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra = nullptr, void* pHandlerInfo = nullptr) override;

  CWnd* m_pMainWnd = nullptr;
  LPCTSTR m_pszAppName = nullptr;
  LPCTSTR m_pszRegistryKey = nullptr;
  LPCTSTR m_pszProfileName = nullptr;
  HINSTANCE m_hInstance = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;

  HICON LoadIcon(UINT resourceId) const;  // null when the icon does not exist

 protected:
  // The framework's profile lives under this key (kept, the programs store nothing there).
  void SetRegistryKey(LPCTSTR registryKey);
  void LoadStdProfileSettings(UINT maxMRU = 4);
  void AddDocTemplate(CDocTemplate* docTemplate);  // the application owns it
  void ParseCommandLine(CCommandLineInfo& info);
  // FileNew: a new document; FileOpen and printing open the named file. FALSE on failure.
  BOOL ProcessShellCommand(CCommandLineInfo& info);
  BOOL Enable3dControlsStatic() { return TRUE; }

 public:
  // The framework's command handlers, for the application's message map.
  afx_msg void OnFileNew();
  afx_msg void OnFileOpen();        // the programs' documents hold no file: asks nothing
  afx_msg void OnFilePrintSetup();  // no printers: does nothing
  afx_msg void OnAppExit();

 private:
  friend BOOL AfxWinInit(int argc, char** argv);
  friend void AfxWinTerm();

  std::vector<std::unique_ptr<CDocTemplate>> m_templates;
  CString m_strAppName;
  CString m_strRegistryKey;
  UINT m_nMaxMRU = 0;
  std::vector<CString> m_arguments;

  DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
LPCTSTR AfxGetAppName();
void AfxEnableControlContainer();

// The framework's entry: makes the Qt application on this thread (the GUI thread), then
// AfxWinInit, InitInstance and, when it succeeded, the event loop; then AfxWinTerm and
// ExitInstance. Register the resources first. Returns the exit code; without a display to
// show windows on, 1 at once, after one line on standard error.
int AfxWinMain(int argc, char** argv);
// The parts of AfxWinMain around InitInstance, for a Qt application that exists already
// (tests): binds the GUI thread, takes the arguments and the application title...
BOOL AfxWinInit(int argc, char** argv);
// ...and destroys the main window (view and frame) and the document templates.
void AfxWinTerm();

// A modal message box with the application title as caption. A box given no icon gets the
// framework's: exclamation for OK and OK/Cancel, question for Yes/No and Yes/No/Cancel.
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = (UINT)-1);
