#!/usr/bin/env bash
# Measures the Ombrix engine against peer tools (bsdtar, 7zz, zip, unzip) side by side and prints one
# table per operation: median wall time, peak memory, throughput, the engine/peer ratios, and a
# PASS/MISS line per performance target.
#
# Usage: bench/run.sh [--quick] [--runs N] [--baseline REV] [OPERATION...]
#   OPERATION       list model extract test create delete preview window startup (default: all of them, in that order)
#   --quick         small corpora for a smoke test (20,000-entry ZIP, 10,000 small files, 64 MiB mixed)
#   --runs N        timed runs per command after one warm-up run (default 3)
#   --baseline REV  also measures the listing, the delete and the archive window as git revision REV built them, in the
#                   same tables (rows marked "@REV"), to show a change before and after in one run
#
# Builds Release into build-bench, generates its corpora once (fixed seed, no downloads) into
# bench/out/ (git-ignored; the full set needs about 5 GB) and writes outputs to a tmpfs
# (/dev/shm/ombrix-bench). Extraction and creation therefore measure the tools, not the disk. The
# machine should be otherwise idle: the ratios hold up under load better than the absolute times.
set -euo pipefail

BENCH_DIR=$(cd "$(dirname "$0")" && pwd)
ROOT=$(dirname "$BENCH_DIR")
BUILD="$ROOT/build-bench"
WORK=/dev/shm/ombrix-bench
RUNS=3
QUICK=0
BASELINE=
OPERATIONS=()

source "$BENCH_DIR/lib/measure.sh"
source "$BENCH_DIR/lib/corpus.sh"
source "$BENCH_DIR/lib/startup.sh"

parse_arguments() {
  while [ $# -gt 0 ]; do
    case $1 in
    --quick) QUICK=1 ;;
    --runs) RUNS=$2 && shift ;;
    --baseline) BASELINE=$2 && shift ;;
    list | model | extract | test | create | delete | preview | window | startup) OPERATIONS+=("$1") ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2 && exit 2 ;;
    esac
    shift
  done
  [ ${#OPERATIONS[@]} -gt 0 ] || OPERATIONS=(list model extract test create delete preview window startup)
  if [ "$QUICK" = 1 ]; then
    ZIP_ENTRIES=20000 FLAT_ENTRIES=20000 SMALL_FILES=10000 MIXED_MIB=64 CREATE_MIB=16 CORPUS="$BENCH_DIR/out/quick"
  else
    ZIP_ENTRIES=500000 FLAT_ENTRIES=100000 SMALL_FILES=100000 MIXED_MIB=1024 CREATE_MIB=128 CORPUS="$BENCH_DIR/out/full"
  fi
}

check_tools() {
  local tool missing=()
  for tool in hyperfine /usr/bin/time bsdtar 7zz zip unzip gzip xz cmake ninja; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "missing: ${missing[*]} (run scripts/install-deps.sh)" >&2
    exit 1
  fi
}

wants() { [[ " ${OPERATIONS[*]} " == *" $1 "* ]]; }

build() {
  local targets=(ombrix-bench ombrix-bench-corpus)
  wants preview && targets+=(QuickLookHost)
  wants model && targets+=(ombrix-bench-model)
  wants window && targets+=(ombrix-bench-window)
  wants startup && targets+=(Ombrix QuickLookHost OmbrixQuickLook)
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMBRIX_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j "$(nproc)" --target "${targets[@]}" >/dev/null
  ENGINE="$BUILD/bench/ombrix-bench"
  GENERATOR="$BUILD/bench/ombrix-bench-corpus"
  WINDOW="$BUILD/bench/ombrix-bench-window"
  [ -n "$BASELINE" ] && build_baseline
  return 0
}

# The engine and window tools of revision BASELINE, from its own copy of the sources.
build_baseline() {
  local base="$ROOT/build-bench-base"
  echo "building $BASELINE into $base" >&2
  rm -rf "$base/src" && mkdir -p "$base/src"
  git -C "$ROOT" archive "$BASELINE" | tar -x -C "$base/src"
  cmake -S "$base/src" -B "$base/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMBRIX_TESTS=OFF >/dev/null
  cmake --build "$base/build" -j "$(nproc)" --target ombrix-bench ombrix-bench-window >/dev/null
  BASE_ENGINE="$base/build/bench/ombrix-bench"
  BASE_WINDOW="$base/build/bench/ombrix-bench-window"
}

# compare ROW PEER...: the row's wall time and peak memory over each peer's, on one line.
compare() {
  local row=$1 peer
  shift
  for peer in "$@"; do
    printf '   %s / %s: time %s, peak memory %s\n' "$row" "$peer" \
      "$(ratio "${SECONDS_OF[$row]}" "${SECONDS_OF[$peer]}")" "$(ratio "${RSS_OF[$row]}" "${RSS_OF[$peer]}")"
  done
}

# A fresh, empty folder on the tmpfs for one command's output.
fresh() { echo "rm -rf '$1' && mkdir -p '$1'"; }

bench_list() {
  local archive entries
  for archive in entries.zip entries.tar.gz small.7z; do
    case $archive in
    entries.zip) entries=$ZIP_ENTRIES ;;
    *) entries=$SMALL_FILES ;;
    esac
    local file="$CORPUS/$archive" peers=("bsdtar -tf") row rows=("ombrix list" "ombrix list+tree")
    start_table
    measure "ombrix list" "'$ENGINE' list --no-tree '$file'"
    measure "ombrix list+tree" "'$ENGINE' list '$file'"
    if [ -n "$BASELINE" ]; then
      rows+=("ombrix list @$BASELINE" "ombrix list+tree @$BASELINE")
      measure "ombrix list @$BASELINE" "'$BASE_ENGINE' list --no-tree '$file'"
      measure "ombrix list+tree @$BASELINE" "'$BASE_ENGINE' list '$file'"
    fi
    measure "bsdtar -tf" "bsdtar -tf '$file'"
    [[ $archive == *.tar.gz ]] || measure "7zz l" "7zz l '$file'"
    [[ $archive == *.zip ]] && measure "unzip -Z1" "unzip -Z1 '$file'" && peers+=("unzip -Z1")
    print_table "list $archive ($entries entries)" "ombrix list"
    [ -n "$BASELINE" ] && for row in "${rows[@]}"; do compare "$row" "${peers[@]}"; done
    target_time "ombrix list" "bsdtar -tf" 1.15
    target_time "ombrix list+tree" "bsdtar -tf" 1.30
    target_bytes_per_entry "ombrix list+tree" "$entries" 400
  done
}

