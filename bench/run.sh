#!/usr/bin/env bash
# Builds the benchmarks in Release, makes the benchmark databases when they are
# missing (kept between runs outside the repository) and prints one table:
# figure, reference, ratio (median of the per-repetition ratios), spread, goal,
# met. Extra arguments go to brisvane-bench, e.g. --only fetch,memory or --no-qt.
#
#   BRISVANE_BENCH_CACHE        where the databases live
#                               (${XDG_CACHE_HOME:-$HOME/.cache}/brisvane-bench)
#   BRISVANE_BENCH_ADDRESSES    addresses in the large database (1000000)
#   BRISVANE_BENCH_CONTACTS     contacts in the large database (2000000)
#   BRISVANE_BENCH_REPETITIONS  repetitions, at least 7 for a judgement (7)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh libqt6sql6-ibase

build=build-bench
cache=${BRISVANE_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/brisvane-bench}
addresses=${BRISVANE_BENCH_ADDRESSES:-1000000}
contacts=${BRISVANE_BENCH_CONTACTS:-2000000}
repetitions=${BRISVANE_BENCH_REPETITIONS:-7}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRISVANE_BENCH=ON >/dev/null
cmake --build "$build" --target brisvane-bench brisvane-bench-generate -j"$(nproc)" >&2

# The shape version in the names makes a changed generator build anew.
mkdir -p "$cache"
large="$cache/large-v1-$addresses-$contacts.fdb"
small="$cache/small-v1-1000-2000.fdb"
[ -f "$large" ] || "$build/bench/brisvane-bench-generate" "$large" "$addresses" "$contacts" >&2
[ -f "$small" ] || "$build/bench/brisvane-bench-generate" "$small" 1000 2000 >&2

echo "Running the benchmarks ($repetitions repetitions); progress on standard error." >&2
exec "$build/bench/brisvane-bench" --large "$large" --small "$small" --repetitions "$repetitions" \
  --markdown "$build/bench/last-table.md" "$@"
