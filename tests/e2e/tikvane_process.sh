#!/usr/bin/env bash
# The real tikvane program on an X display (Xvfb unless one is given), driven by keys
# and clicks through xdotool against tdxsim on 127.0.0.1:7709, the port connect.cfg's
# servers use: login through the start dialog, the window filling the screen, F2's
# watch-list dialog and the keyboard wizard, a second start that says the first is
# running and ends, the exit question's OK opening the
# day-data download, whose files appear, and Cancel ending the process with -1 a second
# later. It runs in a network of its own (so port 7709 is its own), on a display of its own,
# with its own folder for the single-instance lock.
# Usage: tikvane_process.sh TIKVANE TDXSIM
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/x11_helpers.sh"
net_prepare "$0" "$@"
x11_prepare "$0" "$@"
tikvane=$1
tdxsim=$2

dir=$(mktemp -d)
mkdir "$dir/tmp"
export TMPDIR=$dir/tmp  # the single-instance lock of this run's copies only
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT

fail() {
  echo "tikvane process: $*"
  for log in "$dir"/*.log; do echo "--- $log"; tail -20 "$log"; done
  exit 1
}
# The id of the first shown window with this title, waiting up to a minute for it: a window
# found before it is mapped cannot take the focus.
window() { wait_window visible 600 "$1"; }
# Waits up to a minute until no window has this title.
gone() { wait_gone 600 "$1"; }
# The focus, then the key; a window still being mapped refuses the focus (BadMatch), so it
# tries again for up to a second before the last try that may fail the script.
press() {
  for _ in $(seq 1 5); do
    xdotool windowfocus --sync "$1" key "$2" 2> /dev/null && return 0
    sleep 0.2
  done
  xdotool windowfocus --sync "$1" key "$2"
}
# The key, then the window with this title; the key again when no such window came within
# ten seconds (a key pressed while the program is still busy starting may go by).
press_for() {
  local w
  for _ in 1 2 3 4 5; do
    press "$1" "$2"
    w=$(wait_window visible 100 "$3") && { echo "$w"; return 0; }
  done
  return 1
}
# How many windows of the program are shown (the main window, a dialog, an open menu).
shown() { xdotool search --onlyvisible --class '^vexlora$' 2> /dev/null | wc -l; }
# 系统 → 退出系统: the fourth item of the first menu; the question's window id. The keys go
# once the menu's window is shown; a click the program missed is tried again.
exit_by_menu() {
  local before
  before=$(shown)
  for _ in 1 2 3 4 5; do
    xdotool mousemove --window "$1" 20 10 click 1
    for _ in $(seq 1 100); do [ "$(shown)" -gt "$before" ] && break; sleep 0.1; done
    if [ "$(shown)" -gt "$before" ]; then
      xdotool key Down Down Down Down Return
      window '提示信息' && return 0
    fi
    xdotool key Escape
  done
  return 1
}
running() { kill -0 "$1" 2> /dev/null; }

for _ in $(seq 1 300); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.1; done
xdotool getdisplaygeometry > /dev/null 2>&1 || fail "the display $DISPLAY does not answer"

cp "$tikvane" "$dir/tikvane"
"$tdxsim" --write-sample "$dir" > /dev/null
: > "$dir/tdxsim.log"
"$tdxsim" --port 7709 --http-port off --at 14:30 > "$dir/tdxsim.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 600); do grep -q listening "$dir/tdxsim.log" && break; sleep 0.1; done
if ! grep -q listening "$dir/tdxsim.log"; then
  if [ -n "${OWN_NETWORK:-}" ]; then fail "tdxsim did not start"; fi
  echo "tikvane process: port 7709 is taken, and no network of its own could be made; skipped"
  exit 77
fi

"$dir/tikvane" > "$dir/first.log" 2>&1 &
first=$!
pids+=("$first")
start=$(window '登陆系统') || fail "no start dialog"
press "$start" Return  # 登陆
main=$(window 'Vexlora股票资金分析系统 V2.0.0') || fail "no main window"
# The window class the desktop entries name (StartupWMClass), so docks group it under them.
xdotool search --class '^vexlora$' | grep -qx "$main" || fail "the main window's class is not vexlora"
for _ in $(seq 1 600); do grep -q '^ID=0' "$dir/config.ini" && break; sleep 0.1; done
grep -q '^ID=0' "$dir/config.ini" || fail "the login did not remember the server"
# F2 opens the watch-list dialog; a digit typed in the window opens the keyboard wizard.
list=$(press_for "$main" F2 '自选股设置') || fail "F2 showed no watch-list dialog"
press "$list" Escape
gone '自选股设置' || fail "the watch-list dialog stayed open"
wizard=$(press_for "$main" 6 '键盘精灵') || fail "typing 6 showed no keyboard wizard"
press "$wizard" Escape
# No window manager runs here: the program itself sizes its window to the screen.
eval "$(xdotool getwindowgeometry --shell "$main")"
[ "$X $Y $WIDTH $HEIGHT" = "0 0 1280 800" ] || fail "the main window is at $X,$Y ${WIDTH}x$HEIGHT, not the screen"

"$dir/tikvane" > "$dir/second.log" 2>&1 &
second=$!
pids+=("$second")
box=$(window '提示信息') || fail "the second start said nothing"
press "$box" Return
wait_ended "$second" 600 || fail "the second start did not end"
[ "$status" -eq 0 ] || fail "the second start ended with $status"
running "$first" || fail "the first copy ended too"

question=$(exit_by_menu "$main") || fail "no exit question"
press "$question" Return  # OK: download the day lines first
download=$(window '盘后数据下载') || fail "no download dialog"
press "$download" Return  # 下   载
for _ in $(seq 1 600); do [ "$(ls "$dir/data" 2> /dev/null | wc -l)" -ge 5 ] && break; sleep 0.1; done
[ "$(ls "$dir/data" 2> /dev/null | wc -l)" -ge 5 ] || fail "no day files"
[ "$(stat -c %s "$dir/data/000001.dat")" -eq $((99 * 52)) ] || fail "000001.dat is not 99 records"
press "$download" Escape
gone '盘后数据下载' || fail "the download dialog stayed open"
running "$first" || fail "the program ended with the download dialog"

question=$(exit_by_menu "$main") || fail "no second exit question"
press "$question" Escape  # Cancel: the program ends
wait_ended "$first" 600 || fail "the program did not end after Cancel"
[ "$status" -eq 255 ] || fail "the program ended with $status, not -1"
echo "tikvane process: all checks passed"
