#!/usr/bin/env bash
# Renders every window, sheet, prompt and alert of Ombrix to a PNG, the way a person reaches them:
# the real program on its own X server (Xvfb), driven with keys, clicks, file arguments and the
# single-instance socket, on archives made here, with a private home folder (so the recents are known).
#
# Usage: scripts/screenshots.sh [OUTDIR] [SHOT...]
#   OUTDIR  where the PNGs go (default: build/screenshots)
#   SHOT    only these shots (default: every one in SHOTS below)
# OMBRIX_EXECUTABLE names the program to run, OMBRIX_SHEET_SHOTS the renderer of the filled-in sheets;
# without them the script builds build/ first.
# Fails when a shot is missing or blank (one colour).
#
# Adding a shot: write a function shot_NAME that starts the program, drives it and calls `capture
# NAME`, then add NAME to SHOTS. Each shot starts from a fresh instance over the same fixtures; the
# recents carry over from shot to shot in the order of SHOTS.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib/x-windows.sh
. "$ROOT/scripts/lib/x-windows.sh"
OUT=$(realpath -m "${1:-$ROOT/build/screenshots}")
[ $# -gt 0 ] && shift
SCREEN=1280x800x24

SHOTS=(
  home-empty
  file-menu
  about
  archive
  archive-read-only-file
  archive-selection
  archive-search
  archive-context-menu
  archive-password
  password-prompt
  password-prompt-wrong
  alert
  alert-not-a-file
  alert-invalid-name
  alert-warnings-long-paths
  toast-extracted-not-shown
  new-archive-sheet
  home-recents
  home-narrow
  recents-menu
  extract-sheet
  overlay
  sheet-new-archive
  sheet-new-archive-error
  sheet-convert
  sheet-convert-encrypted
  sheet-extract
  sheet-info
  sheet-test-result
  sheet-test-result-problems
  preview-image
  preview-text
  preview-other
  preview-open-failed
  archive-info-sheet
  archive-test-sheet
)
# Shots that another shot's function takes besides its own (checked like the others).
EXTRA_SHOTS=(toast password-prompt-after-wrong)

# ---------------------------------------------------------------------------------------------------
# Session: the X server, the private folders, the program.

WORK=""
XVFB_PID=""
APP_PID=""

cleanup() {
  stop_app
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  [ -n "$WORK" ] && rm -rf "$WORK"
  return 0
}
trap cleanup EXIT

fail() {
  echo "screenshots: $*" >&2
  exit 1
}

find_program() {
  if [ -n "${OMBRIX_EXECUTABLE:-}" ]; then
    APP=$OMBRIX_EXECUTABLE
  else
    cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$ROOT/build" -j "$(nproc)" --target Ombrix >/dev/null
    APP=$ROOT/build/Ombrix/OmbrixApp/Ombrix
  fi
  [ -x "$APP" ] || fail "no program at $APP"
  local tool
  for tool in Xvfb xdotool import convert bsdtar zip 7zz; do
    command -v "$tool" >/dev/null || fail "missing $tool (run scripts/install-deps.sh)"
  done
}

# A private home, settings, runtime and temporary folder, so that nothing of the user's is read or
# touched and the recents start empty.
make_folders() {
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/ombrix-shots-XXXXXX")
  mkdir -p "$WORK"/{home/Documents,home/Downloads,config,tmp,runtime,fixtures}
  chmod 700 "$WORK/runtime"
  export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config XDG_RUNTIME_DIR=$WORK/runtime TMPDIR=$WORK/tmp
  export XDG_DOCUMENTS_DIR=$HOME/Documents XDG_DOWNLOAD_DIR=$HOME/Downloads
  export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
  # Under the sanitizers: the X keyboard library reads its map with strndup past a text that has no
  # terminator, which strict string checks take for an overflow.
  [ -z "${ASAN_OPTIONS:-}" ] || export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
  unset APP_SANDBOX_CONTAINER_ID SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
}

start_display() {
  local fifo=$WORK/displayfd
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$SCREEN" -nolisten tcp -noreset -br 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  local number
  read -r -t 10 number <"$fifo" || fail "Xvfb did not start"
  export DISPLAY=:$number
}

# start_app [ARGUMENT...]: a fresh instance; waits for its window.
start_app() {
  "$APP" "$@" >>"$WORK/app.log" 2>&1 &
  APP_PID=$!
  wait_window '^Ombrix$|\.' >/dev/null || fail "no window appeared (see the log below)$(tail -20 "$WORK/app.log")"
}

# Hands files to the running instance, as the file manager does (the single-instance socket).
send_to_app() {
  "$APP" "$@" >>"$WORK/app.log" 2>&1 || fail "the hand-off to the running instance failed"
}

stop_app() {
  [ -n "$APP_PID" ] || return 0
  kill -TERM "$APP_PID" 2>/dev/null || true
  local waited=0
  while kill -0 "$APP_PID" 2>/dev/null && [ $waited -lt 50 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  kill -KILL "$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=""
}

main_window() {
  xdotool search --onlyvisible --pid "$APP_PID" --name '.' 2>/dev/null | head -1
}

# keys KEY...: presses the keys in the focused window of the program.
keys() {
  local window
  window=$(main_window)
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers "$@"
}

# click_in WINDOW X Y [BUTTON]: a click at X,Y inside WINDOW.
click_in() {
  xdotool mousemove --window "$1" "$2" "$3" && sleep 0.2 && xdotool click "${4:-1}"
}

window_width() {
  xdotool getwindowgeometry --shell "$1" | sed -n 's/^WIDTH=//p'
}

# capture NAME: the whole screen as OUT/NAME.png, once what was asked for has been drawn.
capture() {
  sleep 0.6
  import -window root "$OUT/$1.png"
  echo "  $1.png"
}

# ---------------------------------------------------------------------------------------------------
# Fixtures, made with peer tools.

make_fixtures() {
  local f=$WORK/fixtures
  mkdir -p "$f/src/Photos 2024" "$f/src/Notes"
  head -c 200000 /dev/urandom >"$f/src/Photos 2024/beach.jpg"
  head -c 50000 /dev/urandom >"$f/src/Photos 2024/sunset.png"
  printf 'Shopping list\n' >"$f/src/Notes/todo.txt"
  printf 'Plain notes\n' >"$f/src/readme.md"
  (cd "$f/src" && zip -qr "$HOME/Documents/Holiday Photos.zip" .)
  (cd "$f/src" && bsdtar -czf "$HOME/Downloads/project-backup.tar.gz" .)
  mkdir -p "$HOME/Documents/Work"
  (cd "$f/src" && 7zz a -bd -bso0 "$HOME/Documents/Work/reports.7z" .)
  # An encrypted ZIP without its central directory: only reading the entries, which needs the
  # password, can list it.
  printf 'classified' | 7zz a -bd -bso0 -tzip -psecret -sisecret.txt "$f/whole.zip"
  python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); open(sys.argv[2], "wb").write(d[:d.find(b"PK\x01\x02")])' \
    "$f/whole.zip" "$f/Locked.zip"
  # A name that looks like markup, which must show as it is.
  cp "$HOME/Documents/Holiday Photos.zip" "$HOME/Documents/<img src=x> & Tom.zip"
  cp "$f/Locked.zip" "$f/Locked Too.zip"
  # A pipe named like an archive: refused at once, never opened.
  mkfifo "$f/pipe.zip"
  # An archive its user may not write: it opens read-only.
  cp "$HOME/Documents/Holiday Photos.zip" "$f/Protected.zip"
  chmod 0444 "$f/Protected.zip"
  # A lone second part of a split set: opening it asks for the rest.
  head -c 4096 /dev/urandom >"$f/backup.zip.002"
  # Entries refused on extraction: paths of about 7 KB, longer than a path may be, and one that climbs
  # out of the folder; their warnings must fit on the screen.
  python3 - "$f/name_long.tar" <<'PYTHON'
import io, sys, tarfile
with tarfile.open(sys.argv[1], "w", format=tarfile.PAX_FORMAT) as archive:
    deep = "/".join([f"level{i}_" + "d" * 190 for i in range(36)])
    climbs = "/".join([".."] * 40)
    for n in range(6):
        info = tarfile.TarInfo(f"{deep}/{climbs}/outside{n}.txt")
        info.size = 3
        archive.addfile(info, io.BytesIO(b"hi\n"))
    for n in range(6):
        link = tarfile.TarInfo(f"{deep}/link{n}")
        link.type = tarfile.SYMTYPE
        link.linkname = "/etc/passwd"
        archive.addfile(link)
    for name in ["../dotdot.txt", "ok.txt"]:
        info = tarfile.TarInfo(name)
        info.size = 3
        archive.addfile(info, io.BytesIO(b"hi\n"))
PYTHON
  # Three small files, and a desktop helper that opens nothing: the reveal after Extract Here fails.
  mkdir -p "$WORK/three" "$WORK/no-desktop"
  printf 'one one one one one\n' >"$WORK/three/a.txt"
  printf 'two two two two two\n' >"$WORK/three/b.txt"
  printf 'three three three\n' >"$WORK/three/c.txt"
  (cd "$WORK/three" && zip -q "$f/three.zip" a.txt b.txt c.txt)
  printf '#!/bin/sh\necho "xdg-open: no method available for opening $1" >&2\nexit 3\n' >"$WORK/no-desktop/xdg-open"
  chmod +x "$WORK/no-desktop/xdg-open"
  # Large enough that extracting it takes a moment: the overlay shows.
  python3 - "$f/big.zip" <<'PYTHON'
import sys, zipfile
chunk = bytes(1 << 20)
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED, compresslevel=1) as archive:
    with archive.open("big.bin", "w", force_zip64=True) as entry:
        for _ in range(800):
            entry.write(chunk)
PYTHON
}