# Opening the big ZIP through the application model: the tree is built off the main thread, so the
# load costs little over the engine alone and the event loop keeps turning.
bench_model() {
  echo
  echo "== open entries.zip in the model ($ZIP_ENTRIES entries, median of $RUNS runs)"
  "$BUILD/bench/ombrix-bench-model" "$CORPUS/entries.zip" "$RUNS"
}

# The archives that extraction and testing read, with the uncompressed bytes they hold.
data_archives() {
  local format
  for format in zip tar.gz tar.xz 7z; do
    echo "mixed.$format $(cat "$CORPUS/mixed.bytes")"
  done
  echo "entries.tar.gz $(cat "$CORPUS/small.bytes")"
}

bench_extract() {
  local archive bytes dest="$WORK/extract"
  while read -r archive bytes; do
    local file="$CORPUS/$archive"
    start_table
    measure "ombrix extract" "'$ENGINE' extract '$file' '$dest'" "$(fresh "$dest")"
    measure "bsdtar -xf" "bsdtar -xf '$file' -C '$dest'" "$(fresh "$dest")"
    [[ $archive == *.tar.* ]] || measure "7zz x" "7zz x -bd -y -o'$dest' '$file'" "$(fresh "$dest")"
    [[ $archive == *.zip ]] && measure "unzip" "unzip -q '$file' -d '$dest'" "$(fresh "$dest")"
    rm -rf "$dest"
    print_table "extract $archive to tmpfs ($bytes bytes)" "ombrix extract" "$bytes"
    target_speed "ombrix extract" "bsdtar -xf" 0.9
    target_memory "ombrix extract" "bsdtar -xf" 1.5
  done < <(data_archives)
}

bench_test() {
  local archive bytes
  while read -r archive bytes; do
    local file="$CORPUS/$archive"
    start_table
    measure "ombrix test" "'$ENGINE' test '$file'"
    measure "bsdtar -xOf >/dev/null" "bsdtar -xOf '$file' >/dev/null"
    [[ $archive == *.tar.* ]] || measure "7zz t" "7zz t -bd '$file'"
    [[ $archive == *.zip ]] && measure "unzip -t" "unzip -tq '$file'"
    print_table "test $archive ($bytes bytes)" "ombrix test" "$bytes"
    target_speed "ombrix test" "bsdtar -xOf >/dev/null" 0.9
  done < <(data_archives)
}

