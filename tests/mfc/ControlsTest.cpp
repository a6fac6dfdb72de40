// The list and combo box rules of Windows, the picture control, the control colours and the
// progress bar's messages.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QProgressBar>
#include <QTest>
#include <functional>

#include "FormFixture.h"

namespace mfc_test {
namespace {

using ControlsTest = FormTest;

// Reads every list item in index order through GetLBText, so a test can compare the whole list,
// including its sort order, in one check.
std::vector<std::string> Items(const CComboBox& combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo.GetCount(); ++i) {
    CString text;
    combo.GetLBText(i, text);
    items.emplace_back(text.GetString());
  }
  return items;
}

// For a combo this is the text shown in its field: the edit text of a drop-down, or the selected
// item's text of a drop-down list.
CString TextOf(const CWnd& window) {
  CString text;
  window.GetWindowText(text);
  return text;
}

TEST_F(ControlsTest, SortedComboAddsInPlaceInsertsWhereToldAndDeletesByIndex) {
  CComboBox& combo = View()->m_cbModel;  // CBS_SORT, template items "beta", "Alpha"
  EXPECT_EQ(Items(combo), (std::vector<std::string>{"Alpha", "beta"}));
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);  // adding items selects nothing
  // "Gamma" lands at 2 only because the sort ignores case: in byte order 'G' comes before 'b' and
  // it would land at 1.
  EXPECT_EQ(combo.AddString("Gamma"), 2);
  EXPECT_EQ(combo.AddString("alpha2"), 1);
  // Inserting ignores CBS_SORT, so "zulu" goes to index 0 ahead of the sorted items.
  EXPECT_EQ(combo.InsertString(0, "zulu"), 0);  // inserting never sorts
  // With -1 the item is appended: five items are already there, so it gets index 5.
  EXPECT_EQ(combo.InsertString(-1, "end"), 5);
  // Index 9 is beyond the six items, so the insert is refused and the list is unchanged.
  EXPECT_EQ(combo.InsertString(9, "past"), CB_ERR);
  EXPECT_EQ(Items(combo),
            (std::vector<std::string>{"zulu", "Alpha", "alpha2", "beta", "Gamma", "end"}));
  // DeleteString returns the count left (6 - 1 = 5), so index 5 is now one past the end.
  EXPECT_EQ(combo.DeleteString(0), 5);
  EXPECT_EQ(combo.DeleteString(5), CB_ERR);
  // The search from -1 starts at the top and ignores case. It needs a whole match, so "BETA" finds
  // beta at 2 and "bet" finds nothing.
  EXPECT_EQ(combo.FindStringExact(-1, "BETA"), 2);
  EXPECT_EQ(combo.FindStringExact(-1, "bet"), CB_ERR);
  // SelectString matches a prefix, ignoring case: "gam" picks Gamma at 3 and also selects it,
  // which puts its text in the field.
  EXPECT_EQ(combo.SelectString(-1, "gam"), 3);
  EXPECT_EQ(TextOf(combo), "Gamma");
  // The length leaves out the terminator; index 7 is past the five items.
  EXPECT_EQ(combo.GetLBTextLen(3), 5);
  EXPECT_EQ(combo.GetLBTextLen(7), CB_ERR);
}

TEST_F(ControlsTest, SelectionPastTheEndClearsItAndADropDownListShowsTheSelectedText) {
  CComboBox& combo = View()->m_cbModel;
  // The list holds "Alpha" and "beta", so index 1 is "beta".
  EXPECT_EQ(combo.SetCurSel(1), 1);
  EXPECT_EQ(TextOf(combo), "beta");
  // Index 2 is one past the end: the call fails and also clears the selection and the shown text.
  EXPECT_EQ(combo.SendMessage(CB_SETCURSEL, 2), CB_ERR);
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);
  EXPECT_EQ(TextOf(combo), "");
  combo.SetWindowText("Alpha");  // a drop-down list has no edit field to take a text
  EXPECT_EQ(TextOf(combo), "");
  combo.SetCurSel(0);
  // The count left is returned; the selection is not moved to a neighbour.
  EXPECT_EQ(combo.DeleteString(0), 1);  // deleting the selected item leaves none selected
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);
}

