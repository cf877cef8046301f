#!/usr/bin/env bash
# Builds the parsers' libFuzzer targets (fuzz/, with clang, in build-fuzz/) and
# runs each one: first over its seed corpus (fuzz/corpus/<name>/, every input
# once), then fuzzing for the given number of seconds (default 600) on a working
# corpus in build-fuzz/corpus/<name>/ that grows from run to run. Targets run one
# after another, niced. A crash, hang, sanitizer report or round-trip difference
# ends the script with status 1; the input is kept as
# build-fuzz/artifacts/<name>-crash-… (add it to the seed corpus once mended).
#
#   scripts/fuzz.sh [seconds] [target…]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
shift || true

cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j"$(nproc)" >/dev/null

if (($#)); then targets=("$@"); else mapfile -t targets <build-fuzz/fuzzers.txt; fi
mkdir -p build-fuzz/artifacts
status=0
for name in "${targets[@]}"; do
  seeds="fuzz/corpus/$name"
  work="build-fuzz/corpus/$name"
  mkdir -p "$seeds" "$work"
  options=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix="build-fuzz/artifacts/$name-" -print_final_stats=1)
  log="build-fuzz/$name.log"
  if ! nice "build-fuzz/${name}_fuzzer" "${options[@]}" -runs=0 "$seeds" >"$log" 2>&1; then
    echo "$name: an input of $seeds fails:"; tail -n 40 "$log"; status=1; continue
  fi
  if ! nice "build-fuzz/${name}_fuzzer" "${options[@]}" -max_total_time="$seconds" "$work" "$seeds" >"$log" 2>&1; then
    echo "$name: fuzzing found a failure:"; grep -v '^#' "$log" | tail -n 60; status=1; continue
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  echo "$name: ${runs:-?} inputs in ${seconds} s, nothing found (corpus $(ls "$work" | wc -l) inputs)"
done
exit "$status"
