// Several jobs on different COM ports at once, as the port workers run them: each keeps its
// own texts and slot, and the shared words stay free of data races.
#include <gmock/gmock.h>

#include "JobTestSupport.h"
#include "VendorGlobals.h"

namespace {

class ConcurrentJobsTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    LoadDownloadSetup();
  }
};

TEST_F(ConcurrentJobsTest, EachJobReportsOnItsOwnSlot) {
  struct Port {
    int com;
    int operation;
    const char* chip;
    const char* lastEngText;
  };
  // These are four ports other than the fixture's COM 7. The clear (operation 1) and factory reset
  // (operation 5) runs end with an engineering-mode text before the pass; for operation 7 no such
  // text is checked.
  const Port ports[] = {{4, 1, "7", "Clearing the Flash Accomplish"},
                        {5, 5, "1", "Reset to Factory Default Finish!"},
                        {6, 5, "7", "Reset to Factory Default Finish!"},
                        {8, 7, "7", nullptr}};
  std::vector<std::unique_ptr<vendor_sim::SimModule>> modules;
  std::vector<std::unique_ptr<CDownloadJob>> jobs;
  std::vector<std::function<void()>> work;
  // chars rather than vector<bool>, so no two workers write the same byte.
  std::vector<char> passed(std::size(ports));  // one byte a worker, no shared bits
  for (std::size_t i = 0; i < std::size(ports); ++i) {
    const Port& port = ports[i];
    modules.push_back(MakeModule(port.com));
    modules.back()->Set("Module", "ChipCode", port.chip);
    modules.back()->AddFile("Z:\\NV\\NV01");
    modules.back()->AddFile("Z:\\user.txt");
    auto& portJob = *jobs.emplace_back(std::make_unique<CDownloadJob>());
    // The slot is the COM number, so each job's texts are found by its port.
    PrepareJob(portJob, port.com, port.com);
    portJob.m_nChipCode = 254;
    portJob.m_nOperation = port.operation;
    SetNvNames(portJob, {"NV"});
    // Download runs only where InitEng succeeded.
    work.push_back(
        [&portJob, &passed, i] { passed[i] = portJob.InitEng() && portJob.Download() == 1; });
  }
  RunOnWorkers(work);

  for (std::size_t i = 0; i < std::size(ports); ++i) {
    const Port& port = ports[i];
    SCOPED_TRACE(port.com);
    EXPECT_TRUE(passed[i]);
    const std::vector<std::string> texts = recorder.Texts(port.com);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "DA Percent: 0%");
    EXPECT_EQ(texts.back(), "Mission Accomplish. PASS.");
    if (port.lastEngText != nullptr) {
      EXPECT_EQ(texts[texts.size() - 2], port.lastEngText);
    }
    // Only the clear deletes anything, and only user.txt, since the NV file matches the names
    // list.
    EXPECT_EQ(vendor_sim::EngDeletedFiles(port.com).size(), port.operation == 1 ? 1u : 0u);
  }
  // Both factory resets leave 5 in the first word, which SetUp had set to 6.
  EXPECT_EQ(g_engResetTable[0], 5u);
}

}  // namespace
