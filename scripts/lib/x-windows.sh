# Shared by the scripts that drive the real program on an X server of their own.

# wait_window PATTERN [SECONDS]: prints the id of the newest visible window whose title matches
# PATTERN (a regular expression), waiting up to SECONDS (10 by default); fails when none shows.
wait_window() {
  local id tries=0 limit=$((${2:-10} * 10))
  while [ $tries -lt $limit ]; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)
    [ -n "$id" ] && echo "$id" && return 0
    sleep 0.1
    tries=$((tries + 1))
  done
  return 1
}
