#!/usr/bin/env bash
# Drags an entry out of one archive window and drops it on another, with the real program on its own
# X server (Xvfb) driven by xdotool: two instances with private folders (so neither hands its files to
# the other), side by side. Checks that the entry was extracted for the drag and added to the second
# archive, that a drag dropped back on its own window adds nothing and leaves no copy, and that the
# copy of the drop goes when the program ends.
#
# Usage: scripts/drag-and-drop.sh
# OMBRIX_EXECUTABLE names the program to run; without it the script builds build/ first.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib/x-windows.sh
. "$ROOT/scripts/lib/x-windows.sh"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/ombrix-dnd-XXXXXX")
PIDS=()

cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "drag-and-drop: $*" >&2
  exit 1
}

if [ -n "${OMBRIX_EXECUTABLE:-}" ]; then
  APP=$OMBRIX_EXECUTABLE
else
  cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$ROOT/build" -j "$(nproc)" --target Ombrix >/dev/null
  APP=$ROOT/build/Ombrix/OmbrixApp/Ombrix
fi
# Under the sanitizers: the X keyboard library reads its map with strndup past a text that has no
# terminator, which strict string checks take for an overflow.
[ -z "${ASAN_OPTIONS:-}" ] || export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
for tool in Xvfb xdotool zip bsdtar; do
  command -v "$tool" >/dev/null || fail "missing $tool (run scripts/install-deps.sh)"
done

mkdir -p "$WORK/src"
printf 'dragged content\n' >"$WORK/src/dragme.txt"
printf 'other\n' >"$WORK/src/other.txt"
(cd "$WORK/src" && zip -q ../source.zip dragme.txt other.txt && zip -q ../target.zip other.txt)

fifo=$WORK/displayfd
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 2400x900x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
PIDS+=($!)
read -r -t 10 number <"$fifo" || fail "Xvfb did not start"
export DISPLAY=:$number QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER APP_SANDBOX_CONTAINER_ID

# start NAME ARCHIVE: an instance with folders of its own, showing ARCHIVE.
start() {
  local home=$WORK/$1
  mkdir -p "$home"/{home,config,runtime,tmp}
  chmod 700 "$home/runtime"
  HOME=$home/home XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/runtime TMPDIR=$home/tmp \
    "$APP" "$2" >>"$WORK/$1.log" 2>&1 &
  PIDS+=($!)
}

# window_of NAME: the id of the window titled exactly NAME; the sanitizer build can take a while.
window_of() {
  wait_window "^$1\$" 40 || fail "no window $1"
}

# drag FROM_X FROM_Y TO_X TO_Y: presses on the first point and releases on the second, in steps.
drag() {
  xdotool mousemove "$1" "$2" && sleep 0.3 && xdotool mousedown 1 && sleep 0.2
  local step
  for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $(($1 + ($3 - $1) * step / 10)) $(($2 + ($4 - $2) * step / 10))
    sleep 0.2
  done
  sleep 0.5
  xdotool mouseup 1
}

start source "$WORK/source.zip"
SOURCE_PID=${PIDS[-1]}
start target "$WORK/target.zip"
source_window=$(window_of source.zip)
target_window=$(window_of target.zip)
xdotool windowmove "$source_window" 0 0
xdotool windowmove "$target_window" 1200 0
sleep 0.5

# The first row of the source window (dragme.txt) onto the middle of the target window.
ROW1_Y=108
drag 100 "$ROW1_Y" 1600 300
for _ in $(seq 50); do
  bsdtar -tf "$WORK/target.zip" | grep -qx dragme.txt && break
  sleep 0.2
done
bsdtar -tf "$WORK/target.zip" | grep -qx dragme.txt || fail "the dragged entry was not added to target.zip"
[ "$(bsdtar -xOf "$WORK/target.zip" dragme.txt)" = "dragged content" ] || fail "the added entry has other contents"
find "$WORK/source/tmp" -path '*/drag-*/dragme.txt' | grep -q . || fail "no drag folder holds the extracted entry"

# The same row dropped on its own window: nothing is added.
before=$(stat -c %Y "$WORK/source.zip")
drag 100 "$ROW1_Y" 400 300
sleep 2
[ "$(stat -c %Y "$WORK/source.zip")" = "$before" ] || fail "a drop on its own window changed source.zip"
[ "$(bsdtar -tf "$WORK/source.zip" | wc -l)" = 2 ] || fail "a drop on its own window added to source.zip"

# The drag that ended without a drop took its copy away; the dropped one stays for its target until the
# program ends, and goes with it.
drag_folders() {
  find "$WORK/source/tmp" -mindepth 3 -maxdepth 3 -type d -name 'drag-*' | wc -l
}
[ "$(drag_folders)" = 1 ] || fail "a drag that ended without a drop left its copy"
kill -TERM "$SOURCE_PID"
wait "$SOURCE_PID" || fail "the source instance did not end cleanly"
[ "$(drag_folders)" = 0 ] || fail "a drag's copy outlived the program"
echo "drag-and-drop: passed"
