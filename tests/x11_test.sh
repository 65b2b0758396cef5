#!/usr/bin/env bash
# Runs the X11 window tests on a private Xvfb display under openbox, then cleans up.
# Usage: x11_test.sh X11_TESTS PROGRAM [gtest options]. Exits 77 (skipped) when a tool is missing.
set -euo pipefail
tests=$1
program=$2
shift 2

for tool in Xvfb openbox xwininfo xprop wmctrl; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (bash scripts/install-deps.sh)"
    exit 77
  fi
done

work=$(mktemp -d /tmp/demobivista-x11-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  cat "$work/xvfb.log"
  echo "Xvfb did not start"
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

XDG_CONFIG_HOME="$work" XDG_CACHE_HOME="$work" openbox --sm-disable 2>"$work/openbox.log" &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

# Under the sanitizers, the X and D-Bus libraries' own reports are not ours.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  here=$(cd "$(dirname "$0")" && pwd)
  export ASAN_OPTIONS="$ASAN_OPTIONS:suppressions=$here/x11_asan.supp"
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/x11_lsan.supp"
fi

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb DEMOBIVISTA_PROGRAM="$program"
"$tests" "$@"
