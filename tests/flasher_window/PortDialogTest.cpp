// The port choice dialog: the port list, the port test by opening, and what stays after it.
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include "Comportconfig.h"
#include "OtherProcess.h"
#include "WindowFixture.h"

namespace {

class PortDialogTest : public WindowFixture {
 protected:
  // COM2 maps to the slave side of a fresh pseudo-terminal, which can be opened; COM10 and COM3
  // map to paths that do not exist.
  void SetUp() override {
    WindowFixture::SetUp();
    // COM3 stands for a device that cannot be opened, like a port another program holds.
    SetSerialMap("COM10=/nonexistent/ttyX;COM2=" + terminal.SlavePath() +
                 ";COM3=/nonexistent/ttyY");
  }

  // Opens the dialog through its action and runs `operate` while it is shown modally.
  void WithDialog(const std::function<void(TFormCOMPortConfig*)>& operate) {
    // Execute does not return until the modal dialog closes, so the test body is queued with a
    // zero timer and runs once the dialog's own event loop turns. If operate leaves the dialog
    // open, Button2 closes it so that Execute can return.
    QTimer::singleShot(0, [&] {
      ASSERT_NE(FormCOMPortConfig, nullptr);
      operate(FormCOMPortConfig);
      if (FormCOMPortConfig->ModalResult() == mrNone) FormCOMPortConfig->Button2->Click();
    });
    Form1->ComPortConfig->Execute();
    // After Execute the dialog object must be gone, so no test leaves a dialog behind.
    EXPECT_EQ(FormCOMPortConfig, nullptr);
  }

  static std::vector<std::string> Entries(TFormCOMPortConfig* dialog) {
    std::vector<std::string> entries;
    for (int i = 0; i < dialog->ComComboBox1->Items->Count(); ++i) {
      entries.push_back(dialog->ComComboBox1->Items->Strings(i).str());
    }
    return entries;
  }

  static void Choose(TFormCOMPortConfig* dialog, const char* port) {
    // Selects by the entry's position in the list, as a click by the operator would.
    dialog->ComComboBox1->SetItemIndex(dialog->ComComboBox1->Items->IndexOf(port));
  }

  // Lives for the whole test so COM2 stays openable; its destructor closes the master side.
  PseudoTerminal terminal;
};

TEST_F(PortDialogTest, ListsThePortsSortedAsTextAndSelectsTheCurrentOne) {
  CreateWindow();
  EXPECT_EQ(PanelText(1), "COM2");  // the start-up test found the free port
  WithDialog([](TFormCOMPortConfig* dialog) {
    // Sorted as text, "1" comes before "2", so COM10 comes ahead of COM2.
    EXPECT_EQ(Entries(dialog), (std::vector<std::string>{"COM10", "COM2", "COM3"}));
    EXPECT_EQ(dialog->ComComboBox1->Text().str(), "COM2");
  });
}

TEST_F(PortDialogTest, FreePortIsTakenAndTheDialogCloses) {
  CreateWindow();
  Form1->ComPort1->SetPort("COM3");
  WithDialog([&](TFormCOMPortConfig* dialog) {
    Choose(dialog, "COM2");
    dialog->Button1->Click();
    EXPECT_NE(dialog->ModalResult(), mrNone);  // it closes by itself
  });
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Form1->ComPort1->Port().str(), "COM2");
  EXPECT_EQ(PanelText(1), "COM2");
  // The port test opens the port and closes it again, so a good choice leaves it not connected.
  EXPECT_FALSE(Form1->ComPort1->Connected());
}

TEST_F(PortDialogTest, BusyPortShowsTheMessageAndKeepsTheDialog) {
  CreateWindow();
  WithDialog([&](TFormCOMPortConfig* dialog) {
    Choose(dialog, "COM3");
    dialog->Button1->Click();
    EXPECT_EQ(dialog->ModalResult(), mrNone);
    EXPECT_EQ(PanelText(1), "NC");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Не возможно открыть указанный COM порт, возможно он занят другим приложением.");
    EXPECT_EQ(boxes[0].caption, "Выбор COM порта");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    dialog->Button2->Click();  // Отмена
  });
  // The name of the failed port is kept although the dialog was cancelled.
  EXPECT_EQ(Form1->ComPort1->Port().str(), "COM3");  // the failed choice stays
  EXPECT_EQ(PanelText(1), "NC");
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(PortDialogTest, PortThatATerminalProgramHoldsOpenIsBusy) {
  CreateWindow();
  // The other process holds the port open without a lock, and the open alone must be enough for
  // the port to count as busy.
  OtherProcess terminalProgram(terminal.SlavePath());  // no lock of any kind
  ASSERT_TRUE(terminalProgram.Ready());
  WithDialog([&](TFormCOMPortConfig* dialog) {
    Choose(dialog, "COM2");
    dialog->Button1->Click();
    EXPECT_EQ(dialog->ModalResult(), mrNone);
    EXPECT_EQ(PanelText(1), "NC");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Не возможно открыть указанный COM порт, возможно он занят другим приложением.");
    dialog->Button2->Click();
  });
  EXPECT_EQ(PanelText(1), "NC");
  EXPECT_FALSE(Form1->ComPort1->Connected());
}

// When the current port is not in the list nothing is selected, and OK takes the empty combo text
// as the name: the open fails, one box shows, and the port becomes "".
TEST_F(PortDialogTest, CurrentPortNotListedSelectsNothingAndOkTriesAnEmptyName) {
  CreateWindow();
  Form1->ComPort1->SetPort("COM7");
  WithDialog([&](TFormCOMPortConfig* dialog) {
    EXPECT_EQ(dialog->ComComboBox1->ItemIndex(), -1);
    dialog->Button1->Click();
    EXPECT_EQ(dialog->ModalResult(), mrNone);
  });
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Form1->ComPort1->Port().str(), "");
  EXPECT_EQ(PanelText(1), "NC");
}

TEST_F(PortDialogTest, CloseBoxTestsThePortAgain) {
  CreateWindow();
  WithDialog([&](TFormCOMPortConfig* dialog) {
    // Panel 1 is overwritten first, so "COM2" afterwards can only come from a new port test run
    // when the dialog is closed by its close box.
    Form1->SetPortPanel("x");
    dialog->Close();
  });
  EXPECT_EQ(PanelText(1), "COM2");
  EXPECT_FALSE(Form1->ComPort1->Connected());
}

TEST_F(PortDialogTest, EnterAndEscPressNoButton) {
  CreateWindow();
  Form1->ComPort1->SetPort("COM3");
  WithDialog([&](TFormCOMPortConfig* dialog) {
    // Neither key is bound to a button, so no result is set and no port test runs.
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(dialog->Widget(), &press);
    }
    EXPECT_EQ(dialog->ModalResult(), mrNone);
  });
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PortDialogTest, MissingPortListIsARegistryErrorShownByTheMessageLoop) {
  CreateWindow();
  Form1->ComPort1->SetPort("COM2");
  SetSerialMap("");
  // An empty map gives no port list, and the error leaves Execute. The application's event
  // handling shows it as one box, the dialog is destroyed and the port stays as it was.
  Application->HandleEvent([] { Form1->ComPortConfig->Execute(); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Registry error (win error code: 2)");
  EXPECT_EQ(FormCOMPortConfig, nullptr);
  EXPECT_EQ(Form1->ComPort1->Port().str(), "COM2");
}

}  // namespace
