// The Windows progress bar's range, position and step rules, without a window: both class
// libraries keep their bars' numbers in one of these.
#pragma once

#include <algorithm>
#include <utility>

namespace win32 {

struct ProgressBarState {
  int min = 0;
  int max = 100;
  int position = 0;
  int step = 10;

  // A new range clamps the position into it.
  void SetRange(int low, int high) {
    min = low;
    max = high;
    SetPosition(position);
  }
  // Clamped into the range (an inverted range takes the position as it is). Returns the
  // previous position.
  int SetPosition(int newPosition) {
    const int previous = position;
    position = min <= max ? std::clamp(newPosition, min, max) : newPosition;
    return previous;
  }
  int Offset(int delta) { return SetPosition(position + delta); }
  int SetStep(int newStep) { return std::exchange(step, newStep); }
  // Advances by the step; past the maximum (or below the minimum) it wraps around the range.
  // Reaching the maximum exactly is no wrap. An empty range does not move. Returns the
  // previous position.
  int StepIt() {
    const int previous = position;
    if (min == max) return previous;
    int next = position + step;
    const int span = max - min;
    if (next > max) next = (next - min) % span + min;
    if (next < min) next = (next - min) % span + max;
    position = next;
    return previous;
  }
};

}  // namespace win32
