#!/usr/bin/env bash
# The differential tests (every fast path against its literal twin, tests/core/twins) with twenty
# times the suite's cases, on the x87 build and on the build with the core's own 80-bit type,
# where the stored sums take their double route everywhere. About two minutes on 8 cores.
#   bash scripts/test-twins.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="${DEMOBIVISTA_JOBS:-$(nproc)}"
[ "$jobs" -le 8 ] || jobs=8
status=0
for variant in x87 soft; do
  folder=build-twins/$variant
  soft=OFF
  [ "$variant" = soft ] && soft=ON
  cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release -DDEMOBIVISTA_CORE_ONLY=ON \
    -DDEMOBIVISTA_SOFT_EXTENDED="$soft" -DDEMOBIVISTA_WERROR="${DEMOBIVISTA_WERROR:-OFF}" >/dev/null
  cmake --build "$folder" -j"$jobs" --target core_tests >/dev/null
  echo "== $variant"
  DEMOBIVISTA_DEEP=1 "$folder/tests/core/core_tests" --gtest_filter='*Twin*' --gtest_brief=1 ||
    status=1
done
exit "$status"