TEST_F(ControlsTest, ADropDownsEditFieldKeepsItsOwnText) {
  CComboBox& port = View()->m_cbPort;  // CBS_DROPDOWN, items "COM1", "COM2"
  // Typing into the edit field selects nothing, even though the text differs from "COM1" only in
  // case.
  port.SetWindowText("com7");
  EXPECT_EQ(TextOf(port), "com7");
  EXPECT_EQ(port.GetCurSel(), CB_ERR);
  // Without CBS_SORT, AddString appends, and the edit text stays as typed.
  EXPECT_EQ(port.AddString("COM3"), 2);
  EXPECT_EQ(TextOf(port), "com7");
  // Selecting an item copies its text into the edit field.
  EXPECT_EQ(port.SetCurSel(1), 1);
  EXPECT_EQ(TextOf(port), "COM2");
  char buffer[16] = {};
  // The char-buffer overload returns the length without the terminator.
  EXPECT_EQ(port.GetLBText(0, buffer), 4);
  EXPECT_STREQ(buffer, "COM1");
  // Emptying the list also clears the edit field.
  port.ResetContent();
  EXPECT_EQ(port.GetCount(), 0);
  EXPECT_EQ(TextOf(port), "");
}

TEST_F(ControlsTest, ListBoxKeepsWindowsReturnValues) {
  CListBox& list = View()->m_lbRom;  // LBS_SORT
  // "A.bin" sorts before "b.bin" because case is ignored, so both adds return 0.
  EXPECT_EQ(list.AddString("b.bin"), 0);
  EXPECT_EQ(list.AddString("A.bin"), 0);
  // InsertString ignores LBS_SORT, so "0.bin" is appended at 2 although it would sort first.
  EXPECT_EQ(list.InsertString(-1, "0.bin"), 2);
  EXPECT_EQ(list.SendMessage(LB_GETCOUNT), 3);
  EXPECT_EQ(list.GetCurSel(), LB_ERR);
  EXPECT_EQ(list.SetCurSel(3), LB_ERR);
  EXPECT_EQ(list.SetCurSel(1), 1);
  CString text;
  list.GetText(1, text);
  EXPECT_EQ(text, "b.bin");
  EXPECT_EQ(list.GetTextLen(9), LB_ERR);
  EXPECT_EQ(list.DeleteString(7), LB_ERR);
  // Returns the count left, 3 - 1 = 2.
  EXPECT_EQ(list.DeleteString(0), 2);
  list.SetHorizontalExtent(900);
  EXPECT_EQ(list.GetHorizontalExtent(), 900);
  // An extent wider than the list has to leave the horizontal scroll bar available.
  EXPECT_NE(static_cast<QAbstractScrollArea*>(list.GetWidget())->horizontalScrollBarPolicy(),
            Qt::ScrollBarAlwaysOff);
  list.ResetContent();
  EXPECT_EQ(list.GetCount(), 0);
}

// Windows' rule: with the selected line deleted no line is selected, also once a line takes
// its place; with another line deleted the selection stays on its line. Neither notifies.
TEST_F(ControlsTest, DeletingTheSelectedLineLeavesNoLineSelected) {
  struct Case {
    int deleted;
    int selectedAfter;
  };
  CListBox& list = View()->m_lbRom;
  for (const Case& row : {Case{1, LB_ERR}, Case{0, 0}, Case{2, 1}}) {
    SCOPED_TRACE("deleted line " + std::to_string(row.deleted));
    list.ResetContent();
    for (const char* line : {"a.bin", "b.bin", "c.bin"}) list.AddString(line);
    ASSERT_EQ(list.SetCurSel(1), 1);
    EXPECT_EQ(list.DeleteString(row.deleted), 2);
    EXPECT_EQ(list.GetCurSel(), row.selectedAfter);
    list.InsertString(row.deleted, "new.bin");
    // Inserting at the deleted index puts the new line above "b.bin" in the {0, 0} case (0 becomes
    // 1), or below it in the {2, 1} case, so the selection follows "b.bin" to 1. A cleared
    // selection stays cleared.
    EXPECT_EQ(list.GetCurSel(), row.selectedAfter == LB_ERR ? LB_ERR : 1);
    if (row.selectedAfter != LB_ERR) {
      CString text;
      list.GetText(list.GetCurSel(), text);
      EXPECT_EQ(text, "b.bin");
    }
  }
  // None of the programmatic changes above may have sent a command to the view.
  EXPECT_TRUE(View()->commands.empty());
}

TEST_F(ControlsTest, UserSelectionsNotifyTheParentButProgramChangesDoNot) {
  CTestView* view = View();
  view->m_cbModel.SetCurSel(0);
  view->m_lbRom.AddString("x.bin");
  view->m_lbRom.SetCurSel(0);
  EXPECT_TRUE(view->commands.empty());
  // What Qt does when the user picks an item.
  auto* combo = static_cast<QComboBox*>(view->m_cbModel.GetWidget());
  // setCurrentIndex plus activated reproduces a user's pick. Only the signal is expected to
  // notify, in the order the gestures happen.
  combo->setCurrentIndex(1);
  emit combo->activated(1);
  auto* list = static_cast<QListWidget*>(view->m_lbRom.GetWidget());
  emit list->itemDoubleClicked(list->item(0));
  EXPECT_EQ(view->commands, (std::vector<UINT>{kModelList, kRomList}));
}

