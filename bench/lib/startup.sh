# shellcheck shell=bash
# Start-up timing of bench/run.sh (sourced): how long a program takes from its start to its first
# window on the screen, on an X server of the benchmark's own (Xvfb), each start in fresh private
# folders (home, settings, runtime, temporary), so no earlier run is handed the start or leaves state.

# start_display: an Xvfb on a free display, as DISPLAY; stopped by stop_display.
start_display() {
  local fifo=$WORK/displayfd number
  rm -f "$fifo" && mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  read -r -t 10 number <"$fifo" || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=:$number
}

stop_display() {
  kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  return 0
}

# first_window_seconds TITLE PROGRAM [ARGUMENT...]: the seconds from the start of PROGRAM to the first
# visible window titled TITLE (a regular expression), polled every 2 ms; "failed" after 10 s. The
# program is ended afterwards.
first_window_seconds() {
  local title=$1 && shift
  local run=$WORK/startup-run
  rm -rf "$run" && mkdir -p "$run"/{home,config,runtime,tmp} && chmod 700 "$run/runtime"
  local start end pid found=""
  start=$(date +%s%N)
  HOME=$run/home XDG_CONFIG_HOME=$run/config XDG_RUNTIME_DIR=$run/runtime TMPDIR=$run/tmp \
    QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent "$@" >/dev/null 2>&1 &
  pid=$!
  while [ $(($(date +%s%N) - start)) -lt 10000000000 ]; do
    if xdotool search --onlyvisible --pid "$pid" --name "$title" >/dev/null 2>&1; then
      found=1
      break
    fi
    sleep 0.002
  done
  end=$(date +%s%N)
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -n "$found" ]; then
    awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }'
  else
    echo failed
  fi
}

# startup_row NAME TITLE PROGRAM [ARGUMENT...]: one table row with the median of RUNS starts (after one
# warm-up start).
startup_row() {
  local name=$1 && shift
  local times=() run
  first_window_seconds "$@" >/dev/null
  for ((run = 0; run < RUNS; run++)); do
    times+=("$(first_window_seconds "$@")")
  done
  ROWS+=("$name")
  SECONDS_OF[$name]=$(printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END {
    if (v[NR] == "failed" || NR == 0) print "failed"; else print v[int((NR + 1) / 2)] }')
  RSS_OF[$name]=-
}
