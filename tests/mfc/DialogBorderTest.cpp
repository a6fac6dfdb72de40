// A modal dialog of a dialog template has a dialog border: no minimise or maximise box, a
// fixed size, and room for its whole title however narrow its template.
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "FormFixture.h"
#include "afxresource.h"

namespace mfc_test {
namespace {

constexpr UINT kNarrowDialog = 320;

class DialogBorderTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // Registers a 60 by 40 unit template with no items, an 8-point font and a title longer than
    // the template is wide, so the window must widen to fit its title.
    afx::RegisterDialog(afx::DialogTemplate{kNarrowDialog,
                                            WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                            0,
                                            "Выбор COM порта для загрузки",
                                            "MS Sans Serif",
                                            8,
                                            60,
                                            40,
                                            {}});
  }
};

TEST_F(DialogBorderTest, AModalDialogHasADialogBorderAndRoomForItsTitle) {
  // The fixture's 200-unit dialog first, then the narrow one.
  for (const UINT id : {kDialogTemplate, kNarrowDialog}) {
    CDialog dialog(id);
    bool seen = false;
    // DoModal blocks in its own loop, so the checks run from a zero-delay timer that fires inside
    // that loop, while the dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
      auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(window, nullptr);
      seen = true;
      EXPECT_EQ(window->windowType(), Qt::Dialog);
      EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
      EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
      // In Qt a fixed size shows as equal minimum and maximum sizes.
      EXPECT_EQ(window->minimumSize(), window->maximumSize());
      EXPECT_GE(window->width(), win32::WindowWidthForTitle(window->windowTitle().toStdString()))
          << "the title \"" << window->windowTitle().toStdString() << "\" is cut";
      // Ending the dialog here is what lets DoModal return.
      window->done(IDCANCEL);
    });
    dialog.DoModal();
    // Fails if DoModal returned without the timer ever finding the dialog.
    EXPECT_TRUE(seen) << id;
  }
}

}  // namespace
}  // namespace mfc_test
