// Dialog units become pixels through the dialog font's base units.
#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRect>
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

// An item's x, y, cx and cy are mapped each on its own, so that items of one size in dialog
// units are of one size in pixels wherever they sit.
TEST(DialogUnitsTest, AnItemsPlaceAndSizeMapOneByOne) {
  struct Case {
    int x, y, cx, cy;
    afx::DialogBaseUnits base;
    QRect pixels;
  };
  const Case cases[] = {
      {84, 115, 283, 12, {7, 17}, {147, 244, 495, 26}},
      {84, 131, 283, 12, {7, 17}, {147, 278, 495, 26}},
      {89, 223, 250, 12, {7, 17}, {156, 474, 438, 26}},  // by its edges 25 high
      {342, 223, 33, 12, {7, 17}, {599, 474, 58, 26}},
      {7, 22, 21, 21, {8, 17}, {14, 47, 42, 45}},
      {0, 0, 4, 8, {6, 12}, {0, 0, 6, 12}},
      {-2, -1, 3, 3, {6, 12}, {-3, -2, 5, 5}},  // rounded half away from zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.cx << "x" << c.cy);
    const RECT got = afx::DialogItemToPixels(c.x, c.y, c.cx, c.cy, c.base);
    EXPECT_EQ(QRect(got.left, got.top, got.right - got.left, got.bottom - got.top), c.pixels);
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
  const RECT expected = afx::DialogItemToPixels(10, 120, 200, 9, base);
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
