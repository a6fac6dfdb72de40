// Common controls. Exports: CProgressCtrl
#pragma once

#include "afxctrl.h"

// Range, position and step by the Windows progress-bar rules (win32/progress_bar.h): the
// position stays in the range, a new range clamps it, StepIt wraps past the maximum.
class CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
 public:
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  int SetPos(int pos);  // each of these returns the previous position
  int GetPos() const;
  int OffsetPos(int delta);
  int SetStep(int step);  // returns the previous step
  int StepIt();
};
