// A small program on the class library: an application, a document, a frame without a
// maximise box and a form view on template 300 with one control of each kind, started as
// the framework starts a program (without the event loop).
#pragma once

#include <afx.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "win32/dialogs.h"

namespace mfc_test {

enum ControlId : int {
  kName = 1001,         // edit: text
  kCount = 1002,        // edit: decimal
  kRemark = 1003,       // edit: text, exchanged after the decimal
  kOption = 1004,       // auto check box
  kFirstRadio = 1005,   // auto radios 1005..1007, a group
  kAfterRadios = 1008,  // a label that starts the next group
  kModelList = 1009,    // sorted drop-down list
  kPortCombo = 1010,    // drop-down with an edit field
  kRomList = 1011,      // sorted list box with notification
  kProgress = 1012,
  kResult = 1013,  // result label
  kGo = 1014,      // push button
  kHidden = 1015,  // hidden, disabled button
  kIcon = 1016,    // icon 150, 48 x 48, in a cell of 21 x 21 units
};
constexpr UINT kFormTemplate = 300;
constexpr UINT kDialogTemplate = 310;
constexpr UINT kFrameResource = 128;
constexpr UINT kIconResource = 150;
constexpr UINT kAllStart = 1020;
constexpr UINT kPortStatus = 2024;

class CTestView : public CFormView {
  DECLARE_DYNCREATE(CTestView)
 public:
  CTestView();
  ~CTestView() override { ++destroyed; }
  static inline int destroyed = 0;

  CString m_strName = "";
  int m_nCount = 0;
  CString m_strRemark = "";
  int m_bOption = 0;
  int m_nRadio = -1;
  int m_nModel = -1;
  int m_nRom = -1;

  CComboBox m_cbModel;
  CComboBox m_cbPort;
  CListBox m_lbRom;
  CProgressCtrl m_progress;
  CStatic m_result;
  CButton m_go;

  std::vector<UINT> commands;     // what the handlers saw, in order
  std::vector<UINT> portEndings;  // CBN_SELENDOK and CBN_SELENDCANCEL of the Port combo
  std::vector<UINT_PTR> timerTicks;
  std::string statusText;
  std::thread::id statusThread;
  std::function<void()> onGo;  // what the Go button's handler does

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnGo();
  afx_msg void OnAllStart();
  afx_msg void OnSelchangeModel();
  afx_msg void OnSelendokPort() { portEndings.push_back(CBN_SELENDOK); }
  afx_msg void OnSelendcancelPort() { portEndings.push_back(CBN_SELENDCANCEL); }
  afx_msg void OnDblclkRom();
  afx_msg LRESULT OnPortStatus(WPARAM wParam, LPARAM lParam);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor);

  DECLARE_MESSAGE_MAP()
};

class CTestDoc : public CDocument {
  DECLARE_DYNCREATE(CTestDoc)
 public:
  CTestDoc() { ++alive; }
  ~CTestDoc() override { --alive; }
  static inline int alive = 0;
  static inline std::vector<UINT> commands;

 protected:
  afx_msg void OnDocCommand() { commands.push_back(1031); }
  DECLARE_MESSAGE_MAP()
};

class CTestFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CTestFrame)
 public:
  CTestFrame() { ++alive; }
  ~CTestFrame() override { --alive; }
  static inline int alive = 0;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  static inline std::vector<UINT> commands;

 protected:
  afx_msg void OnFrameCommand() { commands.push_back(1032); }
  DECLARE_MESSAGE_MAP()
};

class CTestApp : public CWinApp {
 public:
  BOOL InitInstance() override;
  static inline std::vector<UINT> commands;

 protected:
  afx_msg void OnAppCommand() { commands.push_back(1033); }
  DECLARE_MESSAGE_MAP()
};

// Registers the resources once; starts the program for each test and ends it after.
class FormTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  CTestView* View() const;
  CFrameWnd* Frame() const;
  // Runs the event loop until done() holds (a generous bound keeps a fault from hanging).
  static bool PumpUntil(const std::function<bool()>& done);

  std::vector<win32::MessageBoxRequest> boxes;  // message boxes shown, answered with IDOK
  std::unique_ptr<CTestApp> app;
};

void RegisterTestResources();

}  // namespace mfc_test
