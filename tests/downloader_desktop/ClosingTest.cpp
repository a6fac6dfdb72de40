// Closing mirandol's window while "All Start" runs on the demo's modules: the process ends
// within 2 s of the window manager's close request, with exit code 0 and its run settings
// whole, whatever the ports are doing at that moment.
#include <chrono>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "MirandolFixture.h"

namespace {

// The close comes a while after "All Start" saved the settings, or after every hidden port's
// download has gone through.
struct CloseCase {
  const char* name;
  bool afterTheDownloads;
  std::chrono::milliseconds later;
};

void PrintTo(const CloseCase& c, std::ostream* out) {
  *out << c.name;
}

// Every line a section, a key with its value or empty, each with its line end.
bool WholeIni(const std::string& text) {
  if (text.empty() || text.back() != '\n') return false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool section = line.starts_with('[') && line.ends_with(']');
    if (!line.empty() && !section && line.find('=') == std::string::npos) return false;
  }
  return true;
}

class ClosingOnDesktop : public MirandolOnDesktop, public ::testing::WithParamInterface<CloseCase> {
 protected:
  // Each module that "All Start" starts on a hidden port keeps a summary of its last download.
  bool HiddenDownloadsThrough() const {
    for (int port = 4; port <= 20; ++port) {
      if (port == 12 || port == 13) continue;  // the form never starts these
      const auto summary =
          demo / "sim-modules" / ("COM" + std::to_string(port)) / "Firmware" / "Download.ini";
      if (FileText(summary).find("Status=complete") == std::string::npos) return false;
    }
    return true;
  }
};

TEST_P(ClosingOnDesktop, EndsWithinTwoSecondsWithItsSettingsWhole) {
  const CloseCase& c = GetParam();
  ASSERT_TRUE(Start("1280x1024x24"));
  // The key goes to the window that the window manager has made active.
  const auto activeBy = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (client->ActiveWindow() != window && std::chrono::steady_clock::now() < activeBy)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(client->ActiveWindow(), window);
  // Once mirandol answers, it has also taken the activation that came before the ping.
  ASSERT_TRUE(client->Ping(window, std::chrono::seconds(30)));
  const std::filesystem::path settings = demo / "RunConfig.ini";
  const std::string demoSettings = FileText(settings);

  client->PressKey("Return");  // "All Start"
  // Starting the hidden ports saves the form's settings and then PollAll.
  const auto startedBy = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (FileText(settings).find("PollAll=") == std::string::npos &&
         std::chrono::steady_clock::now() < startedBy)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_NE(FileText(settings).find("PollAll="), std::string::npos)
      << "\"All Start\" did not start: " << mirandol->ErrorText();
  if (c.afterTheDownloads) {
    const auto downloadedBy = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!HiddenDownloadsThrough() && std::chrono::steady_clock::now() < downloadedBy)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(HiddenDownloadsThrough()) << mirandol->ErrorText();
  }
  std::this_thread::sleep_for(c.later);  // a moment of the run, whatever it has reached
  ASSERT_TRUE(mirandol->Running()) << mirandol->ErrorText();

  client->AskToClose(window);
  const auto ended = mirandol->WaitForEnd(std::chrono::seconds(90));
  ASSERT_TRUE(ended) << "still running 90 s after the close";
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(*ended).count();
  RecordProperty("EndedAfterCloseMs", std::to_string(milliseconds));
  std::printf("%s: ended %lld ms after the close\n", c.name, static_cast<long long>(milliseconds));
  EXPECT_LT(*ended, std::chrono::seconds(2)) << milliseconds << " ms";
  EXPECT_TRUE(mirandol->ExitedWith(0)) << mirandol->ErrorText();

  const std::string saved = FileText(settings);
  EXPECT_TRUE(WholeIni(saved)) << saved;
  // The demo's paths are among what was saved.
  std::istringstream demoLines(demoSettings);
  for (std::string line; std::getline(demoLines, line);)
    EXPECT_NE(saved.find(line), std::string::npos) << line;
  for (const auto& entry : std::filesystem::directory_iterator(demo)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "RunConfig.ini" || !name.starts_with("RunConfig.ini")) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ClosingOnDesktop,
    ::testing::Values(
        // The modules boot, take the download agent and the download.
        CloseCase{"WhileDownloading", false, std::chrono::milliseconds(1500)},
        // The clears, then the 6 s wait before PASS.
        CloseCase{"AsTheWaitBeforePassBegins", true, std::chrono::milliseconds(1000)},
        CloseCase{"WhileWaitingBeforePass", true, std::chrono::milliseconds(3000)}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

}  // namespace
