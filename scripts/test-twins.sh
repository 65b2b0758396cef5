#!/usr/bin/env bash
# The differential tests (every fast path against its literal twin, tests/core/twins) with twenty
# times the suite's cases, on the x87 build, on the build with the core's own 80-bit type,
# where the stored sums take their double route everywhere, and on the build whose analyses take
# WebAssembly's bounded route without FMA (-DDEMOBIVISTA_BOUNDED_BLOCKS=ON), with the analyses'
# own tests. In each build the analyses' twins run every route it can run (src/core/KVZRoutes.h).
# About three minutes on 8 cores.
#   bash scripts/test-twins.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="${DEMOBIVISTA_JOBS:-$(nproc)}"
[ "$jobs" -le 8 ] || jobs=8
status=0
for variant in x87 soft bounded; do
  folder=build-twins/$variant
  soft=OFF bounded=OFF tests='*Twin*'
  [ "$variant" = soft ] && soft=ON
  [ "$variant" = bounded ] && bounded=ON tests='*Twin*:Analyses*:StoredSums*'
  cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release -DDEMOBIVISTA_CORE_ONLY=ON \
    -DDEMOBIVISTA_SOFT_EXTENDED="$soft" -DDEMOBIVISTA_BOUNDED_BLOCKS="$bounded" \
    -DDEMOBIVISTA_WERROR="${DEMOBIVISTA_WERROR:-OFF}" >/dev/null
  cmake --build "$folder" -j"$jobs" --target core_tests >/dev/null
  echo "== $variant"
  run=("$folder/tests/core/core_tests" --gtest_filter="$tests" --gtest_brief=1)
  [ "$variant" = bounded ] && run=(env DEMOBIVISTA_NO_FMA=1 "${run[@]}")
  DEMOBIVISTA_DEEP=1 "${run[@]}" || status=1
done
exit "$status"
