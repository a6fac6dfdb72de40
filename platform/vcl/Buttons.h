// Speed buttons of tool bars.
#pragma once

#include "ActnList.h"

class TSpeedButton : public TControl, private TActionClient {
 public:
  explicit TSpeedButton(TComponent* owner);
  ~TSpeedButton() override;

  void SetFlat(bool flat);
  TAction* Action() const { return action_; }
  // Shows the action's picture, its caption when it has one, its hint and enabled state;
  // pressing the button executes the action.
  void SetAction(TAction* action);
  void Click();

 private:
  void ActionChanged() override;
  void ActionDestroyed() override;

  TAction* action_ = nullptr;
};
