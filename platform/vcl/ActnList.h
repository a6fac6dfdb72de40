// Actions: one caption, hint, picture and enabled state shared by every menu item and
// button bound to the action, and one execute handler.
#pragma once

#include <vector>

#include "Controls.h"
#include "ImgList.h"

class TAction;

// A menu item or button bound to an action.
class TActionClient {
 public:
  virtual void ActionChanged() = 0;
  virtual void ActionDestroyed() = 0;

 protected:
  ~TActionClient() = default;
};

class TActionList : public TComponent {
 public:
  explicit TActionList(TComponent* owner);
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images) { images_ = images; }

 private:
  TImageList* images_ = nullptr;
};

class TAction : public TComponent {
 public:
  explicit TAction(TComponent* owner);
  ~TAction() override;

  TActionList* ActionList() const { return list_; }
  void SetActionList(TActionList* list);
  AnsiString Caption() const;
  void SetCaption(const AnsiString& caption);
  AnsiString Hint() const;
  void SetHint(const AnsiString& hint);
  AnsiString Category() const;
  void SetCategory(const AnsiString& category);
  // Index into the action list's images; -1 for none.
  int ImageIndex() const;
  void SetImageIndex(int index);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  // The picture from the action list's images; a null icon when there is none.
  QIcon Picture() const;

  // Runs OnExecute when the action is enabled; returns whether it ran.
  bool Execute();

  TNotifyEvent OnExecute;

  void AddClient(TActionClient* client);
  void RemoveClient(TActionClient* client);

 private:
  void Changed();

  TActionList* list_ = nullptr;
  AnsiString caption_;
  AnsiString hint_;
  AnsiString category_;
  int imageIndex_ = -1;
  bool enabled_ = true;
  std::vector<TActionClient*> clients_;
};
