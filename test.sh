#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds, and runs every test offscreen:
# once in the program's own build (build/, shared with run.sh, so neither
# rebuilds the other's work), once in a debug build under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
# The Debian package, unpacked and started as an unprivileged user.
tests/package/check-package.sh build
# The parsers' fuzz targets (clang, libFuzzer): each over its seed corpus, then
# a few seconds of fuzzing. scripts/fuzz.sh runs them for longer.
scripts/fuzz.sh "${BRISVANE_FUZZ_SECONDS:-5}"

if [ "${BRISVANE_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBRISVANE_SANITIZE=ON >/dev/null
  cmake --build build-sanitize -j"$jobs"
  # The leak checker tells glibc versions apart by where a thread's dynamic TLS
  # block happens to start; on this glibc it now and then takes a block for the
  # old layout, scans a bogus range and crashes after every test has passed.
  # Not following dynamic TLS avoids that; static TLS and the heap are still
  # scanned.
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0" \
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
fi