// How the operator ends a visit to the Port combo (items "COM1", "COM2", none selected):
// only a choice from the list is CBN_SELENDOK, leaving the field is CBN_SELENDCANCEL, even
// when the typed text is an item's.
TEST_F(ControlsTest, OnlyAChoiceFromTheListEndsTheSelectionWithOk) {
  // Opens the popup and returns its item view, for the cases that click or press keys inside the
  // list.
  const auto openList = [](QComboBox* combo) {
    combo->showPopup();
    return combo->view();
  };
  // Each case holds the gesture's name, the gesture itself, the notifications portEndings must
  // hold afterwards, and the selection left behind.
  const struct {
    const char* gesture;
    std::function<void(CTestView*, QComboBox*)> act;
    std::vector<UINT> endings;
    int selection;
  } cases[] = {
      {"an item's text typed, then Tab",
       [](CTestView*, QComboBox* combo) {
         // Typing an item's exact text still selects nothing; Tab leaves the field with a cancel.
         QTest::keyClicks(combo, "COM2");
         QTest::keyClick(combo, Qt::Key_Tab);
       },
       {CBN_SELENDCANCEL},
       CB_ERR},
      {"an item's text typed, then the focus put elsewhere",
       [](CTestView* view, QComboBox* combo) {
         QTest::keyClicks(combo, "COM1");
         view->GetDlgItem(kName)->SetFocus();
       },
       {CBN_SELENDCANCEL},
       CB_ERR},
      {"an item clicked in the open list",
       [&](CTestView*, QComboBox* combo) {
         QAbstractItemView* list = openList(combo);
         const QRect item = list->visualRect(list->model()->index(1, 0));
         // A click at the centre of row 1's rectangle chooses "COM2".
         QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
       },
       {CBN_SELENDOK},
       1},
      {"Enter on the open list",
       [&](CTestView*, QComboBox* combo) {
         QAbstractItemView* list = openList(combo);
         list->setCurrentIndex(list->model()->index(0, 0));
         // The key goes to the popup's own window, because the open list has the keyboard there.
         QTest::keyClick(list->window()->windowHandle(), Qt::Key_Return);
       },
       {CBN_SELENDOK},
       0},
      {"the down arrow on the closed combo",
       [](CTestView*, QComboBox* combo) { QTest::keyClick(combo, Qt::Key_Down); },
       {CBN_SELENDOK},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gesture);
    QWidget* window = Frame()->GetWidget();
    window->activateWindow();  // again, after a closed list
    ASSERT_TRUE(PumpUntil([window] { return QApplication::activeWindow() == window; }));
    CTestView* view = View();
    // Selection and recorded endings are reset each round, so one case's result cannot leak into
    // the next.
    view->m_cbPort.SetCurSel(-1);
    view->m_cbPort.SetFocus();
    auto* combo = static_cast<QComboBox*>(view->m_cbPort.GetWidget());
    ASSERT_TRUE(combo->hasFocus());
    view->portEndings.clear();
    c.act(view, combo);
    // Delivers queued events, so any notification the gesture triggers is recorded before the
    // comparison.
    QApplication::processEvents();
    EXPECT_EQ(view->portEndings, c.endings);
    EXPECT_EQ(view->m_cbPort.GetCurSel(), c.selection);
  }
}

TEST_F(ControlsTest, PicturesShowTheirBitmapAndAMissingOneLeavesTheObjectEmpty) {
  CBitmap pass;
  CBitmap missing;
  ASSERT_TRUE(pass.LoadBitmap(140));
  // A bitmap that fails to load leaves the object without a handle rather than holding an empty
  // bitmap.
  EXPECT_FALSE(missing.LoadBitmap(143));
  EXPECT_EQ(missing.GetSafeHandle(), nullptr);
  BITMAP info{};
  ASSERT_NE(pass.GetBitmap(&info), 0);
  EXPECT_EQ(info.bmWidth, 40);
  EXPECT_EQ(info.bmBitsPixel, 24);
  CStatic& picture = View()->m_result;
  // SetBitmap returns the previous bitmap: none at first, then pass, even when the new one has no
  // handle.
  EXPECT_EQ(picture.SetBitmap(pass), nullptr);
  EXPECT_EQ(picture.GetBitmap(), static_cast<HBITMAP>(pass));
  EXPECT_EQ(picture.SetBitmap(missing), static_cast<HBITMAP>(pass));
}