# The engine's default level ("normal") and the matching bsdtar options of each format.
declare -A ENGINE_FORMAT=([zip]=zip [7z]=sevenZip [tar.xz]=tarXz)
declare -A BSDTAR_OPTIONS=(
  [zip]="--format zip --options zip:compression=deflate,zip:compression-level=5"
  [7z]="--format 7zip --options 7zip:compression=lzma2,7zip:compression-level=5"
  [tar.xz]="--format paxr -J --options xz:compression-level=5"
)

bench_create() {
  local source format
  for source in small create; do
    local bytes
    bytes=$(cat "$CORPUS/$source.bytes")
    for format in zip 7z tar.xz; do
      local out="$WORK/created.$format" clean="rm -f '$WORK/created.$format'"
      start_table
      measure "ombrix create" "'$ENGINE' create ${ENGINE_FORMAT[$format]} 5 '$out' '$CORPUS/$source'" "$clean"
      measure "bsdtar -c" "cd '$CORPUS' && bsdtar ${BSDTAR_OPTIONS[$format]} -cf '$out' '$source'" "$clean"
      case $format in
      zip) measure "zip -r -5" "cd '$CORPUS' && zip -qr -5 '$out' '$source'" "$clean" ;;
      7z)
        measure "7zz a -mx5 -mmt1" "cd '$CORPUS' && 7zz a -bd -mx5 -mmt1 '$out' '$source'" "$clean"
        measure "7zz a -mx5 (threads)" "cd '$CORPUS' && 7zz a -bd -mx5 '$out' '$source'" "$clean"
        ;;
      esac
      rm -f "$out"
      print_table "create $format level 5 from $source/ ($bytes bytes)" "ombrix create" "$bytes"
      target_speed "ombrix create" "bsdtar -c" 0.9
    done
  done
}

# One entry deleted from a ZIP of a few large entries and from one of 500,000 small ones: the time of
# the copy, and the cost of each entry kept.
bench_delete() {
  local name original work="$WORK/delete.zip" entry copy
  for name in mixed.zip entries.zip; do
    original="$CORPUS/$name"
    # head ends the listing early; the pipe's SIGPIPE must not end the whole run.
    entry=$(unzip -Z1 "$original" | grep -v '/$' | head -1 || true)
    copy="cp '$original' '$work'"
    start_table
    measure "ombrix delete (rewrite)" "'$ENGINE' delete '$work' '$entry'" "$copy"
    [ -n "$BASELINE" ] && measure "ombrix delete (rewrite) @$BASELINE" "'$BASE_ENGINE' delete '$work' '$entry'" "$copy"
    # A save of ours is flushed to disk before it takes the archive's name; the peers' saves are flushed too.
    measure "zip -d" "zip -q -d '$work' '$entry' && sync '$work'" "$copy"
    measure "7zz d" "7zz d -bd '$work' '$entry' && sync '$work'" "$copy"
    rm -f "$work"
    print_table "delete $entry from $name ($(stat -c %s "$original") bytes)" "ombrix delete (rewrite)"
  done
}

# The preview runs whenever a file manager selects a file, so its cost must not grow with the archive:
# the 500,000-entry ZIP side by side with a 100-entry one (each a whole QuickLookHost run, from start
# to the PNG on disk).
bench_preview() {
  local big="$CORPUS/entries.zip" small="$CORPUS/entries-100.zip" host="$BUILD/QuickLookHost/QuickLookHost"
  start_table
  measure "preview entries-100.zip" "'$host' --png '$WORK/preview.png' '$small'"
  measure "preview entries.zip" "'$host' --png '$WORK/preview.png' '$big'"
  measure "bsdtar -tf entries.zip" "bsdtar -tf '$big'"
  rm -f "$WORK/preview.png"
  print_table "preview entries.zip ($ZIP_ENTRIES entries) against entries-100.zip" "preview entries.zip"
  target_time "preview entries.zip" "preview entries-100.zip" 1.5
  target_peak_mib "preview entries.zip" 40
}

