// The program's shell: frame style and title, menu, command routing, the accelerator, a
// modal dialog's keys and the framework's message boxes.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "FormFixture.h"

namespace mfc_test {
namespace {

using ShellTest = FormTest;

TEST_F(ShellTest, TheFrameHasTheTitleTheMenuAndNoMaximiseBox) {
  auto* window = qobject_cast<QMainWindow*>(Frame()->GetWidget());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Form Test V1");
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
  const auto menus = window->menuBar()->actions();
  ASSERT_EQ(menus.size(), 1);
  EXPECT_EQ(menus[0]->text(), "About");
  ASSERT_EQ(menus[0]->menu()->actions().size(), 1);
  EXPECT_EQ(menus[0]->menu()->actions()[0]->text(), "About This Tool");
  EXPECT_EQ(::FindWindowA(nullptr, "Form Test V1"), Frame()->GetSafeHwnd());
  // The form scrolls inside the frame.
  auto* area = qobject_cast<QScrollArea*>(window->centralWidget());
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->widget(), View()->GetWidget());
}

// The form's scrolling is no stop of its own: Tab goes round the form's controls only.
TEST_F(ShellTest, TabGoesRoundTheFormsControlsOnly) {
  View()->GetDlgItem(kName)->SetFocus();
  for (int press = 0; press < 12; ++press) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    CWnd* focus = CWnd::GetFocus();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->GetParent(), View()) << "after " << press + 1 << " presses";
  }
}

// The frame's client size before and after ResizeParentToFit, as differences from the size
// that holds the whole form; a side that scrolls after the fit gives the other side room for
// its scroll bar as well, where the frame has it.
struct FitCase {
  const char* name;
  BOOL shrinkOnly;
  QSize before;
  QSize after;
  bool scrollsDown;
  bool scrollsAcross;
};

class ResizeParentToFitTest : public FormTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(ResizeParentToFitTest, ShrinksOnlyOrFitsExactly) {
  auto* window = qobject_cast<QMainWindow*>(Frame()->GetWidget());
  ASSERT_NE(window, nullptr);
  const CSize form = View()->GetTotalSize();
  const QSize fit(form.cx, form.cy + window->menuBar()->sizeHint().height());
  const QSize before = fit + GetParam().before;
  Frame()->MoveWindow(10, 10, before.width(), before.height());
  QApplication::processEvents();
  ASSERT_EQ(window->size(), before);
  View()->ResizeParentToFit(GetParam().shrinkOnly);
  QApplication::processEvents();
  const auto* area = qobject_cast<QScrollArea*>(window->centralWidget());
  ASSERT_NE(area, nullptr);
  const QSize bars(GetParam().scrollsDown ? area->verticalScrollBar()->sizeHint().width() : 0,
                   GetParam().scrollsAcross ? area->horizontalScrollBar()->sizeHint().height() : 0);
  // Shrinking only: a bar's room is taken from what the frame had.
  const QSize expected = (fit + GetParam().after + bars).boundedTo(before);
  EXPECT_EQ(window->size(), GetParam().shrinkOnly ? expected : fit + GetParam().after);
  EXPECT_EQ(area->verticalScrollBar()->isVisible(), GetParam().scrollsDown);
  EXPECT_EQ(area->horizontalScrollBar()->isVisible(), GetParam().scrollsAcross);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ResizeParentToFitTest,
    ::testing::Values(FitCase{"LargerShrinks", TRUE, QSize(100, 80), QSize(0, 0), false, false},
                      FitCase{"SmallerStays", TRUE, QSize(-100, -80), QSize(-100, -80), true, true},
                      FitCase{"WiderButLowerShrinksToTheFormAndItsBar", TRUE, QSize(100, -80),
                              QSize(0, -80), true, false},
                      FitCase{"LowerButWiderShrinksToTheFormAndItsBar", TRUE, QSize(-100, 80),
                              QSize(-100, 0), false, true},
                      FitCase{"ExactFromLarger", FALSE, QSize(100, 80), QSize(0, 0), false, false},
                      FitCase{"ExactFromSmaller", FALSE, QSize(-100, -80), QSize(0, 0), false,
                              false}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return info.param.name; });

TEST_F(ShellTest, CommandsGoToViewDocumentFrameThenApplicationAndUnhandledOnesDoNothing) {
  CFrameWnd* frame = Frame();
  for (UINT id : {1031u, 1032u, 1033u, 1099u, static_cast<UINT>(kGo)})
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
  EXPECT_EQ(CTestDoc::commands, std::vector<UINT>{1031});
  EXPECT_EQ(CTestFrame::commands, std::vector<UINT>{1032});
  EXPECT_EQ(CTestApp::commands, std::vector<UINT>{1033});
  EXPECT_EQ(View()->commands, std::vector<UINT>{kGo});
}

TEST_F(ShellTest, EnterInTheMainWindowIssuesTheAcceleratorsCommand) {
  // The accelerator comes before the control, wherever the focus is.
  for (int id : {int{kName}, int{kPortCombo}, int{kModelList}, int{kRomList}, int{kGo}}) {
    View()->commands.clear();
    View()->GetDlgItem(id)->SetFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(View()->commands, std::vector<UINT>{kAllStart}) << id;
  }
  // Also with the list of a drop-down open: the key goes to the open list's window.
  View()->commands.clear();
  auto* port = static_cast<QComboBox*>(View()->m_cbPort.GetWidget());
  port->setFocus();
  port->showPopup();
  QTest::keyClick(port->view()->window()->windowHandle(), Qt::Key_Return);
  EXPECT_EQ(View()->commands, std::vector<UINT>{kAllStart});
}

