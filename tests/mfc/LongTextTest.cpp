// Long texts in controls: a list box's long lines are clipped at its edge and scrolled sideways
// over the extent that the program sets, with the bar as soon as that extent is wider than the
// box; an edit keeps a text the program sets whole, past what the operator may type.
#include <QApplication>
#include <QListWidget>
#include <QScrollBar>

#include "FormFixture.h"

namespace mfc_test {
namespace {

class ListBoxTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    widget = static_cast<QListWidget*>(View()->m_lbRom.GetWidget());
    QApplication::processEvents();
  }

  int BoxWidth() const { return widget->viewport()->width(); }
  bool BarShown() const { return widget->horizontalScrollBar()->isVisible(); }

  QListWidget* widget = nullptr;
};

TEST_F(ListBoxTest, ALongLineIsClippedNotElided) {
  CListBox& list = View()->m_lbRom;
  list.InsertString(0, ("/srv/bench/" + std::string(120, 'd') + "/ROM_ONE.bin").c_str());
  EXPECT_EQ(widget->textElideMode(), Qt::ElideNone);
  CString text;
  list.GetText(0, text);
  EXPECT_EQ(text.GetLength(), 11 + 120 + 12);
}

TEST_F(ListBoxTest, TheBarShowsAtOnceForAnExtentWiderThanTheBoxAndScrollsOverIt) {
  CListBox& list = View()->m_lbRom;
  list.InsertString(0, std::string(200, 'r').c_str());
  ASSERT_GT(BoxWidth(), 0);
  struct Case {
    int extentOverWidth;  // the extent set, against the box's width
    bool bar;
  };
  for (const Case& row : {Case{200, true}, Case{0, false}, Case{-40, false}, Case{1, true}}) {
    const int extent = BoxWidth() + row.extentOverWidth;
    list.SetHorizontalExtent(extent);
    QApplication::processEvents();  // the bar's layout, as the next paint would see it
    EXPECT_EQ(BarShown(), row.bar) << "extent " << extent << " in " << BoxWidth();
    if (row.bar) {
      // The bar takes room; the extent beyond the box is what it scrolls over.
      EXPECT_EQ(widget->horizontalScrollBar()->maximum(), extent - BoxWidth());
    }
  }
}

TEST_F(ListBoxTest, TheExtentOutlivesAReloadOfTheLines) {
  CListBox& list = View()->m_lbRom;
  const int extent = BoxWidth() + 300;
  list.SetHorizontalExtent(extent);
  list.ResetContent();
  for (int line = 0; line < 3; ++line) list.InsertString(line, std::string(20, 'a').c_str());
  QApplication::processEvents();
  EXPECT_TRUE(BarShown());
  EXPECT_EQ(widget->horizontalScrollBar()->maximum(), extent - BoxWidth());
  EXPECT_EQ(list.GetHorizontalExtent(), extent);
}

using EditTextTest = FormTest;

TEST_F(EditTextTest, ATextSetByTheProgramIsKeptWholeHoweverLong) {
  CWnd* edit = View()->GetDlgItem(kName);
  ASSERT_NE(edit, nullptr);
  for (const std::size_t letters : {std::size_t{32767}, std::size_t{32768}, std::size_t{40000}}) {
    std::string text;
    for (std::size_t i = 0; i < letters; ++i) text += i % 2 ? "д" : "/";  // two bytes and one
    edit->SetWindowText(text.c_str());
    CString read;
    edit->GetWindowText(read);
    EXPECT_EQ(std::string(read.GetString()), text) << letters << " letters";
    // Through the data exchange as well.
    View()->m_strName = text.c_str();
    View()->UpdateData(FALSE);
    View()->m_strName.Empty();
    View()->UpdateData(TRUE);
    EXPECT_EQ(std::string(View()->m_strName.GetString()), text) << letters << " letters";
  }
}

}  // namespace
}  // namespace mfc_test
