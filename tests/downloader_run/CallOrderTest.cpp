// The order of a hidden port's run as the view sees it: its status texts, each with the state
// that RunConfig.ini held when the text arrived; Stop's cancel; the order of "All Start".
#include <gmock/gmock.h>

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

#include "RunFixture.h"

namespace {

using Lines = std::vector<std::string>;

constexpr std::string_view kPercentTag = "Percent: ";

constexpr int kPort = 5;
// Operation codes of the table (the form gives only 1 and 7; the hidden ports run them all).
constexpr int kBackupRestore = 2;
constexpr int kFactoryReset = 5;
constexpr int kBackupRestoreNoClear = 6;
constexpr int kUpgradeOnly = 7;

// Records each text of kPort as the view receives it, with the PortState that RunConfig.ini
// held on the disk at that moment.
class CallOrderTest : public RunFixture {
 protected:
  void TearDown() override {
    spy.reset();
    RunFixture::TearDown();
  }

  void StartRecording() {
    Start();
    spy = std::make_unique<StatusSpy>(View());
    spy->onText = [this](const std::string& text, int slot) {
      if (slot == kPort) Record(StoredState() + " " + text);
    };
  }

  Lines texts;

 private:
  // A run of progress texts of one kind becomes one line from its first to its last percent.
  void Record(const std::string& line) {
    const std::size_t tag = line.find(kPercentTag);
    if (tag != std::string::npos && !texts.empty() && texts.back().find(kPercentTag) == tag &&
        texts.back().compare(0, tag, line, 0, tag) == 0) {
      const std::string& last = texts.back();
      const std::size_t to = last.find(" .. ");
      texts.back() = last.substr(0, to) + " .. " + line.substr(tag + kPercentTag.size());
      return;
    }
    texts.push_back(line);
  }

  // "[<PortState5>]" as the file holds it now.
  std::string StoredState() const {
    std::ifstream file(workDir / "RunConfig.ini", std::ios::binary);
    const std::string key = "PortState" + std::to_string(kPort) + "=";
    for (std::string line; std::getline(file, line);) {
      if (line.rfind(key, 0) != 0) continue;
      const std::size_t end = line.find_first_of("\r\n");
      return "[" + line.substr(key.size(), end - key.size()) + "]";
    }
    return "[-]";
  }

