#!/usr/bin/env bash
# Builds the core and its tests with gcov's instrumentation, runs the core's suite and prints
# the branch coverage of each file of src/core (gcovr). The branches that only exceptions
# take, and those the compiler proves unreachable, are left out of the figures.
#   bash scripts/coverage.sh [BUILD_DIR]      # default build-coverage
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh gcovr
dir="${1:-build-coverage}"
jobs="${DEMOBIVISTA_JOBS:-$(nproc)}"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DDEMOBIVISTA_CORE_ONLY=ON \
  -DDEMOBIVISTA_BUILD_BENCHMARKS=OFF -DDEMOBIVISTA_WERROR="${DEMOBIVISTA_WERROR:-OFF}" \
  -DCMAKE_CXX_FLAGS="--coverage -fprofile-update=atomic" \
  -DCMAKE_EXE_LINKER_FLAGS="--coverage" >/dev/null
cmake --build "$dir" -j"$jobs" --target core_tests golden_record
find "$dir" -name '*.gcda' -delete
ctest --test-dir "$dir" --output-on-failure -j"$jobs"
gcovr --root . --object-directory "$dir" --filter 'src/core/' \
  --exclude-throw-branches --exclude-unreachable-branches --branches --sort-percentage