# ---------------------------------------------------------------------------------------------------
# The shots.

shot_home-empty() {
  start_app
  capture home-empty
  stop_app
}

shot_file-menu() {
  start_app
  keys alt+f
  capture file-menu
  stop_app
}

shot_about() {
  start_app
  keys alt+h Return
  wait_window '^About Ombrix$' >/dev/null || fail "no About window"
  capture about
  stop_app
}

shot_archive() {
  start_app "$HOME/Documents/Holiday Photos.zip"
  wait_window '^Holiday Photos.zip$' >/dev/null || fail "the archive did not open"
  capture archive
  stop_app
}

# A write-protected archive: the status bar says "Read-only file" and the edit commands are off.
shot_archive-read-only-file() {
  start_app "$WORK/fixtures/Protected.zip"
  wait_window '^Protected.zip$' >/dev/null || fail "the archive did not open"
  capture archive-read-only-file
  stop_app
}

# The archive window's first rows lie below the toolbar, the breadcrumb bar and the column headers.
ARCHIVE_ROW1_Y=108
ARCHIVE_ROW_HEIGHT=21

open_holiday_photos() {
  start_app "$HOME/Documents/Holiday Photos.zip"
  wait_window '^Holiday Photos.zip$' >/dev/null || fail "the archive did not open"
  sleep 0.3
}

