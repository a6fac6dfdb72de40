// Panels, bevels and pictures.
#pragma once

#include "Controls.h"
#include "ImgList.h"

// TPanel::ApplyBevels draws bvSpace exactly like bvNone.
enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* owner);
  void SetBevelInner(TPanelBevel bevel);
  void SetBevelOuter(TPanelBevel bevel);

 private:
  void ApplyBevels();

  TPanelBevel inner_ = bvNone;
  // With inner_ at bvNone, a new panel shows a single raised, one-pixel frame.
  TPanelBevel outer_ = bvRaised;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
// These names share scope with TFormBorderStyle's names in Forms.h, so none of them may be reused
// there.
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TControl {
 public:
  explicit TBevel(TComponent* owner);
  void SetShape(TBevelShape shape);
  void SetStyle(TBevelStyle style);

 private:
  void ApplyShape();

  TBevelShape shape_ = bsBox;
  // A new bevel draws a sunken panel frame.
  TBevelStyle style_ = bsLowered;
};

class TImage : public TControl {
 public:
  explicit TImage(TComponent* owner);
  void SetPicture(TStockPicture picture);
  // The picture fills the frame.
  void SetStretch(bool stretch);

 private:
  void ApplyPicture();

  // spBlank stays in place until SetPicture is called.
  TStockPicture picture_ = spBlank;
};