class CTestDialog : public CDialog {
 public:
  CTestDialog() : CDialog(kDialogTemplate) {}
  CString m_strName = "start";

 protected:
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, kName, m_strName); }
};

// Types into the modal dialog's focused control and presses a key, once the dialog is up.
// A dialog that never comes up or never gets the focus is closed, so the test fails rather
// than hangs.
void PressInDialog(Qt::Key key, const char* typed) {
  QTimer::singleShot(0, [key, typed] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    dialog->activateWindow();
    const bool active = QTest::qWaitForWindowActive(dialog);
    QWidget* focus = dialog->focusWidget();
    if (!active || focus == nullptr) {
      static_cast<QDialog*>(dialog)->done(-2);
      FAIL() << "the dialog did not become active with a focused control";
    }
    QTest::keyClicks(focus, typed);
    QTest::keyClick(focus, key);
  });
}

TEST_F(ShellTest, ADialogTakesEnterAsItsDefaultButtonAndEscAsCancel) {
  CTestDialog accepted;
  PressInDialog(Qt::Key_Return, "X");
  EXPECT_EQ(accepted.DoModal(), IDOK);
  EXPECT_EQ(accepted.m_strName, "X");     // the focus selected the edit's text, as on Windows
  EXPECT_TRUE(View()->commands.empty());  // the frame's accelerator did not see the Enter

  CTestDialog cancelled;
  PressInDialog(Qt::Key_Escape, "Y");
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(cancelled.m_strName, "start");
  EXPECT_EQ(cancelled.GetSafeHwnd(), nullptr);
}

TEST_F(ShellTest, EndingTheProgramDestroysViewAndFrame) {
  const int before = CTestView::destroyed;
  const HWND frame = Frame()->GetSafeHwnd();
  const HWND button = View()->m_go.GetSafeHwnd();
  AfxWinTerm();
  EXPECT_EQ(CTestView::destroyed, before + 1);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  EXPECT_FALSE(::IsWindow(frame));
  EXPECT_FALSE(::IsWindow(button));
  EXPECT_EQ(::SendMessageA(button, BM_GETCHECK, 0, 0), 0);  // a gone window answers nothing
}

TEST_F(ShellTest, EndingTheProgramWithTheFocusInAComboBox) {
  View()->m_cbPort.SetFocus();
  ASSERT_TRUE(View()->m_cbPort.GetWidget()->hasFocus());
  const int before = CTestView::destroyed;
  AfxWinTerm();  // the combo box loses the focus as it goes, and tells no one
  EXPECT_EQ(CTestView::destroyed, before + 1);
}

// A view whose constructor fails, as a view whose members cannot be built would.
class CFailingView : public CFormView {
  DECLARE_DYNCREATE(CFailingView)
 public:
  CFailingView() : CFormView(kFormTemplate) { throw std::runtime_error("no memory for the view"); }
};
IMPLEMENT_DYNCREATE(CFailingView, CFormView)

TEST_F(ShellTest, AFailingViewConstructorLeavesNoDocumentOrFrameBehind) {
  EXPECT_THROW(RUNTIME_CLASS(CFailingView)->CreateObject(), std::runtime_error);
  const int docs = CTestDoc::alive;
  const int frames = CTestFrame::alive;
  CSingleDocTemplate failing(kFrameResource, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestFrame),
                             RUNTIME_CLASS(CFailingView));
  EXPECT_EQ(failing.OpenDocumentFile(nullptr), nullptr);
  EXPECT_EQ(CTestDoc::alive, docs);
  EXPECT_EQ(CTestFrame::alive, frames);
  EXPECT_NE(AfxGetMainWnd(), nullptr);  // the running program's window is untouched
}

struct BoxCase {
  UINT type;
  UINT shown;
};

class AfxMessageBoxTest : public FormTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(AfxMessageBoxTest, TheApplicationTitleIsTheCaptionAndTheFrameworkAddsTheIcon) {
  EXPECT_EQ(AfxMessageBox("Read NV List:3 Fail", GetParam().type), IDOK);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Testbed");
  EXPECT_EQ(boxes[0].text, "Read NV List:3 Fail");
  EXPECT_EQ(boxes[0].type, GetParam().shown);
  EXPECT_EQ(boxes[0].owner, Frame()->GetSafeHwnd());
}

INSTANTIATE_TEST_SUITE_P(
    Types, AfxMessageBoxTest,
    ::testing::Values(BoxCase{MB_OK, MB_OK | MB_ICONEXCLAMATION},
                      BoxCase{MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
                      BoxCase{MB_YESNO, MB_YESNO | MB_ICONQUESTION},
                      BoxCase{MB_YESNOCANCEL, MB_YESNOCANCEL | MB_ICONQUESTION},
                      BoxCase{MB_OK | MB_ICONINFORMATION, MB_OK | MB_ICONINFORMATION}));

TEST_F(ShellTest, AWindowsOwnMessageBoxKeepsItsCaptionAndAddsNoIcon) {
  View()->MessageBox("COM12?", "确认操作", MB_YESNO);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "确认操作");
  EXPECT_EQ(boxes[0].type, MB_YESNO);
  EXPECT_EQ(boxes[0].owner, View()->GetSafeHwnd());
}

}  // namespace
}  // namespace mfc_test