# Into the folder "Photos 2024" (Return on the selected folder), both pictures selected.
shot_archive-selection() {
  open_holiday_photos
  local window
  window=$(main_window)
  click_in "$window" 120 $((ARCHIVE_ROW1_Y + ARCHIVE_ROW_HEIGHT))
  keys Return
  sleep 0.3
  click_in "$window" 120 "$ARCHIVE_ROW1_Y"
  xdotool keydown shift && click_in "$window" 120 $((ARCHIVE_ROW1_Y + ARCHIVE_ROW_HEIGHT)) && xdotool keyup shift
  capture archive-selection
  stop_app
}

# Ctrl+F and a search below the root: matches show their folder after their name.
shot_archive-search() {
  open_holiday_photos
  keys ctrl+f
  xdotool type --delay 50 "s"
  capture archive-search
  stop_app
}

# A right click on a file row.
shot_archive-context-menu() {
  open_holiday_photos
  click_in "$(main_window)" 120 $((ARCHIVE_ROW1_Y + 2 * ARCHIVE_ROW_HEIGHT)) 3
  capture archive-context-menu
  stop_app
}

# The password prompt cancelled (its Cancel button, right of the middle of the window): the window
# shows "Password Required" in place of the table.
shot_archive-password() {
  start_app "$WORK/fixtures/Locked.zip"
  sleep 1
  local window
  window=$(main_window)
  click_in "$window" $(($(window_width "$window") / 2 + 130)) 362
  capture archive-password
  stop_app
}

