#!/usr/bin/env bash
# Builds the core and its tests with gcov's instrumentation, runs the core's suite and prints
# the branch coverage of each file of src/core (lcov): once with the x87's long double as
# TExtended, once with the core's own 80-bit type, whose fast paths the first leaves to its
# own tests. The branches that only exceptions take are left out of the figures.
#   bash scripts/coverage.sh [x87|soft]...      # both by default, in build-coverage[-soft]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh lcov
jobs="${DEMOBIVISTA_JOBS:-$(nproc)}"
variants=("$@")
[ "${#variants[@]}" -eq 0 ] && variants=(x87 soft)
for variant in "${variants[@]}"; do
  case "$variant" in
    x87) dir=build-coverage soft=OFF ;;
    soft) dir=build-coverage-soft soft=ON ;;
    *) echo "unknown variant: $variant (x87 or soft)" >&2; exit 2 ;;
  esac
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DDEMOBIVISTA_CORE_ONLY=ON \
    -DDEMOBIVISTA_BUILD_BENCHMARKS=OFF -DDEMOBIVISTA_SOFT_EXTENDED="$soft" \
    -DDEMOBIVISTA_WERROR="${DEMOBIVISTA_WERROR:-OFF}" \
    -DCMAKE_CXX_FLAGS="--coverage -fprofile-update=atomic" \
    -DCMAKE_EXE_LINKER_FLAGS="--coverage" >/dev/null
  cmake --build "$dir" -j"$jobs" --target core_tests golden_record
  find "$dir" -name '*.gcda' -delete
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
  rc=(--rc lcov_branch_coverage=1 --rc geninfo_no_exception_branch=1 --quiet)
  if ! lcov --capture --directory "$dir" --base-directory . "${rc[@]}" -o "$dir/all.info" \
    2>"$dir/lcov.log"; then
    cat "$dir/lcov.log" >&2
    exit 1
  fi
  lcov --extract "$dir/all.info" "$PWD/src/core/*" "${rc[@]}" -o "$dir/core.info"
  echo "Coverage of src/core under the core's suite, TExtended from the $variant:"
  lcov --list "$dir/core.info" "${rc[@]}"
done
