// The shell's frame and document from the real resources around a form view that skips its
// start-up, so that the form shows what template 101 and the view's construction give it;
// the view records the "All Start" commands that reach it instead of running them.
#pragma once

#include <memory>
#include <vector>

#include "ViewFixture.h"

class FormOnlyView : public CPantrelView {
  DECLARE_DYNCREATE(FormOnlyView)
 public:
  static std::vector<UINT> allStartCommands;

  void OnInitialUpdate() override {}
  BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
};

class FormOnlyFixture : public ViewFixture {
 protected:
  void TearDown() override;
  // The window shown and active, as the operator has it.
  void OpenFormOnlyWindow();
  FormOnlyView* Form() const { return static_cast<FormOnlyView*>(View()); }

 private:
  std::unique_ptr<CSingleDocTemplate> formTemplate;
};