// An icon is shown at its control's size, whether the template or SetIcon put it there.
TEST_F(ControlsTest, TheTemplatesIconFillsItsCellAsSetIconShowsIt) {
  auto* icon = static_cast<CStatic*>(View()->GetDlgItem(kIcon));
  auto* label = static_cast<QLabel*>(icon->GetWidget());
  // The 48x48 icon is scaled to fit the label keeping its aspect, e.g. a 32x20 label gives 20x20.
  const QSize fitted = QSize(48, 48).scaled(label->size(), Qt::KeepAspectRatio);
  EXPECT_EQ(label->pixmap().size(), fitted);
  // SetIcon returns the previous icon; re-setting the same one must not change the shown size.
  EXPECT_EQ(icon->SetIcon(icon->GetIcon()), icon->GetIcon());
  EXPECT_EQ(label->pixmap().size(), fitted);
}

TEST_F(ControlsTest, TheParentsControlColoursReachTheWidgets) {
  CTestView* view = View();
  QWidget* label = view->m_result.GetWidget();
  const QColor standard = label->palette().color(QPalette::WindowText);
  view->m_result.SetWindowText("PASS");
  // The colour follows the text: PASS is green, FAIL red, and empty goes back to the palette's
  // standard.
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 128, 0));
  view->m_result.SetWindowText("FAIL");
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  view->m_result.SetWindowText("");
  EXPECT_EQ(label->palette().color(QPalette::WindowText), standard);
  // The handler gives the bar a green background too, which a Windows progress bar never
  // paints: an idle bar must not look full.
  QWidget* bar = view->m_progress.GetWidget();
  const QColor trough = bar->palette().color(QPalette::Window);
  // Repainting runs the colour handler again; the bar's window colour must stay the one read
  // before.
  view->Invalidate();
  EXPECT_EQ(bar->palette().color(QPalette::Window), trough);
  EXPECT_NE(trough, QColor(0, 128, 0));
}

TEST_F(ControlsTest, ProgressMessagesReturnThePreviousValues) {
  CProgressCtrl& bar = View()->m_progress;
  // The message returns the old range packed as low and high words; the default is 0 to 100.
  EXPECT_EQ(bar.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 240)), MAKELONG(0, 100));
  int low = -1, high = -1;
  bar.GetRange(low, high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 240);
  // 500 is clamped to the high end 240; the old position 0 is returned.
  EXPECT_EQ(bar.SetPos(500), 0);
  EXPECT_EQ(bar.GetPos(), 240);
  EXPECT_EQ(static_cast<QProgressBar*>(bar.GetWidget())->value(), 240);
  EXPECT_EQ(bar.SetStep(1), 10);
  // StepIt returns the old position 240. 240 + 1 goes past the high end and wraps to 1.
  EXPECT_EQ(bar.StepIt(), 240);
  EXPECT_EQ(bar.GetPos(), 1);  // stepping past the end starts again
  // Returns the old 1. 1 - 5 = -4 is clamped to the low end 0.
  EXPECT_EQ(bar.OffsetPos(-5), 1);
  EXPECT_EQ(bar.GetPos(), 0);
}

TEST_F(ControlsTest, TemplateStatesAndKinds) {
  CTestView* view = View();
  CWnd* hidden = view->GetDlgItem(kHidden);
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->IsWindowVisible());
  EXPECT_FALSE(hidden->IsWindowEnabled());
  EXPECT_TRUE(view->m_go.IsWindowVisible());
  EXPECT_EQ(view->GetDlgItem(4711), nullptr);
  EXPECT_EQ(view->m_go.GetDlgCtrlID(), kGo);
  EXPECT_EQ(view->m_go.GetParent(), view);
  // EnableWindow returns whether the control was disabled before: first FALSE, then TRUE after the
  // disable.
  EXPECT_EQ(view->m_go.EnableWindow(FALSE), FALSE);
  EXPECT_EQ(view->m_go.EnableWindow(TRUE), TRUE);
  // ShowWindow returns whether it was visible before the call.
  EXPECT_EQ(view->m_go.ShowWindow(SW_HIDE), TRUE);
  EXPECT_FALSE(view->m_go.IsWindowVisible());
  CString text;
  view->m_go.GetWindowText(text);
  EXPECT_EQ(text, "&Go");
  // The '&' counts in the length even though it only marks the mnemonic.
  EXPECT_EQ(view->m_go.GetWindowTextLength(), 3);
  char small[3];
  // A buffer of 3 holds two characters and the terminator; the count copied, 2, is returned.
  EXPECT_EQ(view->m_go.GetWindowText(small, 3), 2);
  EXPECT_STREQ(small, "&G");
}

}  // namespace
}  // namespace mfc_test
