#!/usr/bin/env bash
# Runs the X11 window tests on a private Xvfb display under openbox, then cleans up.
# Usage: x11_test.sh X11_TESTS PROGRAM [gtest options]. Exits 77 (skipped) when a tool is missing.
set -euo pipefail
tests=$1
program=$2
shift 2

for tool in Xvfb openbox xwininfo xprop wmctrl dbus-daemon timeout; do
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

# Starts an Xvfb on a free display (it picks one and writes its number once ready) and
# points DISPLAY at it.
start_display() {
  local number="$work/display-$1"
  Xvfb -displayfd 3 -screen 0 "${2:-1280x800}x24" -nolisten tcp 3>"$number" 2>"$work/xvfb-$1.log" &
  pids+=($!)
  for _ in $(seq 100); do
    [ -s "$number" ] && break
    sleep 0.1
  done
  if [ ! -s "$number" ]; then
    cat "$work/xvfb-$1.log"
    echo "Xvfb did not start"
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$number")"
}

wait_for_window_manager() {
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return
    sleep 0.1
  done
}

# Each run of the tests ends within three minutes, a hang included.
run_tests() {
  timeout --kill-after=10 180 "$tests" "$@"
}

# Openbox's settings and caches stay in the work folder.
export XDG_CONFIG_HOME="$work" XDG_CACHE_HOME="$work"

# Under the sanitizers, the X and D-Bus libraries' own reports are not ours.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  here=$(cd "$(dirname "$0")" && pwd)
  export ASAN_OPTIONS="$ASAN_OPTIONS:suppressions=$here/x11_asan.supp"
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/x11_lsan.supp"
fi

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb DEMOBIVISTA_PROGRAM="$program"

# A private session bus, through which the accessibility bus (at-spi2-core) is started on
# demand; the tests that read the window through it skip without it.
if command -v dbus-daemon >/dev/null; then
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/session-bus" \
    --print-address=3 3>"$work/session-bus-address" 2>"$work/dbus.log" &
  pids+=($!)
  for _ in $(seq 100); do
    [ -s "$work/session-bus-address" ] && break
    sleep 0.1
  done
  [ -s "$work/session-bus-address" ] &&
    export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/session-bus-address")"
fi

# Under openbox from the start.
start_display managed
openbox --sm-disable 2>"$work/openbox.log" &
pids+=($!)
wait_for_window_manager
run_tests "$@"

# What a screen reader hears: on a session bus of its own, whose bus launcher starts the
# accessibility bus and its registry; Qt's bridge is on although no screen reader says so.
if [ -x /usr/libexec/at-spi-bus-launcher ]; then
  dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 \
    3>"$work/bus-address" 4>"$work/bus-pid"
  pids+=("$(cat "$work/bus-pid")")
  DBUS_SESSION_BUS_ADDRESS=$(cat "$work/bus-address") DEMOBIVISTA_ATSPI=1 \
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 run_tests --gtest_filter='X11DescriptionTest.*'
else
  echo "skipped the screen reader's test: at-spi2-core is not installed"
fi

# The edit box's twin again with the accessibility bus started and Qt's bridge on, so that
# what screen readers hear of the cursor and the selection is compared too.
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-send >/dev/null &&
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null; then
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 run_tests --gtest_filter='*EditTwinTest*'
fi

# On a display with no window manager yet: the test starts openbox once the window is up.
start_display late
DEMOBIVISTA_LATE_WM="openbox --sm-disable" run_tests --gtest_filter='X11LateFrameTest.*'

# Other screens under openbox, each scaled one of Qt's ways: the whole ratio and the outer frame
# expected there (x,y,w,h; at ratio 2 on 1920 x 1080, 264,60 on its 960 x 540).
screens=(
  "1024x768   -                       1 328,195,696,480"
  "1366x768   QT_SCALE_FACTOR=1.5     1 385,195,696,480"
  "1366x768   QT_FONT_DPI=144         1 385,195,696,480"
  "1280x720   QT_SCALE_FACTOR=2       1 385,195,696,480"
  "1920x1080  -                       1 385,195,696,480"
  "1920x1080  QT_SCALE_FACTOR=1.25    1 385,195,696,480"
  "1920x1080  QT_SCALE_FACTOR=1.5     2 264,60,696,480"
  "1920x1080  QT_SCREEN_SCALE_FACTORS=1.75 2 264,60,696,480"
  "1920x1080  QT_FONT_DPI=192         2 264,60,696,480"
)
for entry in "${screens[@]}"; do
  read -r size setting ratio frame <<<"$entry"
  echo "== $size ${setting/-/at its own scale}"
  start_display "$size-${setting//[^A-Z0-9]/}" "$size"
  openbox --sm-disable 2>>"$work/openbox.log" &
  pids+=($!)
  wait_for_window_manager
  env ${setting/#-/DEMOBIVISTA_UNSCALED=1} DEMOBIVISTA_TEST_RATIO="$ratio" DEMOBIVISTA_TEST_FRAME="$frame" \
    timeout --kill-after=10 180 "$tests" --gtest_filter='X11WindowTest.OuterFrame*:X11WindowTest.EveryBitmapPixel*'
done
