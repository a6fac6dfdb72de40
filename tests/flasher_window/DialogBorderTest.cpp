// The dialogs of a dialog border: a dialog window without minimise and maximise boxes, of a
// fixed size, and wide enough for its whole title.
#include <QApplication>
#include <QWidget>
#include <functional>
#include <memory>

#include "About.h"
#include "Comportconfig.h"
#include "WindowFixture.h"
#include "win32/dialogs.h"

namespace {

using DialogBorderTest = WindowFixture;

TEST_F(DialogBorderTest, TheDialogsHaveADialogBorderAndRoomForTheirTitles) {
  CreateWindow();
  struct Case {
    const char* name;
    std::function<TForm*()> make;
    int clientWidth;
  };
  // Each row pairs a dialog constructor with its expected client width in pixels.
  for (const Case& row : {Case{"port dialog", [] { return new TFormCOMPortConfig(Form1); }, 197},
                          Case{"about box", [] { return new TAboutBox(Form1); }, 345}}) {
    const std::unique_ptr<TForm> dialog(row.make());
    dialog->Show();
    // Events are processed so the window flags and size set up by Show are in effect before they
    // are read.
    QApplication::processEvents();
    QWidget* window = dialog->Widget();
    EXPECT_EQ(window->windowType(), Qt::Dialog) << row.name;
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint) << row.name;
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint) << row.name;
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint) << row.name;
    // Equal minimum and maximum sizes are how a fixed-size window shows here.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << row.name << " can be resized";
    EXPECT_EQ(dialog->ClientWidth(), row.clientWidth) << row.name;
    // The window must be at least as wide as its caption needs, or the title would be cut.
    EXPECT_GE(window->width(), win32::WindowWidthForTitle(dialog->Caption().str()))
        << row.name << " cuts its title \"" << dialog->Caption().str() << "\"";
    dialog->Hide();
  }
}

}  // namespace
