/*
 * Wraps each menu item around a QAction and builds the menu tree from them. Add puts a child's
 * QAction on the menu bar when the item is a main menu's root, and otherwise on a submenu created
 * on first use. An attached action overrides the caption, picture and enabled state through
 * ApplyAppearance, which runs again whenever the action reports a change. Triggering the QAction
 * goes through Application->HandleEvent to Click.
 */
#include "Menus.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "Forms.h"
#include "GuiThread.h"
#include "QtBridge.h"

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), qaction_(new QAction) {
  vcl::RequireGuiThread();
  QObject::connect(qaction_, &QAction::triggered,
                   [this] { Application->HandleEvent([this] { Click(); }); });
}

// Unlinks the item from its action, its parent and its children before freeing the Qt objects, so
// none of them keeps a pointer to it.
TMenuItem::~TMenuItem() {
  vcl::RequireGuiThread();
  if (action_) action_->RemoveClient(this);
  if (parentItem_) std::erase(parentItem_->items_, this);
  for (TMenuItem* item : items_) item->parentItem_ = nullptr;
  delete qaction_;
  delete submenu_;
}

AnsiString TMenuItem::Caption() const {
  return vcl::OnGuiThread([&] { return caption_; });
}

void TMenuItem::SetCaption(const AnsiString& caption) {
  vcl::OnGuiThread([&] {
    caption_ = caption;
    ApplyAppearance();
  });
}

bool TMenuItem::Enabled() const {
  return vcl::OnGuiThread([&] { return qaction_->isEnabled(); });
}

void TMenuItem::SetAction(TAction* action) {
  vcl::OnGuiThread([&] {
    if (action_) action_->RemoveClient(this);
    action_ = action;
    if (action_) action_->AddClient(this);
    ApplyAppearance();
  });
}

void TMenuItem::Add(TMenuItem* item) {
  vcl::OnGuiThread([&] {
    item->parentItem_ = this;
    items_.push_back(item);
    if (bar_) {
      bar_->addAction(item->qaction_);
      return;
    }
    if (!submenu_) {
      submenu_ = new QMenu;
      qaction_->setMenu(submenu_);
    }
    submenu_->addAction(item->qaction_);
  });
}

void TMenuItem::Click() {
  if (action_) {
    action_->Execute();
  } else if (OnClick) {
    OnClick(this);
  }
}

void TMenuItem::ActionChanged() {
  ApplyAppearance();
}

void TMenuItem::ActionDestroyed() {
  action_ = nullptr;
  ApplyAppearance();
}

void TMenuItem::ApplyAppearance() {
  // An action's caption wins only when it is not empty: with an action captioned "" and an item
  // caption "Open", the text shown is "Open".
  const bool hasActionCaption = action_ && !action_->Caption().IsEmpty();
  const AnsiString caption = hasActionCaption ? action_->Caption() : caption_;
  const bool separator = caption == "-";
  qaction_->setSeparator(separator);
  qaction_->setText(separator ? QString() : vcl::ToQString(caption));  // the line alone
  qaction_->setIcon(action_ ? action_->Picture() : QIcon());
  qaction_->setEnabled(!action_ || action_->Enabled());
}

TMainMenu::TMainMenu(TComponent* owner)
    : TComponent(owner), Items(new TMenuItem(this)), bar_(new QMenuBar) {
  vcl::RequireGuiThread();
  Items->bar_ = bar_;
}

TMainMenu::~TMainMenu() {
  vcl::RequireGuiThread();
  Items->bar_ = nullptr;
  delete bar_;  // a form that shows the bar has let go of it by now
}
