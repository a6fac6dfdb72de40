// The application shell: start-up, the main window, the menu, the About box, the Enter key
// and the framework's message boxes.
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <iterator>
#include <memory>

#include "AboutDlg.h"
#include "FormOnlyFixture.h"
#include "PantrelApp.h"
#include "PantrelDoc.h"
#include "PantrelResources.h"
#include "afxgdiobjects.h"

namespace {

// Adds three helpers to FormOnlyFixture's start-up and window: one finds the menu bar, one runs a
// check on a modal dialog once it shows, and one finds a button by its caption.
class ShellTest : public FormOnlyFixture {
 protected:
  // Takes the first QMenuBar under the main window's widget, so the application must already be
  // started for AfxGetMainWnd to return a window.
  static QMenuBar* MenuBar() { return AfxGetMainWnd()->GetWidget()->findChild<QMenuBar*>(); }

  // Runs check on the modal dialog as soon as it is shown; check closes it.
  static void WhenModalShown(std::function<void(QDialog*)> check) {
    // A zero-delay single shot runs inside the event loop that the modal dialog's exec starts. It
    // must therefore be queued before DoModal or trigger, which do not return until the dialog
    // closes. The ASSERT only leaves the lambda, so with no modal dialog the check is skipped and
    // the test's own expectations fail.
    QTimer::singleShot(0, [check] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr) << "no modal dialog";
      check(dialog);
    });
  }

  // Compares the whole caption exactly, so a caption with a mnemonic ampersand would not match. It
  // returns nullptr when nothing matches, and the callers that click at once rely on the button
  // existing.
  static QPushButton* Button(QWidget* parent, const QString& text) {
    for (auto* button : parent->findChildren<QPushButton*>())
      if (button->text() == text) return button;
    return nullptr;
  }
};

TEST_F(ShellTest, MainWindowIsTitledAndHasNoMaximiseBox) {
  ASSERT_TRUE(StartApplication());
  CMainFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  CString title;
  frame->GetWindowText(title);
  EXPECT_STREQ(title, "Skerrow V1.00");
  // Looking the window up by its title must give the frame's own handle, not another window with
  // the same text.
  EXPECT_EQ(FindWindowA(nullptr, "Skerrow V1.00"), frame->GetSafeHwnd());
  // The maximise box must be absent both in the framework's style bits and in the Qt window flags
  // checked below.
  EXPECT_EQ(frame->GetStyle() & WS_MAXIMIZEBOX, 0u);
  EXPECT_NE(frame->GetStyle() & WS_MINIMIZEBOX, 0u);
  EXPECT_NE(frame->GetStyle() & WS_SYSMENU, 0u);
  const Qt::WindowFlags flags = frame->GetWidget()->windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(frame->GetWidget()->isVisible());

  // Document and view come from the one template, the view fills the frame.
  ASSERT_NE(View(), nullptr);
  EXPECT_TRUE(View()->IsKindOf(RUNTIME_CLASS(CPantrelView)));
  EXPECT_TRUE(View()->GetDocument()->IsKindOf(RUNTIME_CLASS(CPantrelDoc)));
  EXPECT_EQ(AfxGetApp(), &theApp);
}

// On a desktop screen the start-up's fit gives the window exactly the form's size.
TEST_F(ShellTest, MainWindowOpensAtTheFormsSize) {
  ASSERT_TRUE(StartApplication());
  // Processing events lets the queued start-up fit take effect before any sizes are read.
  QApplication::processEvents();
  auto* window = qobject_cast<QMainWindow*>(Frame()->GetWidget());
  ASSERT_NE(window, nullptr);
  const CSize form = View()->GetTotalSize();
  EXPECT_EQ(window->centralWidget()->size(), QSize(form.cx, form.cy));
  // At exactly the form's size, no scroll bar of either orientation may show.
  for (const QScrollBar* bar : window->findChildren<QScrollBar*>())
    EXPECT_FALSE(bar->isVisible()) << bar->orientation();
}

