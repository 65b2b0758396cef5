#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs their CTest tests side by side, each target
# for SECONDS (default 60) from the checked-in seed corpus: the two text conversions, and the
# differential targets (the own 80-bit type against the x87, the stored sums, the turn, the
# sampler, the analyses and the matrices' 2 x 2 paths against their literal twins).
# Usage: scripts/fuzz.sh [SECONDS] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-$(( $(nproc) < 7 ? $(nproc) : 7 ))}
bash scripts/install-deps.sh clang libclang-rt-14-dev
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMOBIVISTA_FUZZ=ON \
  -DDEMOBIVISTA_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build build-fuzz -j"$(nproc)"
# Each run starts from the seeds alone.
rm -rf build-fuzz/fuzz/corpus-*/*
status=0
ctest --test-dir build-fuzz -R '^Fuzz\.' -j"$jobs" --output-on-failure || status=$?
grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec)|^[0-9]+/[0-9]+ Testing: ' \
  build-fuzz/Testing/Temporary/LastTest.log || true
exit "$status"
