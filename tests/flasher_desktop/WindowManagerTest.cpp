// A download holds the GUI thread for as long as it runs. Meanwhile the window answers the
// window manager's liveness ping and repaints when it is uncovered, and takes no input and no
// close request; once it has closed, nothing that was given to it meanwhile runs. A second X
// client plays the window manager and the impatient operator.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <thread>

#include "ControllerFixture.h"
#include "XClient.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the second client saw, each while the download still ran.
struct ClientReport {
  bool connected = false;
  bool pingAnswered = false;
  double pingMilliseconds = 0;
  bool repaintedWhenUncovered = false;
  bool actedWhileDownloading = false;
};

class WindowManagerTest : public ControllerFixture {
 protected:
  // Shows the window and waits until the server has mapped it.
  void ShowAndWaitForExposure() {
    Form1->Show();
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      QWindow* handle = Form1->Widget()->windowHandle();
      if (handle && handle->isExposed()) break;
    }
    ASSERT_TRUE(Form1->Widget()->windowHandle()->isExposed());
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  // The image write has begun: the GUI thread waits for the worker now.
  bool WaitForImageWrite() const {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
      if (!FramesOf(3).empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // The middle of a control, on the screen.
  static QPoint MiddleOf(TControl* control) {
    QWidget* widget = control->Widget();
    return widget->mapToGlobal(widget->rect().center());
  }
};

TEST_F(WindowManagerTest, WaitingForTheWorkerAnswersThePingRepaintsAndTakesNoInput) {
  StartWithController({"--baud", "115200"});  // a 48 KiB image takes about ten seconds
  LoadImage(testsupport::SimulatorImage(48 * 1024));
  ShowAndWaitForExposure();

  const unsigned long window = Form1->Widget()->winId();
  // The middles of "Идентификация" (disabled while the download runs) and of the always
  // enabled open-file button.
  const QPoint identify = Form1->SpeedButton6->Widget()->mapTo(Form1->Widget(), QPoint(60, 12));
  const QPoint openFile = Form1->SpeedButton2->Widget()->mapTo(Form1->Widget(), QPoint(12, 12));
  const std::size_t dialogsBefore = dialogs.size();
  const QRect groups(8, 80, 457, 200);  // the attribute groups, in window coordinates
  const QPoint origin = Form1->Widget()->mapToGlobal(QPoint(0, 0));

  std::atomic<bool> downloading{false};
  bool identifiedDuringDownload = false;
  bool closeAskedDuringDownload = false;
  const TNotifyEvent identifyHandler = Form1->CheckVer->OnExecute;
  Form1->CheckVer->OnExecute = [&](TObject* sender) {
    identifiedDuringDownload = identifiedDuringDownload || downloading;
    identifyHandler(sender);
  };
  Form1->OnCloseQuery = [&](TObject*, bool& canClose) {
    closeAskedDuringDownload = closeAskedDuringDownload || downloading;
    canClose = false;  // the window stays for the checks below
  };

  ClientReport report;
  std::thread operatorAndWindowManager([&] {
    XClient client;
    report.connected = client.Connected();
    if (!report.connected || !WaitForImageWrite()) return;

    const auto sent = Clock::now();
    report.pingAnswered = client.Ping(window, std::chrono::seconds(5)) && downloading;
    report.pingMilliseconds =
        std::chrono::duration<double, std::milli>(Clock::now() - sent).count();

    // Black stays on the screen where the window does not paint itself again.
    client.CoverAndUncover(origin.x() + groups.x(), origin.y() + groups.y(), groups.width(),
                           groups.height());
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!report.repaintedWhenUncovered && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      report.repaintedWhenUncovered = client.BlackShare(window, groups.x(), groups.y(),
                                                        groups.width(), groups.height()) < 0.5 &&
                                      downloading;
    }

    client.Click(origin.x() + identify.x(), origin.y() + identify.y());
    client.Click(origin.x() + openFile.x(), origin.y() + openFile.y());
    client.AskToClose(window);
    // The window reads its events in order: once it has answered a ping sent after them, it
    // has had them all, and a window that took them would have acted before answering.
    report.actedWhileDownloading = client.Ping(window, std::chrono::seconds(5)) && downloading;
  });

  downloading = true;
  Form1->Download->Execute();
  downloading = false;
  operatorAndWindowManager.join();

  ASSERT_TRUE(report.connected);
  EXPECT_EQ(Status(), "Перезагрузка устройства инициирована");
  EXPECT_TRUE(report.pingAnswered) << "no answer to the ping while the download ran";
  std::printf("ping answered after %.1f ms\n", report.pingMilliseconds);
  EXPECT_TRUE(report.repaintedWhenUncovered);
  EXPECT_TRUE(report.actedWhileDownloading) << "the download ended too early for the test";
  EXPECT_FALSE(identifiedDuringDownload);
  EXPECT_FALSE(closeAskedDuringDownload);
  EXPECT_EQ(dialogs.size(), dialogsBefore);  // no file dialog either
  EXPECT_EQ(FramesOf(5).size(), 1u);         // one identification, the download's own
}

// What the operator gives the window right after asking it to close, while the download
// still runs: a click on one of the tool bar's buttons.
struct QueuedInputCase {
  const char* name;
  TSpeedButton* TForm1::*button;
};

void PrintTo(const QueuedInputCase& c, std::ostream* out) {
  *out << c.name;
}

class InputQueuedBeforeTheClose : public WindowManagerTest,
                                  public ::testing::WithParamInterface<QueuedInputCase> {};

TEST_P(InputQueuedBeforeTheClose, RunsNothingOnceTheWindowHasClosed) {
  StartWithController({"--baud", "115200"});  // a 32 KiB image takes about seven seconds
  LoadImage(testsupport::SimulatorImage(32 * 1024));
  ShowAndWaitForExposure();
  const unsigned long window = Form1->Widget()->winId();
  const QPoint button = MiddleOf(Form1->*GetParam().button);
  const std::size_t dialogsBefore = dialogs.size();

  // The window's event loop, as the program's: it ends once the window has closed, and what
  // was queued behind the close request comes to the window in the same turn.
  QEventLoop loop;
  bool closed = false;
  const TCloseEvent formClose = Form1->OnClose;
  Form1->OnClose = [&](TObject* sender, TCloseAction& action) {
    formClose(sender, action);
    closed = true;
    loop.quit();
  };

  std::atomic<bool> downloading{false};
  std::atomic<bool> queuedWhileDownloading{false};
  std::thread operatorAndWindowManager([&] {
    XClient client;
    if (!client.Connected() || !WaitForImageWrite()) return;
    client.AskToClose(window);
    client.Click(button.x(), button.y());
    queuedWhileDownloading = client.Ping(window, std::chrono::seconds(5)) && downloading;
  });
  QTimer::singleShot(0, [&] {
    downloading = true;
    Form1->Download->Execute();
    downloading = false;
  });
  QTimer::singleShot(std::chrono::milliseconds(60000), &loop, &QEventLoop::quit);
  loop.exec();
  operatorAndWindowManager.join();
  ASSERT_TRUE(queuedWhileDownloading) << "the download ended before the input was queued";
  ASSERT_TRUE(closed);

  // Whatever else reached the window since, taken or dropped: it has answered a later ping.
  std::atomic<bool> pinged{false};
  std::atomic<bool> answered{false};
  std::thread lastPing([&] {
    XClient client;
    answered = client.Connected() && client.Ping(window, std::chrono::seconds(5));
    pinged = true;
  });
  while (!pinged) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  lastPing.join();
  EXPECT_TRUE(answered);

  EXPECT_FALSE(Form1->Visible());
  EXPECT_EQ(Status(), "Перезагрузка устройства инициирована");  // the download's own end
  // The controller got the one download and not a byte after its restart command.
  const std::vector<int> commands = Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), 16);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), 5), 1);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), 17), 1);
  EXPECT_EQ(BinaryTexts(), 4);  // identify, command 17, the image, the restart
  EXPECT_EQ(controller->LogLines().back(), FramesOf(16).back());
  EXPECT_EQ(dialogs.size(), dialogsBefore);
  EXPECT_TRUE(boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Buttons, InputQueuedBeforeTheClose,
                         ::testing::Values(QueuedInputCase{"Download", &TForm1::SpeedButton1},
                                           QueuedInputCase{"Identify", &TForm1::SpeedButton6},
                                           QueuedInputCase{"OpenFile", &TForm1::SpeedButton2}),
                         [](const ::testing::TestParamInfo<QueuedInputCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
