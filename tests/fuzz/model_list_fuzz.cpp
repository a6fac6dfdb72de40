// The model list split against its rule: each ';' ends a name, at most 128 names, a name keeps
// its first 15 characters, text after the last ';' is dropped, slots beyond the count stay.
#include <cstring>

#include "FuzzTarget.h"
#include "RunConfig.h"

FUZZ_TARGET(model_list) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  char names[CRunConfig::kMaxModels][CRunConfig::kModelNameSize];
  std::memset(names, 'x', sizeof names);
  const int count = CRunConfig::SplitModelList(text.c_str(), names);

  std::vector<std::string> expected;
  std::string name;
  for (const char c : std::string(text.c_str())) {  // up to the first NUL
    if (expected.size() == CRunConfig::kMaxModels) break;
    if (c != ';') {
      name += c;
      continue;
    }
    expected.push_back(name.substr(0, CRunConfig::kModelNameSize - 1));
    name.clear();
  }
  FUZZ_CHECK(count == static_cast<int>(expected.size()));
  for (int i = 0; i < CRunConfig::kMaxModels; ++i) {
    if (i < count) {
      FUZZ_CHECK(std::string(names[i], strnlen(names[i], sizeof names[i])) == expected[i]);
      FUZZ_CHECK(names[i][CRunConfig::kModelNameSize - 1] == '\0');
    } else {
      FUZZ_CHECK(names[i][0] == 'x');
    }
  }
  return 0;
}
