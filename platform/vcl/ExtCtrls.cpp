/*
 * Maps panel, bevel and image settings onto QFrame and QLabel styles. Each setter stores its field
 * on the GUI thread and then rebuilds the whole style from all stored fields, so the order of the
 * setters does not change the result. The constructors apply the default fields right away.
 */
#include "ExtCtrls.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>

#include "GuiThread.h"

TPanel::TPanel(TComponent* owner) : TWinControl(owner, new QFrame) {
  // Shows the default look at once: a raised, one-pixel panel frame.
  ApplyBevels();
}

void TPanel::SetBevelInner(TPanelBevel bevel) {
  vcl::OnGuiThread([&] {
    inner_ = bevel;
    ApplyBevels();
  });
}

void TPanel::SetBevelOuter(TPanelBevel bevel) {
  vcl::OnGuiThread([&] {
    outer_ = bevel;
    ApplyBevels();
  });
}

void TPanel::ApplyBevels() {
  auto* frame = static_cast<QFrame*>(Widget());
  // bvNone and bvSpace both count as no bevel.
  const bool outer = outer_ == bvRaised || outer_ == bvLowered;
  const bool inner = inner_ == bvRaised || inner_ == bvLowered;
  // Line widths are reset on every call because the last branch may have set a width of 2.
  frame->setLineWidth(1);
  frame->setMidLineWidth(0);
  if (!outer && !inner) {
    frame->setFrameStyle(QFrame::NoFrame);
  } else if (outer && inner && outer_ != inner_) {
    // Two opposite one-pixel bevels: an etched groove or a ridge.
    frame->setFrameStyle(QFrame::Box | (outer_ == bvLowered ? QFrame::Sunken : QFrame::Raised));
  } else {
    // Reached with a single bevel or two bevels of the same kind. For example, outer raised and
    // inner raised give Panel|Raised with width 2, while outer lowered alone gives Panel|Sunken
    // with width 1.
    const TPanelBevel bevel = outer ? outer_ : inner_;
    frame->setFrameStyle(QFrame::Panel | (bevel == bvLowered ? QFrame::Sunken : QFrame::Raised));
    frame->setLineWidth(outer && inner ? 2 : 1);
  }
}

TBevel::TBevel(TComponent* owner) : TControl(owner, new QFrame) {
  ApplyShape();
}

void TBevel::SetShape(TBevelShape shape) {
  vcl::OnGuiThread([&] {
    shape_ = shape;
    ApplyShape();
  });
}

void TBevel::SetStyle(TBevelStyle style) {
  vcl::OnGuiThread([&] {
    style_ = style;
    ApplyShape();
  });
}

void TBevel::ApplyShape() {
  auto* frame = static_cast<QFrame*>(Widget());
  // bsRaised gives Raised; bsLowered gives Sunken.
  const int shadow = style_ == bsLowered ? QFrame::Sunken : QFrame::Raised;
  frame->setLineWidth(1);
  switch (shape_) {
    case bsBox:
      frame->setFrameStyle(QFrame::Panel | shadow);
      break;
    case bsFrame:
      frame->setFrameStyle(QFrame::Box | shadow);
      break;
    case bsTopLine:
    // The top and bottom lines get the same style; this code does not tell which edge the line is
    // on.
    case bsBottomLine:
      frame->setFrameStyle(QFrame::HLine | shadow);
      break;
    case bsLeftLine:
    case bsRightLine:
      frame->setFrameStyle(QFrame::VLine | shadow);
      break;
    case bsSpacer:
      frame->setFrameStyle(QFrame::NoFrame);
      break;
  }
}

// The label stays empty until SetPicture or SetStretch first calls ApplyPicture.
TImage::TImage(TComponent* owner) : TControl(owner, new QLabel) {}

void TImage::SetPicture(TStockPicture picture) {
  vcl::OnGuiThread([&] {
    picture_ = picture;
    ApplyPicture();
  });
}

void TImage::SetStretch(bool stretch) {
  vcl::OnGuiThread([&] {
    // The label's scaled-contents flag is the only record of the stretch state, and ApplyPicture
    // reads it back.
    static_cast<QLabel*>(Widget())->setScaledContents(stretch);
    ApplyPicture();
  });
}

void TImage::ApplyPicture() {
  auto* label = static_cast<QLabel*>(Widget());
  // Without stretch the picture is built at 32x32. With stretch it is built at the label's current
  // size, and only when SetPicture or SetStretch runs.
  const QSize size = label->hasScaledContents() ? label->size() : QSize(32, 32);
  label->setPixmap(StockPixmap(picture_, size.width(), size.height()));
}
