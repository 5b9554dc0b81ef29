# Shared by the scripts that drive a real program on an X display through xdotool.
# Source it after `set -euo pipefail`, then call `x11_prepare "$0" "$@"` first.

here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")

# Re-runs the calling script in a network of its own (a new network namespace with its own
# loopback, as root or in a user namespace), so the fixed ports it uses are its own; where
# none can be made it runs in the machine's network and OWN_NETWORK stays empty.
net_prepare() {
  if [ -n "${OWN_NETWORK:-}" ]; then
    ip link set lo up
    return
  fi
  local as=()
  [ "$(id -u)" -eq 0 ] || as=(--map-root-user)
  if command -v unshare > /dev/null && command -v ip > /dev/null && unshare --net "${as[@]}" true 2> /dev/null; then
    OWN_NETWORK=1 exec unshare --net "${as[@]}" "$@"
  fi
}

# Re-runs the calling script on a private Xvfb when no display is given; checks xdotool
# and keeps LeakSanitizer quiet about what system libraries hold at exit.
x11_prepare() {
  if [ -z "${DISPLAY:-}" ]; then
    exec "$here/on_xvfb.sh" "$@"
  fi
  export LSAN_OPTIONS="suppressions=$here/../support/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  command -v xdotool > /dev/null || { echo "xdotool is missing (scripts/setup installs it)"; exit 1; }
}

# wait_window any|visible TENTHS TITLE [EXCEPT]: prints the id of the first window titled
# exactly TITLE (only mapped ones with "visible") other than the window EXCEPT, waiting up
# to TENTHS tenths of a second for one; fails when none came.
wait_window() {
  local which=() w
  [ "$1" = visible ] && which=(--onlyvisible)
  for _ in $(seq 1 "$2"); do
    w=$(xdotool search "${which[@]}" --name "^$3\$" 2> /dev/null | grep -vx "${4:-none}" | head -1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

# wait_ended PID TENTHS: waits up to TENTHS tenths of a second for the process to end and
# puts its exit status in $status; fails when it still runs.
wait_ended() {
  for _ in $(seq 1 "$2"); do
    if ! kill -0 "$1" 2> /dev/null; then
      status=0
      wait "$1" || status=$?
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# wait_gone TENTHS TITLE: waits up to TENTHS tenths of a second until no window is titled
# exactly TITLE; fails when one still is.
wait_gone() {
  for _ in $(seq 1 "$1"); do
    xdotool search --name "^$2\$" > /dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
