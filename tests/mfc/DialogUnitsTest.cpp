// Dialog units become pixels through the dialog font's base units.
#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QWidget>

#include "FormFixture.h"
#include "afxqt.h"

namespace mfc_test {
namespace {

TEST(DialogUnitsTest, MulDivOfTheBaseUnits) {
  struct Case {
    RECT units;
    afx::DialogBaseUnits base;
    RECT pixels;
  };
  const Case cases[] = {
      {{0, 0, 4, 8}, {6, 12}, {0, 0, 6, 12}},
      {{7, 3, 427, 58}, {6, 12}, {11, 5, 641, 87}},  // 10.5 and 4.5 round up
      {{89, 209, 339, 218}, {7, 16}, {156, 418, 593, 436}},
      {{-2, -1, 0, 0}, {6, 12}, {-3, -2, 0, 0}},  // rounded away from zero
  };
  for (const Case& c : cases) {
    const RECT got = afx::DialogUnitsToPixels(c.units, c.base);
    EXPECT_EQ(got.left, c.pixels.left);
    EXPECT_EQ(got.top, c.pixels.top);
    EXPECT_EQ(got.right, c.pixels.right);
    EXPECT_EQ(got.bottom, c.pixels.bottom);
  }
}

TEST(DialogUnitsTest, BaseUnitsComeFromTheDialogFontsMetrics) {
  const QFontMetrics metrics(afx::MapFont("宋体", 12));
  const afx::DialogBaseUnits base = afx::DialogFontBaseUnits("宋体", 9);
  EXPECT_EQ(base.baseY, metrics.height());
  const int width =
      metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(base.baseX, (width + 26) / 52);
  EXPECT_GT(base.baseX, 0);
  // The face has the Chinese texts' glyphs (an installed CJK face, or Qt's fallback).
  EXPECT_TRUE(metrics.inFont(QChar(0x5B8B)));
}

using FormUnitsTest = FormTest;

TEST_F(FormUnitsTest, ControlsSitWhereTheirDialogUnitsSay) {
  const afx::DialogBaseUnits base = afx::DialogFontBaseUnits("宋体", 9);
  const QWidget* progress = View()->m_progress.GetWidget();
  const RECT expected = afx::DialogUnitsToPixels(RECT{10, 120, 210, 129}, base);
  EXPECT_EQ(progress->geometry(), QRect(expected.left, expected.top, expected.right - expected.left,
                                        expected.bottom - expected.top));
  const RECT form = afx::DialogUnitsToPixels(RECT{0, 0, 300, 200}, base);
  EXPECT_EQ(View()->GetTotalSize().cx, form.right);
  EXPECT_EQ(View()->GetTotalSize().cy, form.bottom);
  View()->ResizeParentToFit(FALSE);
  QCoreApplication::processEvents();
  EXPECT_EQ(View()->GetWidget()->size(), QSize(form.right, form.bottom));
}

}  // namespace
}  // namespace mfc_test