// A window smaller than the form scrolls, and the focus brings each control into view.
TEST_F(ShellTest, SmallWindowScrollsEveryControlIntoView) {
  OpenFormOnlyWindow();
  // 600 x 400 is smaller than the form in both directions, so both scroll bars must appear.
  Frame()->MoveWindow(0, 0, 600, 400);
  QApplication::processEvents();
  auto* area = Frame()->GetWidget()->findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr) << "the form does not scroll";
  EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(area->verticalScrollBar()->isVisible());
  CRect client;
  View()->GetClientRect(client);  // the part in view
  // The view's client rectangle must equal the viewport, that is, the visible part rather than the
  // whole form.
  EXPECT_EQ(QSize(client.Width(), client.Height()), area->viewport()->size());
  // Maps the control's top-left corner into viewport coordinates and requires its whole rectangle
  // to lie inside the viewport. A control that is only partly visible counts as out of view.
  const auto inView = [this, area](int id) {
    const QWidget* control = View()->GetDlgItem(id)->GetWidget();
    return area->viewport()->rect().contains(
        QRect(control->mapTo(area->viewport(), QPoint(0, 0)), control->size()));
  };
  EXPECT_FALSE(inView(IDC_START));  // below the window's edge at first
  EXPECT_FALSE(inView(IDC_SET_SCAT));
  for (int id : {IDC_START, IDC_STOP, IDC_STATUS_EDIT, IDC_SET_SCAT}) {
    // Focusing a control should scroll the area until it is in view. The processEvents call lets
    // that scroll happen before the check.
    View()->GetDlgItem(id)->SetFocus();
    QApplication::processEvents();
    EXPECT_TRUE(inView(id)) << id;
  }
  SaveScreenshot("mirandol-form-scrolled.png");
}

TEST_F(ShellTest, MenuHoldsOnlyTheAboutItem) {
  ASSERT_TRUE(StartApplication());
  QMenuBar* bar = MenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 1);
  QAction* popup = bar->actions().front();
  EXPECT_EQ(popup->text(), "About");
  ASSERT_NE(popup->menu(), nullptr);
  ASSERT_EQ(popup->menu()->actions().size(), 1);
  EXPECT_EQ(popup->menu()->actions().front()->text(), "About This Tool");
}

