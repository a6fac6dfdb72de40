// Dialog data exchange of every kind, both ways, and the framework's refusal of a bad number.
#include <QAbstractButton>
#include <QLineEdit>
#include <QWidget>

#include "FormFixture.h"

namespace mfc_test {
namespace {

using ExchangeTest = FormTest;

// Reads the text through the window API, as the program would, and not from the widget.
CString TextOf(CWnd* window) {
  CString text;
  window->GetWindowText(text);
  return text;
}

TEST_F(ExchangeTest, MembersGoIntoTheControlsAndComeBack) {
  CTestView* view = View();
  // The list box is sorted, so "rom-a" lands at index 0, which m_nRom = 0 selects.
  view->m_lbRom.AddString("rom-b");
  view->m_lbRom.AddString("rom-a");
  view->m_strName = "Alpha 7";
  view->m_nCount = -42;
  view->m_strRemark = "kept";
  view->m_bOption = 1;
  // Index 2 of the radio group, counted from kFirstRadio, checks kFirstRadio + 2 and clears the
  // other two.
  view->m_nRadio = 2;
  // The combo's items "beta" and "Alpha" sort to Alpha, beta, so index 1 shows "beta".
  view->m_nModel = 1;
  view->m_nRom = 0;
  ASSERT_TRUE(view->UpdateData(FALSE));

  EXPECT_EQ(TextOf(view->GetDlgItem(kName)), "Alpha 7");
  EXPECT_EQ(TextOf(view->GetDlgItem(kCount)), "-42");
  EXPECT_EQ(static_cast<CButton*>(view->GetDlgItem(kOption))->GetCheck(), BST_CHECKED);
  EXPECT_EQ(static_cast<CButton*>(view->GetDlgItem(kFirstRadio + 2))->GetCheck(), BST_CHECKED);
  EXPECT_EQ(static_cast<CButton*>(view->GetDlgItem(kFirstRadio))->GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(TextOf(&view->m_cbModel), "beta");  // sorted: Alpha, beta
  EXPECT_EQ(view->m_lbRom.GetCurSel(), 0);

  view->m_strName = view->m_strRemark = "";
  view->m_nCount = view->m_bOption = 0;
  // -5 is a value no control gives back, so any member that the read fails to overwrite would show
  // it.
  view->m_nRadio = view->m_nModel = view->m_nRom = -5;
  ASSERT_TRUE(view->UpdateData(TRUE));
  EXPECT_EQ(view->m_strName, "Alpha 7");
  EXPECT_EQ(view->m_nCount, -42);
  EXPECT_EQ(view->m_strRemark, "kept");
  EXPECT_EQ(view->m_bOption, 1);
  EXPECT_EQ(view->m_nRadio, 2);
  EXPECT_EQ(view->m_nModel, 1);
  EXPECT_EQ(view->m_nRom, 0);
}

// A member of -1 clears every selection, and reading back with nothing selected writes -1 over the
// 9.
TEST_F(ExchangeTest, NoSelectionIsMinusOneBothWays) {
  CTestView* view = View();
  view->m_nRadio = -1;
  view->m_nModel = -1;
  view->m_nRom = -1;
  view->m_bOption = 0;
  ASSERT_TRUE(view->UpdateData(FALSE));
  for (int id = kFirstRadio; id < kFirstRadio + 3; ++id)
    EXPECT_EQ(static_cast<CButton*>(view->GetDlgItem(id))->GetCheck(), BST_UNCHECKED) << id;
  EXPECT_EQ(TextOf(&view->m_cbModel), "");
  view->m_nRadio = view->m_nModel = view->m_nRom = 9;
  ASSERT_TRUE(view->UpdateData(TRUE));
  EXPECT_EQ(view->m_nRadio, -1);
  EXPECT_EQ(view->m_nModel, -1);
  EXPECT_EQ(view->m_nRom, -1);
}

TEST_F(ExchangeTest, AClickedRadioTurnsTheOthersOfItsGroupOff) {
  CTestView* view = View();
  view->m_nRadio = 0;
  ASSERT_TRUE(view->UpdateData(FALSE));
  auto* third = static_cast<QAbstractButton*>(view->GetDlgItem(kFirstRadio + 2)->GetWidget());
  // Clicks through the widget rather than SetCheck, so the auto radio's own group handling turns
  // the first button off.
  third->click();
  ASSERT_TRUE(view->UpdateData(TRUE));
  EXPECT_EQ(view->m_nRadio, 2);
  EXPECT_EQ(static_cast<CButton*>(view->GetDlgItem(kFirstRadio))->GetCheck(), BST_UNCHECKED);
}

struct NumberCase {
  const char* text;
  bool accepted;
  int value;
};

class NumberTest : public FormTest, public ::testing::WithParamInterface<NumberCase> {};

// The text goes into the count edit after the controls are filled. DoDataExchange reads kRemark
// after kCount, so m_strRemark shows whether the exchange went past the count.
TEST_P(NumberTest, TheFrameworksIntegerRule) {
  CTestView* view = View();
  view->m_strRemark = "before";
  ASSERT_TRUE(view->UpdateData(FALSE));
  view->GetDlgItem(kCount)->SetWindowText(GetParam().text);
  view->GetDlgItem(kRemark)->SetWindowText("typed later");
  view->m_nCount = 12345;

  EXPECT_EQ(view->UpdateData(TRUE), GetParam().accepted ? TRUE : FALSE) << GetParam().text;
  if (GetParam().accepted) {
    EXPECT_EQ(view->m_nCount, GetParam().value);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(view->m_strRemark, "typed later");
    return;
  }
  // A rejected number raises exactly one box, its caption taken from the AFX_IDS_APP_TITLE string.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Please enter an integer.");
  EXPECT_EQ(boxes[0].caption, "Testbed");
  EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
  // The exchange ended at the bad control: the members after it keep their values.
  EXPECT_EQ(view->m_nCount, 12345);
  EXPECT_EQ(view->m_strRemark, "before");
  auto* edit = static_cast<QLineEdit*>(view->GetDlgItem(kCount)->GetWidget());
  // The whole bad text is selected and the edit takes the focus, ready to be typed over.
  EXPECT_EQ(edit->selectedText(), edit->text());
  EXPECT_EQ(CWnd::GetFocus(), view->GetDlgItem(kCount)) << GetParam().text;
}

// Accepted: blanks and a tab around the number, a plus sign, zero. Rejected: an empty text, "-0",
// trailing letters, letters alone and a number past the int range.
INSTANTIATE_TEST_SUITE_P(Texts, NumberTest,
                         ::testing::Values(NumberCase{"17", true, 17},
                                           NumberCase{" \t-8 ", true, -8}, NumberCase{"0", true, 0},
                                           NumberCase{"+12", true, 12}, NumberCase{"", false, 0},
                                           NumberCase{"-0", false, 0}, NumberCase{"12a", false, 0},
                                           NumberCase{"x", false, 0},
                                           NumberCase{"99999999999", false, 0}));

}  // namespace
}  // namespace mfc_test