shot_password-prompt() {
  start_app "$WORK/fixtures/Locked.zip"
  sleep 1
  capture password-prompt
  stop_app
}

# answer_prompt TITLE TEXT: types TEXT into the prompt titled TITLE (a regular expression) and presses
# Return.
answer_prompt() {
  local prompt
  prompt=$(wait_window "$1") || fail "no prompt titled $1"
  xdotool windowfocus --sync "$prompt" 2>/dev/null || true
  xdotool type --delay 30 "$2"
  xdotool key Return
}

# A wrong password: the prompt asks again with its header in red. Then, cancelled, another encrypted
# archive handed over: its prompt's header is grey again.
shot_password-prompt-wrong() {
  start_app "$WORK/fixtures/Locked.zip"
  answer_prompt '^Password Required$' wrong
  wait_window '^Incorrect Password$' >/dev/null || fail "a wrong password was not asked again"
  capture password-prompt-wrong
  xdotool key Escape
  sleep 0.5
  send_to_app "$WORK/fixtures/Locked Too.zip"
  wait_window '^Password Required$' >/dev/null || fail "no prompt for the second archive"
  capture password-prompt-after-wrong
  stop_app
}

shot_alert() {
  start_app "$WORK/fixtures/backup.zip.002"
  sleep 0.5
  capture alert
  stop_app
}

shot_alert-not-a-file() {
  start_app "$WORK/fixtures/pipe.zip"
  wait_window '^Ombrix$' >/dev/null || fail "no window"
  sleep 0.5
  capture alert-not-a-file
  stop_app
}

# Rename… from a row's menu (its last item but one), answered with a name holding "/".
# Extract Here on an archive whose entries are refused: the warnings alert, long paths shortened in
# the middle, the list scrolling inside the alert, the OK button on the screen.
shot_alert-warnings-long-paths() {
  start_app
  send_to_app --service extractHere "$WORK/fixtures/name_long.tar"
  sleep 1.5
  capture alert-warnings-long-paths
  stop_app
}

# Extract Here on a desktop that can show nothing: one toast says what was extracted and that it
# could not be shown.
shot_toast-extracted-not-shown() {
  PATH="$WORK/no-desktop:$PATH" start_app
  send_to_app --service extractHere "$WORK/fixtures/three.zip"
  sleep 1
  capture toast-extracted-not-shown
  stop_app
}

shot_alert-invalid-name() {
  open_holiday_photos
  click_in "$(main_window)" 120 $((ARCHIVE_ROW1_Y + 2 * ARCHIVE_ROW_HEIGHT)) 3
  sleep 0.3
  xdotool key Up Up Return
  sleep 0.5
  xdotool type --delay 30 'a/b'
  xdotool key Return
  capture alert-invalid-name
  stop_app
}

shot_new-archive-sheet() {
  start_app "$WORK/fixtures/src/readme.md" "$WORK/fixtures/src/Notes"
  sleep 0.5
  capture new-archive-sheet
  stop_app
}

# Three archives opened one after another (the first from the command line, the others handed to the
# running instance), then closed with Ctrl+W: the home window lists them, newest first.
shot_home-recents() {
  start_app "$HOME/Documents/<img src=x> & Tom.zip"
  send_to_app "$HOME/Downloads/project-backup.tar.gz"
  wait_window '^project-backup.tar.gz$' >/dev/null || fail "the second archive did not open"
  send_to_app "$HOME/Documents/Work/reports.7z"
  wait_window '^reports.7z$' >/dev/null || fail "the third archive did not open"
  keys ctrl+w ctrl+w ctrl+w
  wait_window '^Ombrix$' >/dev/null || fail "Ctrl+W did not bring the home window back"
  capture home-recents
  stop_app
}

# The home window at its smallest size: the lines of the drop zone wrap inside its frame.
shot_home-narrow() {
  start_app
  xdotool windowsize --sync "$(main_window)" 760 460 || fail "the window could not be resized"
  capture home-narrow
  stop_app
}

