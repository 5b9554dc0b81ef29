#!/usr/bin/env bash
# Runs a command on a private Xvfb display. Xvfb picks the first free display itself
# (-displayfd), so tests started side by side never share, or lose, a display the way
# two "xvfb-run -a" can when both see the same number free at once. -noreset: a server
# that resets when its last client leaves (between two xdotool calls, or between two runs
# of the program under test) refuses the client that connects during the reset.
# Usage: on_xvfb.sh COMMAND [ARG...]
set -euo pipefail
command -v Xvfb > /dev/null || { echo "Xvfb is missing (scripts/setup installs it)"; exit 1; }
fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x800x24 3> "$fifo_dir/display" 2> "$fifo_dir/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2> /dev/null || true; wait "$xvfb" 2> /dev/null || true; rm -rf "$fifo_dir"' EXIT
number=
read -r -t 30 number < "$fifo_dir/display" || true
if [ -z "$number" ]; then
  echo "Xvfb did not start:"
  cat "$fifo_dir/xvfb.log"
  exit 1
fi
export DISPLAY=:$number
unset XAUTHORITY
status=0
"$@" || status=$?
[ "$status" -eq 0 ] || [ ! -s "$fifo_dir/xvfb.log" ] || { echo "Xvfb said:"; cat "$fifo_dir/xvfb.log"; }
exit "$status"
