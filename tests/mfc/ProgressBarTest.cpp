// The Windows progress-bar rules, shared by both class libraries: one table of cases run on
// the rules themselves, on this library's control and on the flasher library's bar.
#include <ComCtrls.h>

#include <algorithm>

#include "FormFixture.h"
#include "win32/progress_bar.h"

namespace mfc_test {
namespace {

struct ProgressCase {
  int min, max;
  int step;
  int start;  // asked for with SetPos; clamped into the range
  int afterSetPos;
  int afterStep;
};

const ProgressCase kCases[] = {
    {0, 100, 20, 80, 80, 100},  // reaching the maximum exactly is no wrap
    {0, 100, 10, 100, 100, 10}, {0, 100, 10, 95, 95, 5}, {0, 100, -10, 5, 5, 95},
    {10, 10, 5, 10, 10, 10},  // an empty range does not move
    {0, 240, 1, 400, 240, 1},   {0, 240, 1, -3, 0, 1},   {20, 50, 7, 48, 48, 25},
};

TEST(ProgressRulesTest, ClampAndWrapTable) {
  for (const ProgressCase& c : kCases) {
    win32::ProgressBarState bar;
    bar.SetRange(c.min, c.max);
    bar.SetStep(c.step);
    bar.SetPosition(c.start);
    EXPECT_EQ(bar.position, c.afterSetPos) << c.min << ".." << c.max << " pos " << c.start;
    EXPECT_EQ(bar.StepIt(), c.afterSetPos);
    EXPECT_EQ(bar.position, c.afterStep) << c.min << ".." << c.max << " step " << c.step;
  }
}

TEST(ProgressRulesTest, DefaultsAndANewRangeClampsThePosition) {
  win32::ProgressBarState bar;
  EXPECT_EQ(bar.min, 0);
  EXPECT_EQ(bar.max, 100);
  EXPECT_EQ(bar.step, 10);
  EXPECT_EQ(bar.position, 0);
  bar.SetPosition(90);
  bar.SetRange(0, 50);
  EXPECT_EQ(bar.position, 50);
  EXPECT_EQ(bar.Offset(-80), 50);
  EXPECT_EQ(bar.position, 0);
}

using ProgressCtrlTest = FormTest;

TEST_F(ProgressCtrlTest, TheControlKeepsTheSameTable) {
  CProgressCtrl& bar = View()->m_progress;
  for (const ProgressCase& c : kCases) {
    bar.SetRange32(c.min, c.max);
    bar.SetStep(c.step);
    bar.SetPos(c.start);
    EXPECT_EQ(bar.GetPos(), c.afterSetPos) << c.min << ".." << c.max << " pos " << c.start;
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), c.afterStep) << c.min << ".." << c.max << " step " << c.step;
  }
}

TEST(FlasherProgressBarTest, TheFlasherLibrarysBarKeepsTheSameTable) {
  TProgressBar bar(nullptr);
  for (const ProgressCase& c : kCases) {
    // Its range is set one end at a time; this order never passes through an inverted range.
    bar.SetMin(std::min(c.min, bar.Max()));
    bar.SetMax(c.max);
    bar.SetMin(c.min);
    bar.SetStep(c.step);
    bar.SetPosition(c.start);
    EXPECT_EQ(bar.Position(), c.afterSetPos) << c.min << ".." << c.max << " pos " << c.start;
    bar.StepIt();
    EXPECT_EQ(bar.Position(), c.afterStep) << c.min << ".." << c.max << " step " << c.step;
  }
}

}  // namespace
}  // namespace mfc_test
