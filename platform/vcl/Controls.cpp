/*
 * Wraps Qt widgets in two trees: an owner tree that decides deletion and a parent tree that
 * decides where each widget sits on screen. A component adds itself to its owner's list when
 * built. When destroyed, it first deletes the components it owns, newest first, then leaves its
 * owner's list. A control's getters and setters run through vcl::OnGuiThread, while its
 * constructor and destructor require the GUI thread. Any change to a child's bounds, alignment or
 * parent asks the parent's AlignControls to lay out again the children that have an alignment.
 */
#include "Controls.h"

#include <QCursor>
#include <QWidget>
#include <algorithm>

#include "GuiThread.h"
#include "QtBridge.h"

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  // Joining the owner's list here is what lets the owner's DestroyComponents delete this component
  // later.
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  // Owned components go before this one leaves its owner's list. The erase on the next line is
  // what makes the owner's DestroyComponents loop move on to the next entry.
  DestroyComponents();
  if (owner_) std::erase(owner_->components_, this);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) delete components_.back();  // each one leaves the list
}

TControl::TControl(TComponent* owner, QWidget* widget)
    : TComponent(owner), Font(new TFont), widget_(widget) {
  vcl::RequireGuiThread();
  // The lambda captures this. The font is deleted in this class's destructor, so the callback
  // cannot run once the control is gone.
  Font->OnChange = [this] { ApplyFont(); };
}

TControl::~TControl() {
  vcl::RequireGuiThread();
  // Leaving the parent's list first keeps AlignControls and the form's button search from reaching
  // a deleted control. The widget and then the font are deleted after that.
  if (parent_) std::erase(parent_->controls_, this);
  delete widget_;
  delete Font;
}

TWinControl* TControl::Parent() const {
  return vcl::OnGuiThread([&] { return parent_; });
}

void TControl::SetParent(TWinControl* parent) {
  vcl::OnGuiThread([&] {
    // The control leaves the old parent's list before joining the new one, so a moved control
    // appears in exactly one controls_ list.
    if (parent_) std::erase(parent_->controls_, this);
    parent_ = parent;
    widget_->setParent(parent_ ? parent_->ClientWidget() : nullptr);
    // Qt makes a widget invisible when it changes parent, so the stored visible_ flag is applied
    // again here.
    widget_->setVisible(visible_);
    if (parent_) {
      parent_->controls_.push_back(this);
      // A control with alNone needs no layout when it joins, because it keeps its own geometry.
      if (align_ != alNone) parent_->AlignControls();
    }
  });
}

int TControl::Left() const {
  return vcl::OnGuiThread([&] { return widget_->x(); });
}
int TControl::Top() const {
  return vcl::OnGuiThread([&] { return widget_->y(); });
}
int TControl::Width() const {
  return vcl::OnGuiThread([&] { return widget_->width(); });
}
int TControl::Height() const {
  return vcl::OnGuiThread([&] { return widget_->height(); });
}

void TControl::SetBounds(int left, int top, int width, int height) {
  vcl::OnGuiThread([&] {
    widget_->setGeometry(left, top, width, height);
    // For an aligned child, the parent's layout then overrides part of what was just set. For
    // example, an alTop child keeps the height asked for, but its left, top and width come from
    // the parent's free area.
    if (parent_ && align_ != alNone) parent_->AlignControls();
  });
}

TAlign TControl::Align() const {
  return vcl::OnGuiThread([&] { return align_; });
}
void TControl::SetAlign(TAlign align) {
  vcl::OnGuiThread([&] {
    align_ = align;
    // The layout runs even when alignment changes to alNone. Such a child is no longer moved and
    // stays where it was last placed.
    if (parent_) parent_->AlignControls();
  });
}

bool TControl::Visible() const {
  return vcl::OnGuiThread([&] { return visible_; });
}
void TControl::SetVisible(bool visible) {
  vcl::OnGuiThread([&] {
    // Visibility is kept in visible_ rather than read back from the widget, so that SetParent can
    // apply it again after Qt hides the widget.
    visible_ = visible;
    widget_->setVisible(visible);
  });
}

