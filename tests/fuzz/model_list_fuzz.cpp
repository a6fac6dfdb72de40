// The model list against its rule: the key List of [Mobile Type] in Name\Project.ini, whole up
// to its first NUL however long ("T40;" without one); each ';' ends a name, at most 128 names,
// a name keeps its first 15 characters (never part of one), text after the last ';' is dropped,
// slots beyond the count stay. The input is split as a list and read as Project.ini.
#include <cstring>

#include "FuzzTarget.h"
#include "ReferenceText.h"
#include "RunConfig.h"

namespace {

std::vector<std::string> ExpectedNames(const std::string& text) {
  std::vector<std::string> expected;
  std::string name;
  for (const char c : std::string(text.c_str())) {  // up to the first NUL
    if (expected.size() == CRunConfig::kMaxModels) break;
    if (c != ';') {
      name += c;
      continue;
    }
    expected.push_back(
        name.substr(0, win32::CharacterPrefixSize(name, CRunConfig::kMaxModelNameCharacters)));
    name.clear();
  }
  return expected;
}

std::string NameIn(const char (&slot)[CRunConfig::kModelNameSize]) {
  return std::string(slot, strnlen(slot, sizeof slot));
}

}  // namespace

FUZZ_TARGET(model_list) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  char names[CRunConfig::kMaxModels][CRunConfig::kModelNameSize];
  std::memset(names, 'x', sizeof names);
  const int count = CRunConfig::SplitModelList(text.c_str(), names);
  const std::vector<std::string> expected = ExpectedNames(text);
  FUZZ_CHECK(count == static_cast<int>(expected.size()));
  for (int i = 0; i < CRunConfig::kMaxModels; ++i) {
    if (i < count) {
      FUZZ_CHECK(NameIn(names[i]) == expected[i]);
      FUZZ_CHECK(names[i][CRunConfig::kModelNameSize - 1] == '\0');
    } else {
      FUZZ_CHECK(names[i][0] == 'x');
    }
  }

  static CRunConfig config;  // big; one for all runs, the list is read anew
  const std::string folder = fuzzing::ScratchFolder();
  FUZZ_CHECK(folder.size() < sizeof config.WorkDir);
  std::snprintf(config.WorkDir, sizeof config.WorkDir, "%s", folder.c_str());
  fuzzing::WriteScratchFile("Name/Project.ini", data, size);
  config.LoadModelList();
  const std::vector<std::string> listed =
      ExpectedNames(reference::IniEntry(text, "Mobile Type", "List").value_or("T40;"));
  FUZZ_CHECK(config.ModelCount == static_cast<int>(listed.size()));
  for (int i = 0; i < config.ModelCount; ++i)
    FUZZ_CHECK(NameIn(config.ModelName[i]) == listed[static_cast<std::size_t>(i)]);
  return 0;
}
