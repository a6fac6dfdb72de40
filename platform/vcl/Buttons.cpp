/*
 * Wraps a QToolButton as a speed button that mirrors an action. Clicks go through
 * Application->HandleEvent to Click, which executes the bound action. Each change of the action
 * arrives in ActionChanged, which copies the action's picture, caption, hint and enabled state
 * onto the button.
 */
#include "Buttons.h"

#include <QIcon>
#include <QToolButton>

#include "Forms.h"
#include "GuiThread.h"
#include "QtBridge.h"

TSpeedButton::TSpeedButton(TComponent* owner) : TControl(owner, new QToolButton) {
  auto* button = static_cast<QToolButton*>(Widget());
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  QObject::connect(button, &QToolButton::clicked,
                   [this] { Application->HandleEvent([this] { Click(); }); });
}

TSpeedButton::~TSpeedButton() {
  // Unregisters first, so the action never calls back into a destroyed button.
  if (action_) action_->RemoveClient(this);
}

void TSpeedButton::SetFlat(bool flat) {
  vcl::OnGuiThread([&] { static_cast<QToolButton*>(Widget())->setAutoRaise(flat); });
}

void TSpeedButton::SetAction(TAction* action) {
  vcl::OnGuiThread([&] {
    if (action_) action_->RemoveClient(this);
    action_ = action;
    if (action_) action_->AddClient(this);
  });
}

void TSpeedButton::Click() {
  if (action_) action_->Execute();
}

void TSpeedButton::ActionChanged() {
  auto* button = static_cast<QToolButton*>(Widget());
  const QString caption = vcl::ToQString(action_->Caption());
  button->setIcon(action_->Picture());
  button->setIconSize(QSize(16, 16));
  button->setText(caption);
  // Without a caption the button shows only its icon.
  button->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly
                                               : Qt::ToolButtonTextBesideIcon);
  SetHint(action_->Hint());
  SetEnabled(action_->Enabled());
}

void TSpeedButton::ActionDestroyed() {
  action_ = nullptr;
}
