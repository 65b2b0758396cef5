#!/usr/bin/env bash
# Builds the core, its tests and the golden record for other platforms and runs them there:
#   soft     this machine, with the core's own 80-bit type instead of the x87's long double
#   x87-eval this machine, doubles computed on the x87 (-mfpmath=387, FLT_EVAL_METHOD 2): the
#            analyses' Extended route (src/core/KVZRoutes.h), every step in 80 bits
#   arm64    aarch64 Linux: Debian's cross compiler, run under qemu-user
#   windows  64-bit Windows: mingw-w64 with a static run time, run under wine
# Each must pass every test and write the golden record, and the extended record, with exactly
# the bytes of the x86-64 build. With no argument, all three. The extended record takes about
# three minutes under qemu; DEMOBIVISTA_EXTENDED=0 leaves it out on aarch64.
#   bash scripts/test-platforms.sh [soft] [x87-eval] [arm64] [windows]
set -euo pipefail
cd "$(dirname "$0")/.."
platforms=("$@")
[ "${#platforms[@]}" -gt 0 ] || platforms=(soft x87-eval arm64 windows)

packages=(googletest)
for p in "${platforms[@]}"; do
  case "$p" in
    soft | x87-eval) ;;
    arm64) packages+=(crossbuild-essential-arm64 qemu-user-static) ;;
    windows) packages+=(g++-mingw-w64-x86-64-posix wine64) ;;
    *) echo "unknown platform: $p" >&2; exit 2 ;;
  esac
done
bash scripts/install-deps.sh "${packages[@]}"

jobs="$(nproc)"
[ "$jobs" -le 8 ] || jobs=8
gtest=/usr/src/googletest

configure() { # folder, then CMake options
  local folder="$1"
  shift
  cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release -DDEMOBIVISTA_CORE_ONLY=ON "$@" >/dev/null
  # Quiet unless it fails: GoogleTest's own sources draw compiler warnings.
  if ! cmake --build "$folder" -j"$jobs" --target core_tests golden_record >"$folder/build.log" 2>&1; then
    cat "$folder/build.log"
    return 1
  fi
}

# The reference: the x86-64 build with the x87's long double.
configure build-platforms/x86-64
reference=build-platforms/x86-64/extended.record
build-platforms/x86-64/tests/golden/golden_record --extended >"$reference"

status=0
check() { # platform, folder, suffix of programs, extended record?, then what runs a program
  local platform="$1" folder="$2" exe="$3" extended="$4"
  shift 4
  echo "== $platform"
  if ! "$@" "$folder/tests/core/core_tests$exe" --gtest_brief=1 | tail -n 3; then
    echo "$platform: tests failed"
    status=1
  fi
  # Windows writes its line ends as CR LF; the bytes between them must be the same.
  if "$@" "$folder/tests/golden/golden_record$exe" | tr -d '\r' | cmp - tests/golden/core.golden; then
    echo "$platform: golden record identical ($(wc -l <tests/golden/core.golden) lines)"
  else
    echo "$platform: golden record differs"
    status=1
  fi
  if [ "$extended" = 0 ]; then
    echo "$platform: extended record left out"
  elif "$@" "$folder/tests/golden/golden_record$exe" --extended | tr -d '\r' | cmp - "$reference"; then
    echo "$platform: extended record identical ($(wc -l <"$reference") lines)"
  else
    echo "$platform: extended record differs"
    status=1
  fi
}

native() { "$@"; }
qemu() { qemu-aarch64-static -L /usr/aarch64-linux-gnu "$@"; }
wine() {
  WINEPREFIX="$PWD/build-platforms/windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    DISPLAY= /usr/lib/wine/wine64 "$@"
}

for p in "${platforms[@]}"; do
  case "$p" in
    soft)
      configure build-platforms/soft -DDEMOBIVISTA_SOFT_EXTENDED=ON
      check "x86-64, own 80-bit type" build-platforms/soft "" 1 native
      ;;
    x87-eval)
      configure build-platforms/x87-eval -DCMAKE_CXX_FLAGS=-mfpmath=387
      check "x86-64, doubles on the x87" build-platforms/x87-eval "" 1 native
      ;;
    arm64)
      configure build-platforms/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
        -DDEMOBIVISTA_GTEST_SOURCES="$gtest"
      check "aarch64 under qemu" build-platforms/arm64 "" "${DEMOBIVISTA_EXTENDED:-1}" qemu
      ;;
    windows)
      configure build-platforms/windows -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
        -DDEMOBIVISTA_GTEST_SOURCES="$gtest"
      check "Windows under wine" build-platforms/windows .exe 1 wine
      ;;
  esac
done
exit "$status"
