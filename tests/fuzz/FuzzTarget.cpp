/*
 * Keeps the list of fuzz targets, filled by Registration objects during static start-up and read
 * through Targets. It gives each process one scratch folder for the files targets write, and on
 * first use starts a Qt application and binds the GUI thread. ModelMismatch reports a result that
 * disagrees with the model and ends the process.
 */
#include "FuzzTarget.h"

#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <fstream>

#include "win32/windows_messages.h"

namespace fuzzing {

namespace {

// A static inside a function is built on first use, so registrations from other files' static
// objects find the vector ready whatever the order of static start-up.
std::vector<Target>& Registry() {
  static std::vector<Target> targets;
  return targets;
}

// Removed with everything in it when the process ends normally.
struct Scratch {
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

}  // namespace

const std::vector<Target>& Targets() {
  return Registry();
}

Registration::Registration(const char* name, Entry entry) {
  Registry().push_back({name, entry});
}

std::string ScratchFolder() {
  // Made on the first call and destroyed at normal exit, which removes the folder and all in it.
  static const Scratch scratch;
  return scratch.path;
}

std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = ScratchFolder() + "/" + name;
  // A name may hold subfolders, and these are made first.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

void EnsureGuiThread() {
  if (QApplication::instance() == nullptr) {
    // Uses offscreen only if the environment has not chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // These are static because QApplication needs argc and argv to stay valid for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the process
  }
  if (!win32::IsGuiThread()) win32::BindGuiThread();
}

#if defined(FUZZ_WITH_LIBFUZZER)
// The Qt application of a fuzzer lives until the process ends; what fontconfig keeps for it
// is no finding.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif

void ModelMismatch(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: the result disagrees with the model: %s\n", file, line, condition);
  // Aborts so the fuzzer records the input as a crash.
  std::abort();
}

}  // namespace fuzzing
