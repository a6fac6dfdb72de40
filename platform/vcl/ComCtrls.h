// Tool bars, progress bars and status bars.
#pragma once

#include <memory>
#include <vector>

#include "Controls.h"
#include "win32/progress_bar.h"

using TEdgeBorders = unsigned;
constexpr TEdgeBorders ebLeft = 1;
constexpr TEdgeBorders ebTop = 2;
constexpr TEdgeBorders ebRight = 4;
constexpr TEdgeBorders ebBottom = 8;

class TToolBar : public TWinControl {
 public:
  explicit TToolBar(TComponent* owner);
  // Etched lines drawn along the chosen edges.
  void SetEdgeBorders(TEdgeBorders edges);
};

// Keeps range and position by the Windows progress-bar rules: the position is clamped into
// the range, a new range clamps the position, and StepIt wraps past the maximum.
class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TComponent* owner);

  int Min() const;
  int Max() const;
  int Position() const;
  int Step() const;
  void SetMin(int min);
  void SetMax(int max);
  // From another thread it returns without waiting for the move (a notify call).
  void SetPosition(int position);
  void SetStep(int step);
  void StepIt();
  void StepBy(int delta);

 private:
  void Show();

  win32::ProgressBarState state_;
};

class TStatusBar;

class TStatusPanel {
 public:
  AnsiString Text() const;
  void SetText(const AnsiString& text);
  int Width() const;
  void SetWidth(int width);
  TAlignment Alignment() const;
  void SetAlignment(TAlignment alignment);

 private:
  friend class TStatusPanels;
  explicit TStatusPanel(TStatusBar* bar);
  void Apply();

  TStatusBar* bar_;
  QWidget* label_;
  AnsiString text_;
  int width_ = 50;
  TAlignment alignment_ = taLeftJustify;
};

class TStatusPanels {
 public:
  explicit TStatusPanels(TStatusBar* bar) : bar_(bar) {}
  ~TStatusPanels();
  TStatusPanel* Add();
  int Count() const { return static_cast<int>(panels_.size()); }
  TStatusPanel* Items(int index) const { return panels_.at(index).get(); }
  TStatusPanel* operator[](int index) const { return Items(index); }

  // Places the panels side by side at their widths, the full height of the bar.
  void Layout();

 private:
  TStatusBar* bar_;
  std::vector<std::unique_ptr<TStatusPanel>> panels_;
};

class TStatusBar : public TWinControl {
 public:
  explicit TStatusBar(TComponent* owner);
  ~TStatusBar() override;

  TStatusPanels* const Panels;
};
