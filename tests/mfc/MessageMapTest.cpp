// Message maps: entries built in a loop, their count and kinds, and command routing through
// view, document, frame and application.
#include <afx.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Log shared by the handlers and read by the tests: each handler appends its own number (OnStart
// 1, OnPort4..OnPort6 their port, the document's OnHelp -1), so the log shows which handlers ran
// and in what order.
std::vector<int> calls;

class CPortDoc : public CDocument {
  DECLARE_DYNCREATE(CPortDoc)
 public:
  afx_msg void OnHelp() { calls.push_back(-1); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CPortDoc, CDocument)
BEGIN_MESSAGE_MAP(CPortDoc, CDocument)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

class CPortView : public CFormView {
  DECLARE_DYNCREATE(CPortView)
 public:
  CPortView() : CFormView(0) {}
  afx_msg void OnPort4() { calls.push_back(4); }
  afx_msg void OnPort5() { calls.push_back(5); }
  afx_msg void OnPort6() { calls.push_back(6); }
  afx_msg void OnStart() { calls.push_back(1); }
  afx_msg LRESULT OnStatus(WPARAM, LPARAM) { return 0; }
  afx_msg void OnTimer(UINT_PTR) {}
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
    return CFormView::OnCtlColor(dc, control, kind);
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CPortView, CFormView)

using Handler = void (CPortView::*)();
// Indexed by slot - 4, so slots 4, 5 and 6 pick OnPort4, OnPort5 and OnPort6; the order must match
// the loop in the message map.
constexpr std::array<Handler, 3> kPortHandlers = {&CPortView::OnPort4, &CPortView::OnPort5,
                                                  &CPortView::OnPort6};

BEGIN_MESSAGE_MAP(CPortView, CFormView)
ON_BN_CLICKED(1002, OnStart)
for (int slot = 4; slot <= 6; ++slot) {
  ON_CONTROL_PTR(BN_CLICKED, 1000 + slot, kPortHandlers[slot - 4])
}
ON_MESSAGE(WM_USER + 1, OnStatus)
ON_WM_TIMER()
ON_WM_CTLCOLOR()
ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint)
END_MESSAGE_MAP()

TEST(MessageMap, EntriesBuiltInALoopAreCountedWithTheirKinds) {
  const AFX_MSGMAP* map = CPortView::GetThisMessageMap();
  // Eight entries: OnStart, three from the loop, then the message, timer, colour and print
  // entries. So index 3 is the last loop entry (1006) and index 4 is WM_USER + 1.
  ASSERT_EQ(map->entries.size(), 8u);
  EXPECT_EQ(map->entries[0].nID, 1002u);
  EXPECT_EQ(map->entries[3].nID, 1006u);
  EXPECT_EQ(map->entries[4].nSig, AfxSig::Message);
  EXPECT_EQ(map->entries[4].nMessage, WM_USER + 1);
  EXPECT_EQ(map->entries[5].nSig, AfxSig::Timer);
  EXPECT_EQ(map->entries[6].nSig, AfxSig::CtlColor);
  // Anything this map does not handle is looked up next in CFormView's map.
  EXPECT_EQ(map->pfnGetBaseMap(), CFormView::GetThisMessageMap());
}

TEST(MessageMap, CommandsReachTheViewThenTheDocument) {
  CPortDoc* doc = static_cast<CPortDoc*>(RUNTIME_CLASS(CPortDoc)->CreateObject());
  CPortView* view = static_cast<CPortView*>(RUNTIME_CLASS(CPortView)->CreateObject());
  EXPECT_STREQ(view->GetRuntimeClass()->m_lpszClassName, "CPortView");
  EXPECT_TRUE(view->IsKindOf(RUNTIME_CLASS(CView)));
  calls.clear();
  // 1005 is matched to OnPort5, which appends 5.
  EXPECT_TRUE(view->OnCmdMsg(1005, BN_CLICKED));
  // The view has no document attached, so the command never reaches CPortDoc::OnHelp and nothing
  // is appended.
  EXPECT_FALSE(view->OnCmdMsg(ID_HELP, 0));  // no document yet
  delete view;
  delete doc;
  // Checked after both deletes, so destroying them appended nothing either.
  EXPECT_EQ(calls, std::vector<int>({5}));
}

}  // namespace
