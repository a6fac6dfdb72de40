// The main menu of a form.
#pragma once

#include <vector>

#include "ActnList.h"

class QAction;
class QMenu;
class QMenuBar;

class TMenuItem : public TComponent, private TActionClient {
 public:
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;

  // "-" makes a separator, which shows no text.
  AnsiString Caption() const;
  void SetCaption(const AnsiString& caption);
  bool Enabled() const;
  TAction* Action() const { return action_; }
  // The item takes the action's enabled state and picture, and its caption when the action
  // has one.
  void SetAction(TAction* action);
  void Add(TMenuItem* item);
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(index); }
  // Chooses the item: its action, or else OnClick.
  void Click();

  TNotifyEvent OnClick;

  QAction* QtAction() const { return qaction_; }

 private:
  friend class TMainMenu;
  void ActionChanged() override;
  void ActionDestroyed() override;
  void ApplyAppearance();

  QAction* qaction_;
  QMenu* submenu_ = nullptr;
  QMenuBar* bar_ = nullptr;  // set on the main menu's root item
  TMenuItem* parentItem_ = nullptr;
  std::vector<TMenuItem*> items_;
  TAction* action_ = nullptr;
  AnsiString caption_;
};

class TMainMenu : public TComponent {
 public:
  explicit TMainMenu(TComponent* owner);
  ~TMainMenu() override;

  // The menu bar's items.
  TMenuItem* const Items;
  QMenuBar* MenuBar() const { return bar_; }

 private:
  QMenuBar* bar_;
};
