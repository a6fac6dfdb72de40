/*
 * Builds tool, progress and status bars on Qt widgets. The tool bar paints etched lines along its
 * chosen edges. The progress bar keeps range and position in a win32::ProgressBarState and redraws
 * the QProgressBar from it after each change. The status bar owns a TStatusPanels, which owns one
 * sunken QLabel per panel and lays the labels out left to right whenever a width changes or the
 * bar is resized.
 */
#include "ComCtrls.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <algorithm>

#include "GuiThread.h"
#include "QtBridge.h"
#include "win32/progress_bar_widget.h"

namespace {

class ToolBarWidget : public QFrame {
 public:
  TEdgeBorders edges = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QColor dark = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    const int right = width() - 1;
    const int bottom = height() - 1;
    // Each etched edge is a dark line with a light one next to it: at the top rows 0 and 1, at the
    // bottom the last two rows.
    if (edges & ebTop) {
      painter.setPen(dark);
      painter.drawLine(0, 0, right, 0);
      painter.setPen(light);
      painter.drawLine(0, 1, right, 1);
    }
    if (edges & ebBottom) {
      painter.setPen(dark);
      painter.drawLine(0, bottom - 1, right, bottom - 1);
      painter.setPen(light);
      painter.drawLine(0, bottom, right, bottom);
    }
  }
};

class StatusBarWidget : public QWidget {
 public:
  TStatusPanels* panels = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // Re-lays the panels out to the new height; the pointer is cleared when the bar's destructor
    // starts, so a late resize does nothing.
    if (panels) panels->Layout();
  }
};

}  // namespace

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner, new ToolBarWidget) {}

void TToolBar::SetEdgeBorders(TEdgeBorders edges) {
  vcl::OnGuiThread([&] {
    static_cast<ToolBarWidget*>(Widget())->edges = edges;
    Widget()->update();
  });
}

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner, new QProgressBar) {
  static_cast<QProgressBar*>(Widget())->setTextVisible(false);
  Show();
}

int TProgressBar::Min() const {
  return vcl::OnGuiThread([&] { return state_.min; });
}
int TProgressBar::Max() const {
  return vcl::OnGuiThread([&] { return state_.max; });
}
int TProgressBar::Position() const {
  return vcl::OnGuiThread([&] { return state_.position; });
}
int TProgressBar::Step() const {
  return vcl::OnGuiThread([&] { return state_.step; });
}

void TProgressBar::SetMin(int min) {
  vcl::OnGuiThread([&] {
    state_.SetRange(min, state_.max);
    Show();
  });
}

void TProgressBar::SetMax(int max) {
  vcl::OnGuiThread([&] {
    state_.SetRange(state_.min, max);
    Show();
  });
}

// A worker moves the bar after every chunk it transfers; it need not wait until each move is
// painted, since the moves keep their order among its calls to the controls and a wait for
// the worker has run them all when it ends.
void TProgressBar::SetPosition(int position) {
  // Captures by value rather than by reference, because the work may run after SetPosition has
  // returned.
  vcl::OnGuiThreadWithoutWaiting([this, position] {
    state_.SetPosition(position);
    Show();
  });
}

void TProgressBar::SetStep(int step) {
  vcl::OnGuiThread([&] { state_.SetStep(step); });
}

void TProgressBar::StepIt() {
  vcl::OnGuiThread([&] {
    state_.StepIt();
    Show();
  });
}

void TProgressBar::StepBy(int delta) {
  vcl::OnGuiThread([&] {
    state_.Offset(delta);
    Show();
  });
}

void TProgressBar::Show() {
  win32::ShowProgress(static_cast<QProgressBar*>(Widget()), state_);
}

TStatusPanel::TStatusPanel(TStatusBar* bar) : bar_(bar), label_(new QLabel(bar->Widget())) {
  // The label is a Qt widget, so panels are made only on the GUI thread; Add creates them there.
  vcl::RequireGuiThread();
  auto* label = static_cast<QLabel*>(label_);
  label->setTextFormat(Qt::PlainText);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setContentsMargins(2, 0, 2, 0);
  label->show();
  Apply();
}

AnsiString TStatusPanel::Text() const {
  return vcl::OnGuiThread([&] { return text_; });
}
void TStatusPanel::SetText(const AnsiString& text) {
  vcl::OnGuiThread([&] {
    text_ = text;
    Apply();
  });
}

int TStatusPanel::Width() const {
  return vcl::OnGuiThread([&] { return width_; });
}
void TStatusPanel::SetWidth(int width) {
  vcl::OnGuiThread([&] {
    width_ = width;
    // A new width shifts every later panel, so the whole bar is laid out again.
    bar_->Panels->Layout();
  });
}

TAlignment TStatusPanel::Alignment() const {
  return vcl::OnGuiThread([&] { return alignment_; });
}
void TStatusPanel::SetAlignment(TAlignment alignment) {
  vcl::OnGuiThread([&] {
    alignment_ = alignment;
    Apply();
  });
}

void TStatusPanel::Apply() {
  auto* label = static_cast<QLabel*>(label_);
  label->setText(vcl::ToQString(text_));
  const Qt::Alignment horizontal = alignment_ == taRightJustify ? Qt::AlignRight
                                   : alignment_ == taCenter     ? Qt::AlignHCenter
                                                                : Qt::AlignLeft;
  label->setAlignment(horizontal | Qt::AlignVCenter);
}

TStatusPanels::~TStatusPanels() = default;

TStatusPanel* TStatusPanels::Add() {
  return vcl::OnGuiThread([&] {
    panels_.push_back(std::unique_ptr<TStatusPanel>(new TStatusPanel(bar_)));
    Layout();
    return panels_.back().get();
  });
}

void TStatusPanels::Layout() {
  vcl::OnGuiThread([&] {
    const int top = 2;
    // Labels start 2 pixels down and fill the rest of the bar; a bar shorter than 2 pixels gives
    // height 0 rather than a negative height.
    const int height = std::max(bar_->Widget()->height() - top, 0);
    int x = 0;
    for (const auto& panel : panels_) {
      // Each label is 2 pixels narrower than its slot, which leaves a gap: widths 50 and 80 put
      // labels at x 0 (48 wide) and x 50 (78 wide).
      panel->label_->setGeometry(x, top, panel->width_ - 2, height);
      x += panel->width_;
    }
  });
}

TStatusBar::TStatusBar(TComponent* owner)
    : TWinControl(owner, new StatusBarWidget), Panels(new TStatusPanels(this)) {
  static_cast<StatusBarWidget*>(Widget())->panels = Panels;
}

TStatusBar::~TStatusBar() {
  // Cleared before the panels are deleted, so a resize event during teardown cannot reach freed
  // panels.
  static_cast<StatusBarWidget*>(Widget())->panels = nullptr;
  delete Panels;
}
