#!/usr/bin/env bash
# Builds everything and runs the whole test suite; exits non-zero on any failure. Where clang
# is installed it also builds the fuzz targets (build-fuzz/) and runs each once over its seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
export QT_QPA_PLATFORM=offscreen

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
fuzzer_links() {
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null
}
if command -v clang >/dev/null && command -v clang++ >/dev/null && fuzzer_links; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DFUZZ=ON \
    -DWARNINGS_AS_ERRORS=$werror >/dev/null
  cmake --build build-fuzz --target fuzz_targets
  ctest --test-dir build-fuzz -L fuzz --output-on-failure -j "$(nproc)" </dev/null
else
  echo "No clang with its fuzzer runtime (Debian clang, libclang-rt-14-dev): fuzz targets not built."
fi

ctest --test-dir build --output-on-failure -j "$(nproc)" </dev/null
