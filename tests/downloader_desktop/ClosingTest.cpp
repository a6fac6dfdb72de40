// Closing mirandol's window while "All Start" runs on the demo's modules: the process ends
// within 2 s of the window manager's close request, with exit code 0 and its run settings
// whole, whatever the ports are doing at that moment.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MirandolFixture.h"

namespace {

// Where the hidden ports' runs are when the close comes, as the modules record it and the
// window shows it.
enum class Moment {
  kDownloading,                // every port's download has begun, some still run
  kAsTheWaitBeforePassBegins,  // every port's clear has deleted the user's files
  kWhileWaitingBeforePass,     // that, and the window has shown a second of the wait go by
};

struct CloseCase {
  const char* name;
  Moment moment;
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
  // The modules that "All Start" starts on the hidden ports: the form never starts COM12 and
  // COM13.
  std::vector<std::filesystem::path> HiddenModules() const {
    std::vector<std::filesystem::path> modules;
    for (int port = 4; port <= 20; ++port)
      if (port != 12 && port != 13)
        modules.push_back(demo / "sim-modules" / ("COM" + std::to_string(port)));
    return modules;
  }

  // A module keeps a summary of its last download; one that ended early says "writing".
  static std::string DownloadStatus(const std::filesystem::path& module) {
    const std::string summary = FileText(module / "Firmware" / "Download.ini");
    const auto status = summary.find("Status=");
    if (status == std::string::npos) return "";
    const auto end = summary.find_first_of("\r\n", status);
    return summary.substr(status + 7, end == std::string::npos ? end : end - status - 7);
  }

  // The clear after the download deletes the demo's user files, which no keep-list entry
  // names.
  static bool Cleared(const std::filesystem::path& module) {
    return !std::filesystem::exists(module / "Z" / "user" / "photo.jpg") &&
           !std::filesystem::exists(module / "Z" / "user" / "notes.txt");
  }

  bool Every(bool (*reached)(const std::filesystem::path&)) const {
    for (const auto& module : HiddenModules())
      if (!reached(module)) return false;
    return true;
  }

  static bool Begun(const std::filesystem::path& module) { return !DownloadStatus(module).empty(); }
  static bool Downloading(const std::filesystem::path& module) {
    return DownloadStatus(module) == "writing";
  }
  bool AnyDownloading() const {
    const auto modules = HiddenModules();
    return std::any_of(modules.begin(), modules.end(), Downloading);
  }

  // Polls what the program records or shows until it holds, within the patience.
  template <class Condition>
  static bool WaitFor(Condition condition, std::chrono::seconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // What the window's client area shows: during the wait before PASS only the ports' seconds
  // change.
  unsigned long long Shown() const {
    const XClient::Rectangle area = client->ClientRectangle(window);
    return client->ContentDigest(window, 0, 0, area.width, area.height);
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
  ASSERT_TRUE(WaitFor([&] { return FileText(settings).find("PollAll=") != std::string::npos; },
                      std::chrono::seconds(30)))
      << "\"All Start\" did not start: " << mirandol->ErrorText();
  if (c.moment == Moment::kDownloading) {
    ASSERT_TRUE(WaitFor([&] { return Every(Begun) && AnyDownloading(); }, std::chrono::seconds(60)))
        << mirandol->ErrorText();
  } else {
    ASSERT_TRUE(WaitFor([&] { return Every(Cleared); }, std::chrono::seconds(90)))
        << mirandol->ErrorText();
  }
  if (c.moment == Moment::kWhileWaitingBeforePass) {
    // The ports' seconds tick on: two ticks shown are a second of the wait gone by.
    for (int tick = 0; tick < 2; ++tick) {
      const unsigned long long before = Shown();
      ASSERT_TRUE(WaitFor([&] { return Shown() != before; }, std::chrono::seconds(5)))
          << "the window shows no second going by";
    }
  }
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
  // The close fell into its phase: it stopped downloads, or came after every clear.
  if (c.moment == Moment::kDownloading) {
    EXPECT_TRUE(AnyDownloading()) << "every download had gone through before the close";
  } else {
    EXPECT_TRUE(Every(Cleared));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ClosingOnDesktop,
    ::testing::Values(CloseCase{"WhileDownloading", Moment::kDownloading},
                      CloseCase{"AsTheWaitBeforePassBegins", Moment::kAsTheWaitBeforePassBegins},
                      CloseCase{"WhileWaitingBeforePass", Moment::kWhileWaitingBeforePass}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

}  // namespace
