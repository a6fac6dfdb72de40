// The visible port: "&Start" runs one download on the COM port that the Port list names, the
// result shows in its picture and label, and the form comes back idle at every end.
#include "RunFixture.h"

namespace {

class VisiblePortTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    Start();
    ChooseOperation(kDownloadOnly);
  }

  void ExpectIdleForm() const {
    EXPECT_TRUE(ItemEnabled(IDC_START));
    EXPECT_FALSE(ItemEnabled(IDC_STOP));
    EXPECT_TRUE(ItemEnabled(IDC_PORT));
    EXPECT_EQ(View()->m_bTimerOn[kVisibleSlot], 0);
  }
};

TEST_F(VisiblePortTest, APassedDownloadShowsThePassPicture) {
  StartVisible("COM5");
  EXPECT_FALSE(ItemEnabled(IDC_START)) << "running while the worker runs";
  WaitForWorkers();
  EXPECT_EQ(Picture(kVisibleSlot), PassPicture(kVisibleSlot));
  EXPECT_EQ(Result(kVisibleSlot), "PASS");
  EXPECT_EQ(Count(BromCallsOn(5), "BromDownloadJob"), 1);
  EXPECT_EQ(ItemText(IDC_STATUS_EDIT), "Mission Accomplish. PASS.");
  ExpectIdleForm();
}

TEST_F(VisiblePortTest, AStoppedRunShowsTheFailPictureAndAnEmptyLabel) {
  SlowDownload(5, 30000);
  StartVisible("COM5");
  ASSERT_TRUE(PumpUntil([this] { return Downloading(5); }));
  View()->OnStop();
  EXPECT_EQ(ItemText(IDC_STATUS_EDIT), "Stop Download !");
  WaitForWorkers();
  EXPECT_EQ(Picture(kVisibleSlot), FailPicture(kVisibleSlot));
  EXPECT_EQ(Result(kVisibleSlot), "");
  EXPECT_EQ(ItemText(IDC_STATUS_EDIT), "Stop Download !");
  ExpectIdleForm();
}

TEST_F(VisiblePortTest, AStopPressedBeforeTheWorkerBeganStillStopsTheRun) {
  StartVisible("COM5");
  View()->OnStop();
  WaitForWorkers();
  EXPECT_EQ(Picture(kVisibleSlot), FailPicture(kVisibleSlot));
  EXPECT_EQ(Result(kVisibleSlot), "");
  // The next run is not stopped.
  StartVisible("COM5");
  WaitForWorkers();
  EXPECT_EQ(Result(kVisibleSlot), "PASS");
}

TEST_F(VisiblePortTest, TheDaChipCodeWithoutAStopShowsTheIdlePictureAndFail) {
  Module(5).SetResult("BromDownloadJob", "1011");
  StartVisible("COM5");
  WaitForWorkers();
  EXPECT_EQ(Picture(kVisibleSlot), IdlePicture());
  EXPECT_EQ(Result(kVisibleSlot), "FAIL");
  ExpectIdleForm();
}

struct PortTextCase {
  const char* text;
  int comNumber;  // -1: refused before any download
};

class PortTextTest : public VisiblePortTest, public ::testing::WithParamInterface<PortTextCase> {};

// A refused text ends the run at once: the worker's idle form must come after "&Start"'s
// running form, never before it.
TEST_P(PortTextTest, TheNumberFromTheFourthCharacterOrARefusal) {
  const PortTextCase& c = GetParam();
  StartVisible(c.text);
  WaitForWorkers();
  ExpectIdleForm();
  if (c.comNumber < 0) {
    EXPECT_EQ(ItemText(IDC_STATUS_EDIT), "COM Port Number Error .");
    vendor_sim::DownloadCapture capture{};
    for (int com = 0; com <= 255; ++com) EXPECT_FALSE(vendor_sim::BromLastDownload(com, &capture));
  } else {
    vendor_sim::DownloadCapture capture{};
    ASSERT_TRUE(vendor_sim::BromLastDownload(c.comNumber, &capture));
    EXPECT_EQ(capture.port.comNumber, c.comNumber);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, PortTextTest,
                         ::testing::Values(PortTextCase{"com5", 5}, PortTextCase{"COM12", 12},
                                           PortTextCase{"COM", 0}, PortTextCase{"", -1},
                                           PortTextCase{"PORT5", -1}, PortTextCase{"XCOM7", 0},
                                           PortTextCase{"COM256", -1}, PortTextCase{"COM-3", -1},
                                           PortTextCase{"COM99999999999", -1}));

}  // namespace
