/*
 * Builds the test program on the class library: the runtime classes and message maps of the view,
 * document, frame and application, the view's data exchange and handlers, and the resources that
 * the program's start loads. FormTest::SetUp registers the resources, sends message boxes into
 * boxes, clears the static command logs, then runs AfxWinInit and InitInstance, which create the
 * frame and view through the single-document template. TearDown ends the framework before deleting
 * the application. The handlers only record what reached them, in fields that the tests read
 * afterwards. View and Frame are looked up through the main window on each call.
 */
#include "FormFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

namespace mfc_test {

// These let the document template create the document, frame and view from RUNTIME_CLASS during
// InitInstance.
IMPLEMENT_DYNCREATE(CTestView, CFormView)
IMPLEMENT_DYNCREATE(CTestDoc, CDocument)
IMPLEMENT_DYNCREATE(CTestFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CTestView, CFormView)
ON_BN_CLICKED(kGo, OnGo)
ON_BN_CLICKED(kAllStart, OnAllStart)
ON_CBN_SELCHANGE(kModelList, OnSelchangeModel)
ON_CBN_SELENDOK(kPortCombo, OnSelendokPort)
ON_CONTROL(CBN_SELENDCANCEL, kPortCombo, OnSelendcancelPort)
ON_LBN_DBLCLK(kRomList, OnDblclkRom)
ON_MESSAGE(kPortStatus, OnPortStatus)
ON_WM_TIMER()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CTestDoc, CDocument)
ON_COMMAND(1031, OnDocCommand)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
ON_COMMAND(1032, OnFrameCommand)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
ON_COMMAND(1033, OnAppCommand)
END_MESSAGE_MAP()

CTestView::CTestView() : CFormView(kFormTemplate) {}

// The controls are attached first and the values exchanged after. kCount comes before kRemark, so
// a rejected count ends the exchange before m_strRemark is touched.
void CTestView::DoDataExchange(CDataExchange* dx) {
  CFormView::DoDataExchange(dx);
  DDX_Control(dx, kModelList, m_cbModel);
  DDX_Control(dx, kPortCombo, m_cbPort);
  DDX_Control(dx, kRomList, m_lbRom);
  DDX_Control(dx, kProgress, m_progress);
  DDX_Control(dx, kResult, m_result);
  DDX_Control(dx, kGo, m_go);
  DDX_Text(dx, kName, m_strName);
  DDX_Text(dx, kCount, m_nCount);
  DDX_Text(dx, kRemark, m_strRemark);
  DDX_Check(dx, kOption, m_bOption);
  DDX_Radio(dx, kFirstRadio, m_nRadio);
  DDX_CBIndex(dx, kModelList, m_nModel);
  DDX_LBIndex(dx, kRomList, m_nRom);
}

// Logs the id, then runs the onGo hook if a test has set one.
void CTestView::OnGo() {
  commands.push_back(kGo);
  if (onGo) onGo();
}

void CTestView::OnAllStart() {
  commands.push_back(kAllStart);
}

void CTestView::OnSelchangeModel() {
  commands.push_back(kModelList);
}

void CTestView::OnDblclkRom() {
  commands.push_back(kRomList);
}

// wParam carries a C string, copied at once into statusText. The handling thread's id is stored
// for the test to compare. The result is lParam doubled, so 21 comes back as 42.
LRESULT CTestView::OnPortStatus(WPARAM wParam, LPARAM lParam) {
  statusText = reinterpret_cast<const char*>(wParam);
  statusThread = std::this_thread::get_id();
  return lParam * 2;
}

// The base handler runs first, then each id is recorded in the order it arrives.
void CTestView::OnTimer(UINT_PTR id) {
  CFormView::OnTimer(id);
  timerTicks.push_back(id);
}

// Keeps the base brush and changes only colours. The result label turns green for PASS and red for
// FAIL, and the later check wins when both appear. The progress bar gets a green background.
HBRUSH CTestView::OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) {
  HBRUSH brush = CFormView::OnCtlColor(dc, control, ctlColor);
  if (control->GetDlgCtrlID() == kResult) {
    CString text;
    control->GetWindowText(text);
    if (text.Find("PASS") >= 0) dc->SetTextColor(RGB(0, 128, 0));
    if (text.Find("FAIL") >= 0) dc->SetTextColor(RGB(255, 0, 0));
  }
  if (control->GetDlgCtrlID() == kProgress) dc->SetBkColor(RGB(0, 128, 0));
  return brush;
}