# A right click on the first recent archive (the recents pane is the window's right 290 pixels).
open_first_recent_menu() {
  local window
  window=$(main_window)
  click_in "$window" $(($(window_width "$window") - 150)) 70 3
  sleep 0.3
}

shot_recents-menu() {
  start_app
  open_first_recent_menu
  capture recents-menu
  stop_app
}

# "Extract…" in a recent archive's menu.
shot_extract-sheet() {
  start_app
  open_first_recent_menu
  xdotool key Down Down Return
  capture extract-sheet
  stop_app
}

# Extract Here from the file manager's menu on a large archive: the overlay while it runs, then the
# toast when it is done.
shot_overlay() {
  start_app
  send_to_app --service extractHere "$WORK/fixtures/big.zip"
  sleep 0.3
  import -window root "$OUT/overlay.png" && echo "  overlay.png"
  sleep 3
  capture toast
  stop_app
}

# The archive window's Info sheet (Ctrl+I). While it shows, Close Archive (Ctrl+W) must not reach the
# archive under it.
shot_archive-info-sheet() {
  start_app "$HOME/Documents/Holiday Photos.zip"
  wait_window '^Holiday Photos.zip$' >/dev/null || fail "the archive did not open"
  sleep 0.5
  keys ctrl+i
  wait_window '^Info$' >/dev/null || fail "no Info sheet"
  capture archive-info-sheet
  xdotool key --clearmodifiers ctrl+w
  sleep 0.5
  wait_window '^Holiday Photos.zip$' >/dev/null || fail "Ctrl+W closed the archive under the Info sheet"
  stop_app
}

# The integrity test (Ctrl+T) and its result sheet.
shot_archive-test-sheet() {
  start_app "$HOME/Documents/Holiday Photos.zip"
  wait_window '^Holiday Photos.zip$' >/dev/null || fail "the archive did not open"
  sleep 0.5
  keys ctrl+t
  wait_window '^Test Result$' >/dev/null || fail "no test result sheet"
  capture archive-test-sheet
  stop_app
}

# The sheets filled in as a user leaves them before confirming, and the preview window, over real
# archives: rendered offscreen by a helper of the tests (tests/ui/shots/SheetShots.cpp).
render_sheet() {
  local renderer=${OMBRIX_SHEET_SHOTS:-}
  if [ -z "$renderer" ]; then
    cmake --build "$ROOT/build" -j "$(nproc)" --target ui_sheet_shots >/dev/null
    renderer=$ROOT/build/tests/ui/ui_sheet_shots
  fi
  [ -x "$renderer" ] || fail "no sheet renderer at $renderer"
  QT_QPA_PLATFORM=offscreen "$renderer" "$OUT" "$1" 2>>"$WORK/app.log" || fail "the sheet renderer failed"
}

for sheet in sheet-new-archive sheet-new-archive-error sheet-convert sheet-convert-encrypted sheet-extract sheet-info \
  sheet-test-result sheet-test-result-problems preview-image preview-text preview-other preview-open-failed; do
  eval "shot_$sheet() { render_sheet $sheet; }"
done

# ---------------------------------------------------------------------------------------------------

# A shot counts when its PNG exists and shows more than a handful of colours.
check_shot() {
  local png=$OUT/$1.png colours
  [ -s "$png" ] || fail "$1.png is missing"
  colours=$(convert "$png" -format '%k' info:)
  [ "$colours" -gt 8 ] || fail "$1.png is blank ($colours colours)"
}

main() {
  local selected=("$@")
  [ ${#selected[@]} -gt 0 ] || selected=("${SHOTS[@]}")
  find_program
  make_folders
  mkdir -p "$OUT"
  make_fixtures
  start_display
  echo "screenshots in $OUT"
  local name
  for name in "${selected[@]}"; do
    declare -F "shot_$name" >/dev/null || fail "no shot named $name"
    rm -f "$OUT/$name.png"
    "shot_$name"
    check_shot "$name"
  done
  [ $# -gt 0 ] && return 0
  for name in "${EXTRA_SHOTS[@]}"; do
    check_shot "$name"
  done
}

main "$@"