# The archive window on entries.zip (time to a browsable table against the engine's own list and tree
# and against bsdtar -tf and unzip -Z1, the GUI thread's longest stall, peak memory per entry), then on
# flat.zip, whose one folder holds FLAT_ENTRIES files: opening it, sorting it by each column and one
# keystroke of a search. Each figure is the median of RUNS runs of the window.
bench_window() {
  local zip="$CORPUS/entries.zip" figures="$WORK/window.txt" base="$WORK/window-base.txt" flat="$WORK/window-flat.txt"
  start_table
  measure "ombrix list+tree" "'$ENGINE' list '$zip'"
  [ -n "$BASELINE" ] && measure "ombrix list+tree @$BASELINE" "'$BASE_ENGINE' list '$zip'"
  measure "bsdtar -tf" "bsdtar -tf '$zip'"
  measure "unzip -Z1" "unzip -Z1 '$zip'"
  print_table "list entries.zip ($ZIP_ENTRIES entries) beside the archive window" "ombrix list+tree"
  window_figures "$WINDOW" "$zip" >"$figures"
  [ -n "$BASELINE" ] && window_figures "$BASE_WINDOW" "$zip" >"$base"
  window_figures "$WINDOW" "$CORPUS/flat.zip" flat >"$flat"
  echo
  echo "== archive window on entries.zip ($ZIP_ENTRIES entries), then on flat.zip ($FLAT_ENTRIES files in one folder)"
  echo "   engine list+tree (ombrix-bench list) ${SECONDS_OF[ombrix list+tree]}"
  sed 's/^/   /' "$figures" "$flat"
  window_ratios "" "$figures"
  if [ -n "$BASELINE" ]; then
    echo "   at $BASELINE:"
    sed 's/^/   /' "$base"
    window_ratios " @$BASELINE" "$base"
  fi
  verdict "$(ratio "$(figure "$figures" window_table_s)" "${SECONDS_OF[ombrix list+tree]}")" 1.2 below \
    "time to a browsable table / engine list+tree"
  verdict "$(figure "$figures" peak_bytes_per_entry)" 300 below "peak bytes per entry of the window"
  local key
  for key in $(awk '$1 ~ /_max_stall_ms$/ { print $1 }' "$figures" "$flat" | sort -u); do
    verdict "$(awk -v key="$key" '$1 == key && $2 > m { m = $2 } END { print m + 0 }' "$figures" "$flat")" 50 below \
      "GUI stall ms, $key"
  done
  for key in $(awk '$1 ~ /^(sort_.*|search)_s$/ { print $1 }' "$flat"); do
    verdict "$(figure "$flat" "$key")" 0.3 below "seconds to the result, $key"
  done
}

# window_figures WINDOW ARCHIVE [FOLDER]: RUNS runs of the window tool; each figure's median, one
# "key value" line each, in the tool's order.
window_figures() {
  local run lines key
  lines=$(for ((run = 0; run < RUNS; run++)); do "$@" 2>/dev/null; done)
  for key in $(awk '!seen[$1]++ { print $1 }' <<<"$lines"); do
    echo "$key $(awk -v key="$key" '$1 == key { print $2 }' <<<"$lines" | median)"
  done
}

# figure FIGURES KEY: the value of KEY in a file of "key value" lines.
figure() { awk -v key="$2" '$1 == key { print $2 }' "$1"; }

# window_ratios SUFFIX FIGURES: the window's time to a browsable table over the peers' listing times.
window_ratios() {
  local seconds peer
  seconds=$(figure "$2" window_table_s)
  for peer in "bsdtar -tf" "unzip -Z1"; do
    printf '   window%s time to a browsable table / %s: %s\n' "$1" "$peer" "$(ratio "$seconds" "${SECONDS_OF[$peer]}")"
  done
}

# The application's start to a usable home window (its window titled "Ombrix" on the screen), beside the
# preview host's start to its window on a small archive.
bench_startup() {
  local archive="$WORK/tiny.zip" tool
  for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (run scripts/install-deps.sh)" >&2 && return 1; }
  done
  printf 'a few bytes\n' >"$WORK/tiny.txt" && (cd "$WORK" && bsdtar --format zip -cf tiny.zip tiny.txt)
  start_display
  trap stop_display EXIT
  start_table
  startup_row "Ombrix first window" '^Ombrix$' "$BUILD/Ombrix/OmbrixApp/Ombrix"
  startup_row "QuickLookHost first window" "^$(basename "$archive")\$" "$BUILD/QuickLookHost/QuickLookHost" "$archive"
  stop_display
  trap - EXIT
  print_table "startup to the first window on Xvfb" "Ombrix first window"
  verdict "${SECONDS_OF[Ombrix first window]}" 0.5 below "Ombrix first window (s)"
}

main() {
  parse_arguments "$@"
  check_tools
  echo "building Release into $BUILD" >&2
  build
  if [ "${OPERATIONS[*]}" != startup ]; then # the start-up needs no corpus
    echo "corpus in $CORPUS" >&2
    make_corpus
  fi
  mkdir -p "$WORK"
  echo "runs: $RUNS per command (median), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  local operation
  for operation in "${OPERATIONS[@]}"; do
    "bench_$operation"
  done
  rm -rf "$WORK"
}

main "$@"
