// "Идентификация": the controller's identity on the labels and in status panel 2.
#include "ControllerFixture.h"

namespace {

class IdentifyTest : public ControllerFixture {};

TEST_F(IdentifyTest, ShowsTheIdentity) {
  StartWithController({"--bl-ver", "0x0105", "--imei", "356938035643809"});
  // Panel 1 shows the port before any action has run.
  EXPECT_EQ(PanelText(1), "COM2");
  Form1->CheckVer->Execute();
  EXPECT_EQ(Form1->iDeviceNameLabel->Caption().str(), "ZDU100");
  EXPECT_EQ(Form1->iModificationLabel->Caption().str(), "STD");
  EXPECT_EQ(Form1->iHardVerLabel->Caption().str(), "01.00");
  EXPECT_EQ(Form1->iSoftVerLabel->Caption().str(), "01.00");
  EXPECT_EQ(Form1->iBLLabel->Caption().str(), "01.05");
  EXPECT_EQ(PanelText(2), "01.05");
  EXPECT_EQ(Form1->iDateLabel->Caption().str(), "01.01.2024");
  EXPECT_EQ(Form1->iLabelCountryCode->Caption().str(), "643");
  EXPECT_EQ(Form1->iGSMIMEILabel->Caption().str(), "356938035643809");
  // Four serial numbers, each zero-padded to ten digits and two to a line, with the second line
  // starting with a space.
  EXPECT_EQ(Form1->iLabelDevSN->Caption().str(), "0000000001 0000000002\r\n 0000000003 0000000004");
  EXPECT_EQ(Status(), "Версия устройства считана");
  EXPECT_EQ(StatusColour(), kBlue);
  // The port panel keeps the port name after the run.
  EXPECT_EQ(PanelText(1), "COM2");  // the port is closed again
  EXPECT_TRUE(Form1->CheckVer->Enabled());
  EXPECT_EQ(Commands(), std::vector<int>{5});
}

TEST_F(IdentifyTest, AllZeroIdentifierAndLoaderShowDashes) {
  StartWithController({"--serial", "0,0,0,0", "--bl-ver", "0"});
  // Panel 2 is given stale text, so the check below proves the loader version clears it.
  Form1->StatusBar1->Panels->Items(2)->SetText("stale");
  Form1->CheckVer->Execute();
  // An all-zero identifier gets dashes in place of the digits instead of zeros.
  EXPECT_EQ(Form1->iLabelDevSN->Caption().str(),
            "- - - - - - - -  - - - - - - - -\r\n  - - - - - - - -  - - - - - - - -");
  EXPECT_EQ(Form1->iBLLabel->Caption().str(), "--.--");
  EXPECT_EQ(PanelText(2), "");
}

TEST_F(IdentifyTest, LongTextsAreCutAndLargeNumbersKeepTenDigits) {
  StartWithController({"--device", "ABCDEFGHI", "--imei", "1234567890123456", "--serial",
                       "4294967295,0,7,1000000000"});
  Form1->CheckVer->Execute();
  // The nine-character device name is cut to eight characters.
  EXPECT_EQ(Form1->iDeviceNameLabel->Caption().str(), "ABCDEFGH");
  // The sixteen-digit IMEI is cut to fifteen digits.
  EXPECT_EQ(Form1->iGSMIMEILabel->Caption().str(), "123456789012345");
  // 4294967295, the largest 32-bit value, still fits in ten digits; 0 and 7 are padded to ten.
  EXPECT_EQ(Form1->iLabelDevSN->Caption().str(), "4294967295 0000000000\r\n 0000000007 1000000000");
}

TEST_F(IdentifyTest, SilentControllerShowsTheEmptyIdentityInRed) {
  StartWithController({"--fault", "silent@5"});
  Form1->CheckVer->Execute();
  EXPECT_EQ(Status(), "Нет ответа от устройства");
  EXPECT_EQ(StatusColour(), kRed);
  EXPECT_EQ(Form1->iDeviceNameLabel->Caption().str(), "--------");
  EXPECT_EQ(Form1->iModificationLabel->Caption().str(), "--------");
  EXPECT_EQ(Form1->iHardVerLabel->Caption().str(), "--.--");
  // Each field's dashes keep its usual width.
  EXPECT_EQ(Form1->iDateLabel->Caption().str(), "-----------");
  EXPECT_EQ(Form1->iLabelCountryCode->Caption().str(), "---");
  EXPECT_EQ(Form1->iGSMIMEILabel->Caption().str(), "---------------");
  EXPECT_EQ(PanelText(2), "");
  EXPECT_TRUE(Form1->CheckVer->Enabled());
}

TEST_F(IdentifyTest, LeavesDownloadAsItWas) {
  StartWithController();
  Form1->CheckVer->Execute();
  // Identification alone does not enable Download while no image is loaded; once an image is
  // loaded, identifying again leaves it enabled.
  EXPECT_FALSE(Form1->Download->Enabled());
  LoadImage(testsupport::SimulatorImage(16));
  Form1->CheckVer->Execute();
  EXPECT_TRUE(Form1->Download->Enabled());
}

}  // namespace
