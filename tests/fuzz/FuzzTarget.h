// What every fuzz target shares. Built with -DFUZZ=ON each target is a libFuzzer program of
// its own; otherwise the targets register under their names and the seed replay test runs
// every seed of seeds/<name>/ through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzing {

using Entry = int (*)(const std::uint8_t* data, std::size_t size);

struct Target {
  const char* name;
  Entry entry;
};

const std::vector<Target>& Targets();

struct Registration {
  Registration(const char* name, Entry entry);
};

// A file of the process's own scratch folder, holding the bytes given; its path.
std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);
std::string ScratchFolder();

// The Qt application and the GUI thread that the flasher's window needs; made at the first
// call when the program has none yet.
void EnsureGuiThread();

// Ends the run, as a crash would, when the code and the simple model of its rule disagree.
[[noreturn]] void ModelMismatch(const char* condition, const char* file, int line);

}  // namespace fuzzing

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fuzzing::ModelMismatch(#condition, __FILE__, __LINE__))

#if defined(FUZZ_WITH_LIBFUZZER)
#define FUZZ_TARGET(name) \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
#else
#define FUZZ_TARGET(name)                                                                \
  static int FuzzEntry_##name(const std::uint8_t* data, std::size_t size);               \
  static const ::fuzzing::Registration fuzzRegistration_##name(#name, FuzzEntry_##name); \
  static int FuzzEntry_##name(const std::uint8_t* data, std::size_t size)
#endif