// Runs the base first, whose failure stops creation, then removes the maximise box from the style
// it filled in.
BOOL CTestFrame::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  cs.style &= ~WS_MAXIMIZEBOX;
  return TRUE;
}

// ProcessShellCommand, given an empty command line, makes the first document, frame and view, so
// m_pMainWnd exists only after it. Returning FALSE makes SetUp's assertion fail.
BOOL CTestApp::InitInstance() {
  AfxEnableControlContainer();
  Enable3dControlsStatic();
  SetRegistryKey("Local Test Applications");
  LoadStdProfileSettings(4);
  AddDocTemplate(new CSingleDocTemplate(kFrameResource, RUNTIME_CLASS(CTestDoc),
                                        RUNTIME_CLASS(CTestFrame), RUNTIME_CLASS(CTestView)));
  CCommandLineInfo info;
  ParseCommandLine(info);
  if (!ProcessShellCommand(info)) return FALSE;
  m_pMainWnd->SetWindowText("Form Test V1");
  m_pMainWnd->ShowWindow(SW_SHOWNORMAL);
  m_pMainWnd->UpdateWindow();
  return TRUE;
}

namespace {

using afx::ControlClass;
using afx::DialogItem;

// The style shared by the items: a visible child.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

}  // namespace

// Called at the start of each SetUp, because InitInstance and the view load these ids.
void RegisterTestResources() {
  afx::RegisterString(AFX_IDS_APP_TITLE, "Testbed");
  afx::RegisterString(kFrameResource, "Tester\n\nTest\n\n\nTester.Document\nTest Document");
  afx::RegisterMenu(kFrameResource,
                    {afx::MenuItem{"About", 0, {afx::MenuItem{"About This Tool", ID_APP_ABOUT}}}});
  // Enter sends kAllStart, which the view's map routes to OnAllStart.
  afx::RegisterAccelerators(kFrameResource,
                            {afx::ACCEL{FVIRTKEY | FNOINVERT, VK_RETURN, kAllStart}});
  afx::RegisterBitmap(140, 40, 40,
                      [](CDC& dc, int w, int h) { dc.FillSolidRect(0, 0, w, h, RGB(0, 255, 0)); });
  afx::RegisterIcon(kIconResource, 48, 48,
                    [](CDC& dc, int w, int h) { dc.FillSolidRect(0, 0, w, h, RGB(0, 0, 255)); });
  // The form is a 300 by 200 unit child template in a 9-point face. WS_GROUP on the first radio
  // and on the label after the radios bounds the group to three buttons for DDX_Radio. kHidden
  // lacks WS_VISIBLE, and kIcon shows kIconResource.
  afx::RegisterDialog(afx::DialogTemplate{
      kFormTemplate,
      WS_CHILD,
      0,
      "",
      "宋体",
      9,
      300,
      200,
      {
          DialogItem{kName, ControlClass::Edit, kChild | WS_TABSTOP | WS_BORDER, 0, "", 10, 10, 80,
                     12},
          DialogItem{kCount, ControlClass::Edit, kChild | WS_TABSTOP | WS_BORDER, 0, "", 10, 26, 80,
                     12},
          DialogItem{kRemark, ControlClass::Edit, kChild | WS_TABSTOP | WS_BORDER, 0, "", 10, 42,
                     80, 12},
          DialogItem{kOption, ControlClass::Button, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
                     "Option", 10, 58, 80, 10},
          DialogItem{kFirstRadio, ControlClass::Button,
                     kChild | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, "Read", 10, 72, 60,
                     10},
          DialogItem{kFirstRadio + 1, ControlClass::Button, kChild | BS_AUTORADIOBUTTON, 0, "Check",
                     10, 84, 60, 10},
          DialogItem{kFirstRadio + 2, ControlClass::Button, kChild | BS_AUTORADIOBUTTON, 0, "None",
                     10, 96, 60, 10},
          DialogItem{kAfterRadios, ControlClass::Static, kChild | WS_GROUP | SS_LEFT, 0,
                     "Model:", 100, 10, 40, 8},
          DialogItem{kModelList,
                     ControlClass::ComboBox,
                     kChild | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL,
                     0,
                     "",
                     140,
                     8,
                     60,
                     80,
                     0,
                     {"beta", "Alpha"}},
          DialogItem{kPortCombo,
                     ControlClass::ComboBox,
                     kChild | WS_TABSTOP | CBS_DROPDOWN,
                     0,
                     "",
                     140,
                     26,
                     60,
                     80,
                     0,
                     {"COM1", "COM2"}},
          DialogItem{kRomList, ControlClass::ListBox,
                     kChild | WS_TABSTOP | LBS_NOTIFY | LBS_SORT | WS_BORDER | WS_HSCROLL, 0, "",
                     140, 44, 100, 40},
          DialogItem{kProgress, ControlClass::ProgressBar, kChild | PBS_SMOOTH, 0, "", 10, 120, 200,
                     9},
          DialogItem{kResult, ControlClass::Static, kChild | SS_LEFT | SS_CENTERIMAGE,
                     WS_EX_STATICEDGE, "", 220, 120, 33, 12},
          DialogItem{kGo, ControlClass::Button, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, "&Go", 10,
                     140, 50, 14},
          DialogItem{kHidden, ControlClass::Button, WS_CHILD | WS_DISABLED | BS_PUSHBUTTON, 0,
                     "Hidden", 70, 140, 50, 14},
          DialogItem{kIcon, ControlClass::Static, kChild | SS_ICON, 0, "", 260, 140, 21, 21,
                     kIconResource},
      }});
  // A modal popup of 200 by 60 units with an edit field, OK and Cancel; the border test opens it.
  afx::RegisterDialog(afx::DialogTemplate{
      kDialogTemplate,
      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
      0,
      "Test Dialog",
      "宋体",
      9,
      200,
      60,
      {
          DialogItem{kName, ControlClass::Edit, kChild | WS_TABSTOP | WS_BORDER, 0, "", 10, 10, 80,
                     12},
          DialogItem{IDOK, ControlClass::Button, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, "OK",
                     100, 10, 40, 14},
          DialogItem{IDCANCEL, ControlClass::Button, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0,
                     "Cancel", 100, 30, 40, 14},
      }});
}

