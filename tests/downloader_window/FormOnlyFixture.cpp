/*
 * Opens the real frame and document around FormOnlyView, which skips OnInitialUpdate and records
 * ID_ALL_START commands instead of running them. OpenFormOnlyWindow builds the template, opens a
 * new document and shows the window active. TearDown ends the framework before releasing the
 * template.
 */
#include "FormOnlyFixture.h"

#include <QTest>
#include <QWidget>

#include "PantrelDoc.h"
#include "PantrelResources.h"

std::vector<UINT> FormOnlyView::allStartCommands;

IMPLEMENT_DYNCREATE(FormOnlyView, CPantrelView)

BOOL FormOnlyView::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) {
  // Commands other than ID_ALL_START take the normal route. ID_ALL_START is recorded and reported
  // as handled.
  if (id != ID_ALL_START) return CPantrelView::OnCmdMsg(id, code, extra, handlerInfo);
  allStartCommands.push_back(id);
  return TRUE;
}

void FormOnlyFixture::OpenFormOnlyWindow() {
  RegisterPantrelResources();
  char program[] = "mirandol";
  char* argv[] = {program, nullptr};
  ASSERT_TRUE(AfxWinInit(1, argv));
  formTemplate =
      std::make_unique<CSingleDocTemplate>(IDR_MAINFRAME, RUNTIME_CLASS(CPantrelDoc),
                                           RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(FormOnlyView));
  ASSERT_NE(formTemplate->OpenDocumentFile(nullptr), nullptr);
  ASSERT_NE(Form(), nullptr);
  // The record is cleared after the window opens, so only commands sent by the test itself are
  // counted.
  FormOnlyView::allStartCommands.clear();
  Form()->ResizeParentToFit(FALSE);  // the whole form in view, as after the start-up
  QWidget* window = Frame()->GetWidget();
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

void FormOnlyFixture::TearDown() {
  // Runs only if a window was opened. AfxWinTerm runs before the template is released.
  if (formTemplate) {
    AfxWinTerm();
    formTemplate.reset();
  }
  ViewFixture::TearDown();
}
