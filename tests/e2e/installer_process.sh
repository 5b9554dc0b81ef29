#!/usr/bin/env bash
# The real install program on an X display (Xvfb unless one is given), driven by keys
# through xdotool: the exit question's Cancel keeps the wizard, its OK ends it with -1
# and nothing installed; then Return through every page installs into the default folder
# and the finish page ends it with -1.
# Usage: installer_process.sh INSTALL
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/x11_helpers.sh"
x11_prepare "$0" "$@"
install=$1
dir=$(mktemp -d)
pid=
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2> /dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "installer process: $*"; cat "$dir/install.log" 2> /dev/null || true; exit 1; }
export HOME=$dir/home TMPDIR=$dir
unset XDG_DATA_HOME XDG_CONFIG_HOME
mkdir -p "$HOME"
title='Vexlora股票资金分析系统 V2.0.0.1  安装程序'

# The visible window with this title other than $2, waiting up to a minute (the splash comes
# first; each page is a window of its own).
visible() { wait_window visible 600 "$1" "${2:-}"; }
# Waits up to a minute for the installer to end; its exit status in $status.
ended() { wait_ended "$pid" 600 && pid=; }
press() { xdotool windowactivate --sync "$1" 2> /dev/null || true; xdotool windowfocus --sync "$1" key "$2"; }

"$install" > "$dir/install.log" 2>&1 &
pid=$!
page=$(visible "$title") || fail "no welcome page"
press "$page" Escape
question=$(visible '提示信息!') || fail "no exit question"
press "$question" Escape
wait_gone 600 '提示信息!' || fail "Cancel left the question open"
kill -0 "$pid" || fail "Cancel ended the installer"
press "$page" Escape
question=$(visible '提示信息!') || fail "no exit question the second time"
press "$question" Return
ended || fail "OK did not end the installer"
[ "$status" -eq 255 ] || fail "exit status $status, not -1"
[ ! -e "$HOME/.local" ] || fail "something was installed: $(find "$HOME/.local")"

# Return through the pages: the default button of each is the way on.
"$install" > "$dir/install.log" 2>&1 &
pid=$!
page=
for _ in 0 1 2 3 4; do
  page=$(visible "$title" "$page") || fail "a page did not show"
  press "$page" Return
done
copying=$(visible "$title" "$page") || fail "no copying page"
for _ in $(seq 1 1200); do [ -f "$HOME/.local/share/vexlora/InsLog.log" ] && break; sleep 0.1; done
[ -f "$HOME/.local/share/vexlora/InsLog.log" ] || fail "the copy did not finish"
page=$(visible "$title" "$copying") || fail "no finish page"
press "$page" Return
ended || fail "完成 did not end the installer"
[ "$status" -eq 255 ] || fail "exit status $status after 完成"
[ -x "$HOME/.local/share/vexlora/tikvane" ] || fail "tikvane was not installed"
[ -f "$HOME/.local/share/applications/Vexlora/资金分析系统.desktop" ] || fail "no program group"
echo "installer process: all checks passed"
