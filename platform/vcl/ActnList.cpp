/*
 * Keeps each action's caption, hint, category, image index and enabled flag, reading and writing
 * them on the GUI thread, and pushes every change except a category change to the registered
 * clients through ActionChanged. AddClient sends a new client the current state at once. When the
 * action is destroyed, every client is told through ActionDestroyed.
 */
#include "ActnList.h"

#include <QIcon>
#include <algorithm>

#include "GuiThread.h"

TActionList::TActionList(TComponent* owner) : TComponent(owner) {}

TAction::TAction(TComponent* owner) : TComponent(owner) {}

TAction::~TAction() {
  // Iterates over a copy, because a client may remove itself from clients_ while it is being told.
  for (TActionClient* client : std::vector(clients_)) client->ActionDestroyed();
}

void TAction::SetActionList(TActionList* list) {
  vcl::OnGuiThread([&] {
    list_ = list;
    Changed();
  });
}

AnsiString TAction::Caption() const {
  return vcl::OnGuiThread([&] { return caption_; });
}
void TAction::SetCaption(const AnsiString& caption) {
  vcl::OnGuiThread([&] {
    caption_ = caption;
    Changed();
  });
}

AnsiString TAction::Hint() const {
  return vcl::OnGuiThread([&] { return hint_; });
}
void TAction::SetHint(const AnsiString& hint) {
  vcl::OnGuiThread([&] {
    hint_ = hint;
    Changed();
  });
}

AnsiString TAction::Category() const {
  return vcl::OnGuiThread([&] { return category_; });
}
void TAction::SetCategory(const AnsiString& category) {
  vcl::OnGuiThread([&] { category_ = category; });
}

int TAction::ImageIndex() const {
  return vcl::OnGuiThread([&] { return imageIndex_; });
}
void TAction::SetImageIndex(int index) {
  vcl::OnGuiThread([&] {
    imageIndex_ = index;
    Changed();
  });
}

bool TAction::Enabled() const {
  return vcl::OnGuiThread([&] { return enabled_; });
}
void TAction::SetEnabled(bool enabled) {
  vcl::OnGuiThread([&] {
    enabled_ = enabled;
    Changed();
  });
}

QIcon TAction::Picture() const {
  return vcl::OnGuiThread(
      [&] { return list_ && list_->Images() ? list_->Images()->Icon(imageIndex_) : QIcon(); });
}

bool TAction::Execute() {
  // Reads Enabled through the GUI-thread getter; a disabled action, or one without a handler,
  // returns false and runs nothing.
  if (!Enabled() || !OnExecute) return false;
  OnExecute(this);
  return true;
}

void TAction::AddClient(TActionClient* client) {
  clients_.push_back(client);
  client->ActionChanged();
}

void TAction::RemoveClient(TActionClient* client) {
  std::erase(clients_, client);
}

void TAction::Changed() {
  for (TActionClient* client : clients_) client->ActionChanged();
}