// The resources come first because InitInstance needs them. Message boxes are logged and answered
// IDOK at once, so none of them blocks a test.
void FormTest::SetUp() {
  RegisterTestResources();
  win32::SetMessageBoxHandler([this](const win32::MessageBoxRequest& request) {
    boxes.push_back(request);
    return IDOK;
  });
  // These logs are static and outlive each application object, so each test clears them.
  CTestDoc::commands.clear();
  CTestFrame::commands.clear();
  CTestApp::commands.clear();
  app = std::make_unique<CTestApp>();
  char name[] = "form_test";
  char* argv[] = {name, nullptr};
  // The argv holds only the program name, so ParseCommandLine finds no command and the default new
  // document is made.
  ASSERT_TRUE(AfxWinInit(1, argv));
  ASSERT_TRUE(app->InitInstance());
  ASSERT_NE(View(), nullptr);
  QWidget* window = Frame()->GetWidget();
  // Waits until the frame is active, so tests that read the focus see it in this window.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// The framework ends before the application object is deleted, then the handler that captures this
// is removed.
void FormTest::TearDown() {
  AfxWinTerm();
  app.reset();
  win32::SetMessageBoxHandler(nullptr);
}

// Null while there is no main window, for example if InitInstance has not created one.
CTestView* FormTest::View() const {
  CFrameWnd* frame = Frame();
  return frame ? static_cast<CTestView*>(frame->GetActiveView()) : nullptr;
}

CFrameWnd* FormTest::Frame() const {
  return static_cast<CFrameWnd*>(AfxGetMainWnd());
}

// Handles events in slices of at most 10 ms and sleeps 1 ms between checks, letting other threads
// run. It gives up and returns false after 30 seconds.
bool FormTest::PumpUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 30000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace mfc_test