bool TControl::Enabled() const {
  return vcl::OnGuiThread([&] { return widget_->isEnabled(); });
}
void TControl::SetEnabled(bool enabled) {
  vcl::OnGuiThread([&] { widget_->setEnabled(enabled); });
}

AnsiString TControl::Hint() const {
  return vcl::OnGuiThread([&] { return hint_; });
}
void TControl::SetHint(const AnsiString& hint) {
  vcl::OnGuiThread([&] {
    hint_ = hint;
    ApplyHint();
  });
}
bool TControl::ShowHint() const {
  return vcl::OnGuiThread([&] { return showHint_; });
}
void TControl::SetShowHint(bool show) {
  vcl::OnGuiThread([&] {
    showHint_ = show;
    ApplyHint();
  });
}
void TControl::ApplyHint() {
  // With ShowHint off the tooltip is cleared, but hint_ keeps the text for when it is turned back
  // on.
  widget_->setToolTip(showHint_ ? vcl::ToQString(hint_) : QString());
}

void TControl::SetCursor(TCursor cursor) {
  vcl::OnGuiThread([&] {
    // Every cursor value other than crHandPoint, crDefault included, shows the arrow.
    widget_->setCursor(cursor == crHandPoint ? Qt::PointingHandCursor : Qt::ArrowCursor);
  });
}

void TControl::Repaint() {
  vcl::OnGuiThread([&] { widget_->repaint(); });
}

QWidget* TControl::Widget() const {
  // Returns the pointer without going to the GUI thread; the caller must use it only there.
  return widget_;
}

void TControl::ApplyFont() {
  // Runs through Font->OnChange on the GUI thread, so both the Qt font and the text colour follow
  // every change to Font.
  widget_->setFont(vcl::ToQFont(*Font));
  vcl::SetTextColor(widget_, Font->Color());
}

TWinControl::TWinControl(TComponent* owner, QWidget* widget) : TControl(owner, widget) {}

TWinControl::~TWinControl() {
  // Children outlive their parent's widget only as orphans; each deletes its own widget.
  for (TControl* child : controls_) {
    // Clearing parent_ keeps the child's destructor from erasing itself from this list as it goes
    // away. Detaching the widget keeps Qt from deleting it along with this widget, its parent.
    child->parent_ = nullptr;
    child->widget_->setParent(nullptr);
  }
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
  // The base call has already re-laid this control out within its own parent. This call then fits
  // this control's own children to its new size.
  vcl::OnGuiThread([&] { AlignControls(); });
}

QWidget* TWinControl::ClientWidget() const {
  return Widget();
}

void TWinControl::AlignControls() {
  vcl::OnGuiThread([&] {
    // free starts as the whole client rectangle, and each aligned child cuts its strip off one
    // side of it.
    QRect free = ClientWidget()->rect();
    // All alTop children, in list order, are placed before any alBottom child, and so on. For
    // example, with a 200x100 client: an alTop child of height 20 gets (0,0,200,20); an alLeft
    // child of width 50 then gets (0,20,50,80); an alClient child gets (50,20,150,80).
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
      for (TControl* child : controls_) {
        if (child->align_ != pass) continue;
        QWidget* w = child->widget_;
        switch (pass) {
          case alTop:
            w->setGeometry(free.left(), free.top(), free.width(), w->height());
            free.setTop(free.top() + w->height());
            break;
          case alBottom:
            // QRect::bottom() is top+height-1, hence the +1. With free rows 0..99 and a height of
            // 20, the child goes at y=80, and free.bottom becomes 79.
            w->setGeometry(free.left(), free.bottom() + 1 - w->height(), free.width(), w->height());
            free.setBottom(free.bottom() - w->height());
            break;
          case alLeft:
            w->setGeometry(free.left(), free.top(), w->width(), free.height());
            free.setLeft(free.left() + w->width());
            break;
          case alRight:
            w->setGeometry(free.right() + 1 - w->width(), free.top(), w->width(), free.height());
            free.setRight(free.right() - w->width());
            break;
          case alClient:
            // free is not shrunk here, so several alClient children all get the same rectangle.
            w->setGeometry(free);
            break;
          // Never reached, because the passes never include alNone; the case only completes the
          // switch.
          case alNone:
            break;
        }
      }
    }
  });
}
