// Runs every seed of every fuzz target through the target's entry point, with any compiler,
// so that what a fuzzer once found stays found. A target whose result disagrees with its model
// ends the process with the seed named on the line before.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

#include "FlasherWindow.h"
#include "FuzzTarget.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Seeds(const fs::path& folder) {
  std::vector<fs::path> seeds;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.is_regular_file()) seeds.push_back(entry.path());
  std::sort(seeds.begin(), seeds.end());
  return seeds;
}

TEST(SeedReplay, EveryTargetRunsEachOfItsSeedsCleanly) {
  std::set<std::string> names;
  for (const fuzzing::Target& target : fuzzing::Targets()) {
    names.insert(target.name);
    const std::vector<fs::path> seeds = Seeds(fs::path(FUZZ_SEEDS_DIR) / target.name);
    EXPECT_FALSE(seeds.empty()) << target.name << " has no seeds";
    for (const fs::path& seed : seeds) {
      std::cerr << "seed " << seed.string() << std::endl;
      std::ifstream in(seed, std::ios::binary);
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
      EXPECT_EQ(target.entry(bytes.data(), bytes.size()), 0) << seed;
    }
  }
  fuzzing::CloseFlasherWindow();  // before the test's Qt application goes
  for (const auto& folder : fs::directory_iterator(FUZZ_SEEDS_DIR))
    EXPECT_TRUE(names.count(folder.path().filename().string()))
        << folder.path() << " belongs to no target";
}

}  // namespace
