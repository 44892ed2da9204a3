# shellcheck shell=bash
# Timing and reporting helpers of bench/run.sh (sourced; expects RUNS and WORK to be set).
#
# A table collects rows with `measure`; `print_table` prints them and the `target_*` functions print
# one line per goal of the engine, each ending in PASS or MISS.

declare -a ROWS=()
declare -A SECONDS_OF=() RSS_OF=()

# start_table: forgets the rows of the previous table.
start_table() {
  ROWS=()
  SECONDS_OF=()
  RSS_OF=()
}

# measure NAME COMMAND [PREPARE]: the median wall time of RUNS runs (after one warm-up run) with
# hyperfine, then the peak resident memory of one more run with GNU time. PREPARE runs before every
# run, untimed. A failing command is reported and leaves its row marked "failed".
measure() {
  local name=$1 command=$2 prepare=${3:-}
  local csv="$WORK/hyperfine.csv" prepare_args=()
  [ -n "$prepare" ] && prepare_args=(--prepare "$prepare")
  ROWS+=("$name")
  SECONDS_OF[$name]=failed
  RSS_OF[$name]=failed
  if ! hyperfine --style none --runs "$RUNS" --warmup 1 "${prepare_args[@]}" --export-csv "$csv" \
    --command-name "$name" "$command" >/dev/null 2>"$WORK/hyperfine.err"; then
    echo "  ! $name failed: $(tail -3 "$WORK/hyperfine.err" | tr '\n' ' ')" >&2
    return 0
  fi
  # Columns: command,mean,stddev,median,user,system,min,max
  SECONDS_OF[$name]=$(tail -1 "$csv" | cut -d, -f4)
  [ -n "$prepare" ] && bash -c "$prepare"
  /usr/bin/time -f %M -o "$WORK/rss" bash -c "$command" >/dev/null 2>&1 || true
  RSS_OF[$name]=$(tail -1 "$WORK/rss")
}

# print_table TITLE ENGINE_ROW [BYTES]: one line per row with the median wall time, the peak memory
# and the ratios of the engine's row to this row (left out for the engine's own rows, whose names
# begin with "ombrix" or equal ENGINE_ROW). With BYTES (the data each command handles), a
# throughput column is added.
print_table() {
  local title=$1 engine=$2 bytes=${3:-}
  echo
  echo "== $title"
  printf '%-34s %10s %12s %10s %14s %14s\n' command "median s" "peak MiB" "MB/s" "engine/this t" "engine/this mem"
  local name is_engine
  for name in "${ROWS[@]}"; do
    is_engine=0
    [[ $name == "$engine" || $name == ombrix* ]] && is_engine=1
    awk -v name="$name" -v t="${SECONDS_OF[$name]}" -v m="${RSS_OF[$name]}" -v bytes="$bytes" \
      -v et="${SECONDS_OF[$engine]}" -v em="${RSS_OF[$engine]}" -v is_engine="$is_engine" '
      function number(x) { return x ~ /^[0-9.]+$/ }
      BEGIN {
        time = number(t) ? sprintf("%.3f", t) : "failed"
        mem = number(m) ? sprintf("%.1f", m / 1024) : "-"
        speed = (bytes != "" && number(t) && t > 0) ? sprintf("%.1f", bytes / t / 1e6) : "-"
        tr = (is_engine != 1 && number(t) && number(et) && t > 0) ? sprintf("%.2fx", et / t) : "-"
        mr = (is_engine != 1 && number(m) && number(em) && m > 0) ? sprintf("%.2fx", em / m) : "-"
        printf "%-34s %10s %12s %10s %14s %14s\n", name, time, mem, speed, tr, mr
      }'
  done
}

# verdict VALUE LIMIT below|above LABEL: prints LABEL with VALUE and whether it meets the limit.
verdict() {
  local value=$1 limit=$2 side=$3 label=$4
  awk -v v="$value" -v l="$limit" -v side="$side" -v label="$label" 'BEGIN {
    if (v !~ /^[0-9.]+$/) { printf "   target %s: not measured\n", label; exit }
    ok = side == "below" ? v <= l : v >= l
    printf "   target %s: %.2f (%s %s) %s\n", label, v, side == "below" ? "<=" : ">=", l, ok ? "PASS" : "MISS"
  }'
}

# median: the median of the numbers on standard input, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a ~ /^[0-9.]+$/ && b ~ /^[0-9.]+$/ && b > 0) printf "%.4f", a / b; else print "-" }'
}

# target_time ENGINE PEER MAX: the engine's wall time over the peer's is at most MAX.
target_time() {
  verdict "$(ratio "${SECONDS_OF[$1]}" "${SECONDS_OF[$2]}")" "$3" below "time $1 / $2"
}

# target_speed ENGINE PEER MIN: the engine's throughput over the peer's (the peer's time over the
# engine's, for the same data) is at least MIN.
target_speed() {
  verdict "$(ratio "${SECONDS_OF[$2]}" "${SECONDS_OF[$1]}")" "$3" above "throughput $1 / $2"
}

# target_memory ENGINE PEER MAX: the engine's peak memory over the peer's is at most MAX.
target_memory() {
  verdict "$(ratio "${RSS_OF[$1]}" "${RSS_OF[$2]}")" "$3" below "peak memory $1 / $2"
}

# target_peak_mib ROW MAX: the row's peak memory, in MiB, is at most MAX.
target_peak_mib() {
  local rss=${RSS_OF[$1]}
  [[ $rss =~ ^[0-9]+$ ]] && rss=$(awk -v k="$rss" 'BEGIN { printf "%.2f", k / 1024 }')
  verdict "$rss" "$2" below "peak MiB of $1"
}

# target_bytes_per_entry ROW ENTRIES MAX: the row's peak memory per entry, in bytes, is below MAX.
target_bytes_per_entry() {
  local rss=${RSS_OF[$1]}
  [[ $rss =~ ^[0-9]+$ ]] && rss=$((rss * 1024))
  verdict "$(ratio "$rss" "$2")" "$3" below "peak bytes per entry of $1"
}