TEST_F(ShellTest, AboutItemShowsTheAboutBoxUntilOk) {
  ASSERT_TRUE(StartApplication());
  QAction* about = MenuBar()->actions().front()->menu()->actions().front();
  bool shown = false;
  WhenModalShown([&](QDialog* dialog) {
    shown = true;
    EXPECT_EQ(dialog->windowTitle(), "About This Tool");
    QStringList texts;
    int pictures = 0;
    for (auto* label : dialog->findChildren<QLabel*>()) {
      // Counts only labels that carry a non-null pixmap, while every label's text is collected for
      // the searches below.
      if (!label->pixmap().isNull()) ++pictures;
      texts << label->text();
    }
    EXPECT_TRUE(texts.contains("Skerrow V1.00")) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains("版权所有 (C)")) << texts.join("|").toStdString();
    EXPECT_EQ(pictures, 2);  // the icon and the logo
    QPushButton* ok = Button(dialog, "OK");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    ok->click();
  });
  // Triggering the action runs the modal loop synchronously, so the lambda has already set shown
  // when this returns.
  about->trigger();  // returns when the box has closed
  EXPECT_TRUE(shown);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ShellTest, AboutBoxLabelShowsTheProductTitle) {
  // Resources are registered by hand because this dialog is built directly, without
  // StartApplication.
  RegisterPantrelResources();
  CAboutDlg dialog;
  std::string title;
  QSize logo;
  WhenModalShown([&](QDialog* shown) {
    CString text;
    dialog.GetDlgItem(IDC_PRODUCT_TITLE)->GetWindowText(text);
    title = static_cast<LPCTSTR>(text);
    const HBITMAP picture = static_cast<CStatic*>(dialog.GetDlgItem(IDC_LOGO))->GetBitmap();
    // If the static has no bitmap, logo stays an empty QSize and the comparison below fails.
    if (picture) logo = QSize(picture->image.width(), picture->image.height());
    SaveScreenshot("mirandol-about.png", shown);
    Button(shown, "OK")->click();
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(title, "Skerrow V1.00");
  EXPECT_EQ(logo, QSize(200, 29));
}

// The icon 128 (48 x 48) fills its cell of 21 x 21 units at 7,22, keeping its shape.
TEST_F(ShellTest, AboutBoxShowsTheIconAtItsCellsSize) {
  RegisterPantrelResources();
  // Converts the dialog-unit cell to pixels with the base units of the dialog's font. The icon's
  // label is then found by an exact geometry match. For example, a 32 x 34 pixel cell would expect
  // 48 x 48 scaled to 32 x 32.
  const RECT place = afx::DialogItemToPixels(7, 22, 21, 21, afx::DialogFontBaseUnits("宋体", 9));
  const QSize cell(place.right - place.left, place.bottom - place.top);
  QSize shown;
  CAboutDlg dialog;
  WhenModalShown([&](QDialog* box) {
    for (auto* label : box->findChildren<QLabel*>())
      if (label->geometry() == QRect(QPoint(place.left, place.top), cell))
        shown = label->pixmap().size();
    Button(box, "OK")->click();
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(shown, QSize(48, 48).scaled(cell, Qt::KeepAspectRatio));
}

TEST_F(ShellTest, EnterIssuesAllStart) {
  OpenFormOnlyWindow();
  QTest::keyClick(Frame()->GetWidget(), Qt::Key_Return);
  QTest::keyClick(Frame()->GetWidget(), Qt::Key_Enter);  // the keypad's Enter too
  // Return and the keypad's Enter must each record one ID_ALL_START, in order.
  EXPECT_EQ(FormOnlyView::allStartCommands, (std::vector<UINT>{ID_ALL_START, ID_ALL_START}));
}

TEST_F(ShellTest, EnterInTheAboutBoxPressesOk) {
  OpenFormOnlyWindow();
  bool closed = false;
  WhenModalShown([&](QDialog* dialog) {
    QTest::keyClick(dialog, Qt::Key_Return);
    // Visibility is read right after the key click, so pressing the default OK must hide the
    // dialog synchronously.
    closed = !dialog->isVisible();
  });
  theApp.OnAppAbout();
  EXPECT_TRUE(closed);
  // The Enter went to the About box and none reached the form's all-start command.
  EXPECT_TRUE(FormOnlyView::allStartCommands.empty());
}

TEST_F(ShellTest, FrameworkMessageBoxIsCaptionedWithTheApplicationTitle) {
  ASSERT_TRUE(StartApplication());
  // Clears the boxes recorded during start-up so that only this call's box is counted.
  boxes.clear();
  EXPECT_EQ(AfxMessageBox("Load DA file error"), IDOK);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Load DA file error");
  // The caption comes from the application's title, which differs from the frame's window text.
  EXPECT_EQ(boxes[0].caption, "Brannoch");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
}

// The dynamic loader finds the vendor libraries beside the program, whatever the folder it
// starts in (here the test's working folder).
TEST_F(ShellTest, ProgramStartsFromAnyFolderWithItsLibrariesBesideIt) {
  // Both library paths in the child's memory map must begin with the program's own folder.
  const std::string folder = std::filesystem::path(MIRANDOL_PROGRAM).parent_path().string();
  const pid_t program = fork();
  // In the child, the offscreen platform removes the need for a display, and 127 reports that
  // execl failed.
  if (program == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl(MIRANDOL_PROGRAM, MIRANDOL_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(program, 0);
  const auto loaded = [&](const std::string& maps) {
    return maps.find(folder + "/libbrom.so") != std::string::npos &&
           maps.find(folder + "/libengdll.so") != std::string::npos;
  };
  std::string maps;
  bool ended = false;
  // Polls every 50 ms, at most 600 times, until both libraries are mapped or the child has ended.
  // Once the child is reaped its /proc entry is gone, so maps reads empty.
  for (int i = 0; i < 600 && !loaded(maps) && !ended; ++i) {  // a precondition, not a timing check
    usleep(50000);
    ended = waitpid(program, nullptr, WNOHANG) == program;
    std::ifstream file("/proc/" + std::to_string(program) + "/maps");
    maps.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  EXPECT_TRUE(loaded(maps));
  EXPECT_FALSE(ended) << "mirandol ended at start";
  if (!ended) {
    // A program still running is stopped and reaped so that no zombie outlives the test.
    kill(program, SIGTERM);
    waitpid(program, nullptr, 0);
  }
}

}  // namespace
