// A download holds the GUI thread for as long as it runs. Meanwhile the window answers the
// window manager's liveness ping and repaints when it is uncovered, and takes no input and no
// close request: a second X client plays the window manager and the impatient operator.
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstdio>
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
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // time to misbehave
    report.actedWhileDownloading = downloading;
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

}  // namespace
