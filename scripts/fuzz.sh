#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60) from the
# checked-in seed corpus. Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/install-deps.sh clang libclang-rt-14-dev
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMOBIVISTA_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)"
run() {
  local target=$1 corpus=$2
  local work
  work=$(mktemp -d)
  echo "== $target, ${seconds}s"
  local status=0
  ./build-fuzz/fuzz/"$target" -max_total_time="$seconds" -print_final_stats=1 \
    -timeout=10 -rss_limit_mb=2048 -max_len=64 -artifact_prefix=build-fuzz/ \
    "$work" "fuzz/corpus/$corpus" >"$work.log" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec)|ERROR|parser|Test unit' "$work.log" || true
  rm -rf "$work" "$work.log"
  return "$status"
}
run fuzz_strtoint int
run fuzz_strtofloat_comma real
run fuzz_strtofloat_point real
