// What the flasher relies on from its class library: progress-bar rules, controls set from a
// worker thread, modal forms and menu separators.
#include <gtest/gtest.h>

#include <QAction>
#include <QTimer>
#include <atomic>
#include <thread>

#include "vcl.h"
#include "windows.h"

namespace {

struct ProgressCase {
  int min, max, step, start;
  int afterStep;
};

// The progress bar's own rules: StepIt wraps past the maximum, never reaching it exactly.
TEST(ProgressBarTest, StepItWrapsAsWindowsDoes) {
  const ProgressCase cases[] = {
      {0, 100, 20, 80, 100}, {0, 100, 10, 100, 10}, {0, 100, 10, 95, 5},
      {0, 100, -10, 5, 95},  {10, 10, 5, 10, 10},   {0, 100, 1, 0, 1},
  };
  TProgressBar bar(nullptr);
  for (const ProgressCase& c : cases) {
    bar.SetMin(c.min);
    bar.SetMax(c.max);
    bar.SetPosition(c.start);
    bar.SetStep(c.step);
    bar.StepIt();
    EXPECT_EQ(bar.Position(), c.afterStep)
        << c.min << ".." << c.max << " step " << c.step << " from " << c.start;
  }
}

TEST(ProgressBarTest, PositionStaysInTheRange) {
  TProgressBar bar(nullptr);
  EXPECT_EQ(bar.Max(), 100);
  bar.SetPosition(150);
  EXPECT_EQ(bar.Position(), 100);
  bar.SetPosition(-5);
  EXPECT_EQ(bar.Position(), 0);
  bar.SetPosition(300);
  bar.SetMax(1000);
  EXPECT_EQ(bar.Position(), 100);  // clamped before the range grew
  bar.SetPosition(800);
  bar.SetMax(300);  // a smaller range clamps the position
  EXPECT_EQ(bar.Position(), 300);
  bar.StepBy(-1000);
  EXPECT_EQ(bar.Position(), 0);
  bar.SetMax(0);  // an empty range, as for an empty image
  EXPECT_EQ(bar.Position(), 0);
}

TEST(WorkerThreadTest, SettersFromAWorkerAreDoneWhenTheyReturn) {
  TLabel label(nullptr);
  std::atomic<bool> done{false};
  std::string seenByWorker;
  std::thread worker([&] {
    label.SetCaption("Идентификация...");
    label.Font->SetColor(clRed);
    seenByWorker = label.Caption().str();  // a read is a sent call too
    label.Repaint();
    done = true;
    win32::WakeGuiWaiters();
  });
  win32::WaitServingSentCalls([&] { return done.load(); });
  worker.join();
  EXPECT_EQ(seenByWorker, "Идентификация...");
  EXPECT_EQ(label.Font->Color(), clRed);
}

TEST(ModalFormTest, CloseEndsTheModalLoopThroughTheCloseEvents) {
  TForm form(nullptr);
  int closeEvents = 0;
  form.OnClose = [&](TObject*, TCloseAction&) { ++closeEvents; };
  QTimer::singleShot(0, [&] { form.Close(); });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_EQ(closeEvents, 1);
  EXPECT_FALSE(form.Visible());
}

TEST(ModalFormTest, RefusedCloseKeepsTheFormOpen) {
  TForm form(nullptr);
  int queries = 0;
  form.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++queries > 1; };
  QTimer::singleShot(0, [&] {
    form.Close();
    QTimer::singleShot(0, [&] {
      EXPECT_TRUE(form.Modal());
      form.SetModalResult(mrOk);
    });
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(queries, 2);
}

TEST(ApplicationTest, EscapingExceptionIsShownWithTheTitle) {
  std::vector<win32::MessageBoxRequest> boxes;
  win32::SetMessageBoxHandler([&](const win32::MessageBoxRequest& request) {
    boxes.push_back(request);
    return IDOK;
  });
  Application->SetTitle(" ZDUxxx Tornavel");
  Application->HandleEvent([] { throw Exception("Registry error (win error code: 2)"); });
  win32::SetMessageBoxHandler({});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Registry error (win error code: 2)");
  EXPECT_EQ(boxes[0].caption, " ZDUxxx Tornavel");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
}

// A separator item is drawn as its line only: Qt would draw its text beside the line.
TEST(MenuItemTest, ASeparatorHasNoText) {
  TMainMenu menu(nullptr);
  auto* file = new TMenuItem(&menu);
  file->SetCaption("Файл");
  menu.Items->Add(file);
  auto* separator = new TMenuItem(&menu);
  separator->SetCaption("-");
  file->Add(separator);
  EXPECT_TRUE(separator->QtAction()->isSeparator());
  EXPECT_TRUE(separator->QtAction()->text().isEmpty());
  EXPECT_EQ(separator->Caption(), "-");
}

}  // namespace

namespace {

// ThreadSanitizer cannot see inside Qt, so a direct widget call from a worker must stop the
// test run at once, saying which call it was.
TEST(GuiThreadCheckDeathTest, ADirectWidgetCallOffTheGuiThreadAbortsNamingTheCall) {
#ifndef WIN32_GUI_THREAD_CHECK
  GTEST_SKIP() << "a release build has no check";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TForm form(nullptr);
  EXPECT_DEATH(std::thread([&] { form.ShowModal(); }).join(),
               "ShowModal.*called off the GUI thread");
  EXPECT_DEATH(std::thread([] { TLabel label(nullptr); }).join(),
               "TControl.*called off the GUI thread");
}

}  // namespace