  std::unique_ptr<StatusSpy> spy;
};

struct RunCase {
  const char* name;
  int operation;
  int initialState;
  Lines texts;  // "[<PortState5 on the disk>] <text>"
  int finalState;
};

void PrintTo(const RunCase& c, std::ostream* out) {
  *out << c.name;
}

class HiddenRunOrder : public CallOrderTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(HiddenRunOrder, SendsItsTextsAndWritesItsStateInOrder) {
  const RunCase& c = GetParam();
  WriteRunSetting("PortState5", std::to_string(c.initialState));
  StartRecording();
  ChooseOperation(c.operation);
  ChooseFormatMode(0);
  View()->OnComPort5();
  WaitForWorkers();
  EXPECT_EQ(texts, c.texts);
  EXPECT_EQ(RunSetting("PortState5"), std::to_string(c.finalState));
  EXPECT_EQ(Result(kPort), "PASS");
}

Lines Join(std::initializer_list<Lines> parts) {
  Lines lines;
  for (const Lines& part : parts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

// The download's texts, the format in the default NOR area.
Lines Download(const std::string& state) {
  return {state + " DA Percent: 0% .. 100%", state + " Download Percent: 0% .. 100%",
          state + " Format NOR Flash: begin_addr(0x00E00000), length(0x00200000). ",
          state + " Format Percent: 10% .. 100%"};
}

// Each stage's state is on the disk before the stage's finish text; the run's end, "Complete
// OK!", comes before the state goes back to 0.
Lines BackupDownloadRestore(const Lines& afterDownload) {
  return Join(
      {{"[0] Enter Eng Mode...", "[0] Enter Eng Mode Init...", "[0] Enter Eng Mode Start...",
        "[0] Backup Percent: 0% .. 100%", "[1] Backup CalData Finish", "[1] Backup CalData Finish"},
       Download("[1]"),
       afterDownload,
       {"[1] Mission Accomplish. PASS.", "[2] Download & Format Finish",
        "[2] Download & Format Finish", "[2] Enter Eng Mode Init...", "[2] Enter Eng Mode Start...",
        "[2] Enter Eng Mode Finish", "[2] Restore Percent: 0% .. 100%",
        "[2] Restore CalData Finish", "[2] Complete OK!"}});
}

INSTANTIATE_TEST_SUITE_P(
    Operations, HiddenRunOrder,
    ::testing::Values(
        RunCase{"BackupAndRestore", kBackupRestore, 0,
                BackupDownloadRestore({"[1] Restore CalData..."}), 0},
        RunCase{"BackupAndRestoreNoClear", kBackupRestoreNoClear, 0, BackupDownloadRestore({}), 0},
        // A single step leaves the state alone.
        RunCase{"FactoryReset", kFactoryReset, 1,
                Join({{"[1] "},
                      Download("[1]"),
                      {"[1] Reset to Factory Default Init...",
                       "[1] Reset to Factory Default Start...", "[1] Disconnect with Target...",
                       "[1] Reset to Factory Default Finish!", "[1] Mission Accomplish. PASS."}}),
                1},
        RunCase{"DownloadOnly", kUpgradeOnly, 1,
                Join({{"[1] "}, Download("[1]"), {"[1] Mission Accomplish. PASS."}}), 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CallOrderTest, StopCancelsTheEngineeringModeOnce) {
  StartRecording();
  ChooseOperation(kDownloadOnly);
  ChooseFormatMode(0);
  SlowDownload(kPort, 30000);
  View()->OnComPort5();
  ASSERT_TRUE(PumpUntil([this] { return Downloading(kPort); }));
  const auto cancels = [] { return Count(EngCallsOn(0), "EngCancel"); };
  EXPECT_EQ(cancels(), 0);
  View()->OnStop();
  EXPECT_EQ(cancels(), 1);
  EXPECT_EQ(ItemText(IDC_STATUS_EDIT), "Stop Download !");
  WaitForWorkers();
  EXPECT_EQ(cancels(), 1);
  EXPECT_EQ(Result(kPort), "FAIL");
  // A stopped download ends without a text of its own.
  EXPECT_THAT(texts,
              ::testing::Not(::testing::Contains(::testing::HasSubstr("Mission Accomplish"))));
  EXPECT_THAT(texts, ::testing::Not(::testing::Contains(::testing::HasSubstr("Error"))));
}

// Records the slots whose start button goes disabled, in order: each start disables its
// port's button right after starting the port's worker.
class StartedPorts : public QObject {
 public:
  explicit StartedPorts(CPantrelView& view) {
    for (int slot = CPantrelView::kFirstSlot; slot <= CPantrelView::kLastSlot; ++slot) {
      QWidget* button = view.m_btnStart[CPantrelView::SlotIndex(slot)].GetWidget();
      button->setProperty("slot", slot);
      button->installEventFilter(this);
    }
  }
  std::vector<int> order;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto* button = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::EnabledChange && !button->isEnabled())
      order.push_back(button->property("slot").toInt());
    return false;
  }
};

TEST_F(CallOrderTest, AllStartStartsTheVisiblePortThenTheHiddenOnesUpwards) {
  StartRecording();
  ChooseOperation(kDownloadOnly);
  ChooseFormatMode(0);
  View()->m_cbPort.SetWindowText("COM3");
  StartedPorts started(*View());
  View()->OnAllStart();
  EXPECT_EQ(started.order,
            (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18, 19, 20}));
  WaitForWorkers();
}

}  // namespace
