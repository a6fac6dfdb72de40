// The place a layer call was made from, for the GUI-thread check's message. The standard
// library's source location where it has one; clang 14 with libstdc++ 12 has none, and there the
// compiler's builtins name the file, the line and the bare function.
#pragma once

#include <version>
#ifdef __cpp_lib_source_location
#include <source_location>
#endif

namespace win32 {

#ifdef __cpp_lib_source_location
using CallSite = std::source_location;
#else
class CallSite {
 public:
  // Default arguments are evaluated where current() is called, as std::source_location's are.
  static constexpr CallSite current(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE(),
                                    const char* function = __builtin_FUNCTION()) noexcept {
    return CallSite(file, line, function);
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr unsigned line() const noexcept { return line_; }
  constexpr const char* function_name() const noexcept { return function_; }

 private:
  constexpr CallSite(const char* file, unsigned line, const char* function) noexcept
      : file_(file), line_(line), function_(function) {}
  const char* file_;
  unsigned line_;
  const char* function_;
};
#endif

}  // namespace win32
