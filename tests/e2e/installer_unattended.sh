#!/usr/bin/env bash
# install --unattended into a home of its own: every file as the build made it, the install
# log in table order, valid desktop entries, a reinstall that keeps changed settings, the
# installed tdxsim and tikvane-cli working from the install folder, and uninstall.
# Usage: installer_unattended.sh INSTALL PAYLOAD_DIR
set -euo pipefail
install=$1
payload=$2
dir=$(mktemp -d)
sim_pid=
cleanup() {
  [ -z "$sim_pid" ] || kill "$sim_pid" 2> /dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "installer: $*"; exit 1; }

export HOME=$dir/home
unset XDG_DATA_HOME XDG_CONFIG_HOME
mkdir -p "$HOME/Desktop"
target=$dir/target
folder=$target/vexlora
apps=$HOME/.local/share/applications
files=(uninstall band.bin config.ini connect.cfg help.html hskddx.bin hskdmd.bin hskfj.bin hskhz.bin hskqt.bin
       logo.svg tikvane tikvane-cli borvix tdxsim)

"$install" --unattended --target "$target" --desktop > "$dir/out" 2> "$dir/err" || fail "install failed: $(cat "$dir/err")"
expected=()
for f in "${files[@]}"; do
  cmp "$payload/$f" "$folder/$f" || fail "$f differs from the build's"
  expected+=("$folder/$f")
done
for f in tikvane tikvane-cli borvix tdxsim uninstall; do [ -x "$folder/$f" ] || fail "$f is not executable"; done
expected+=("$apps/Vexlora/资金分析系统.desktop" "$apps/Vexlora/窗口精灵.desktop" "$apps/Vexlora/行情模拟服务器.desktop"
           "$HOME/Desktop/Vexlora.desktop")
diff <(printf '%s\n' "${expected[@]}") "$folder/InsLog.log" || fail "the install log"
for entry in "$apps"/Vexlora/*.desktop "$HOME/Desktop/Vexlora.desktop" \
             "$HOME/.local/share/desktop-directories/vexlora-Vexlora.directory"; do
  out=$(desktop-file-validate "$entry" 2>&1) || fail "$entry: $out"
  [ -z "$out" ] || fail "$entry: $out"
done
grep -qx 'Exec='"$folder"'/tdxsim --clock live' "$apps/Vexlora/行情模拟服务器.desktop" || fail "the server's entry"

# A reinstall keeps the user's settings and says so; everything else is replaced.
printf '[Tikvane]\r\nCode_1=000001\r\n' > "$folder/config.ini"
echo damaged > "$folder/band.bin"
"$install" --unattended --target "$target" > "$dir/out" 2> "$dir/err" || fail "reinstall failed: $(cat "$dir/err")"
grep -q "config.ini  (保留原有设置" "$dir/out" || fail "the log does not say the settings stay"
cmp "$payload/band.bin" "$folder/band.bin" || fail "band.bin was not replaced"
[ "$(head -c 9 "$folder/config.ini")" = "[Tikvane]" ] && grep -q 'Code_1=000001' "$folder/config.ini" || fail "settings overwritten"
cp "$payload/config.ini" "$folder/config.ini"

# The installed programs, from the install folder. The log exists before the server starts,
# so the first look for its port never reads a missing file.
: > "$dir/sim.log"
(cd "$folder" && exec ./tdxsim --port 0 --http-port off > "$dir/sim.log") &
sim_pid=$!
port=
for _ in $(seq 1 600); do
  port=$(sed -n 's/^tdxsim: listening on [0-9.]*:\([0-9]*\),.*/\1/p' "$dir/sim.log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || fail "the installed tdxsim did not start: $(cat "$dir/sim.log")"
"$folder/tikvane-cli" watch --host 127.0.0.1 --port "$port" --seconds 2 --every 1 > "$dir/watch" 2>&1 ||
  fail "watch: $(tail -3 "$dir/watch")"
grep -q '600489' "$dir/watch" && grep -q '中金黄金' "$dir/watch" || fail "watch shows no watch list: $(cat "$dir/watch")"
"$folder/tikvane-cli" screen --folder "$folder" > "$dir/screen" 2>&1 || fail "screen on the shipped analysis files"
kill "$sim_pid"; sim_pid=

# Uninstall: the listed files and shortcuts go, the user's day files stay.
mkdir -p "$folder/data" && echo day > "$folder/data/000001.dat"
"$folder/uninstall" --unattended > "$dir/out" || fail "uninstall failed"
[ -f "$folder/data/000001.dat" ] || fail "the user's data went"
[ ! -e "$folder/tikvane" ] && [ ! -e "$apps/Vexlora" ] && [ ! -e "$HOME/Desktop/Vexlora.desktop" ] || fail "left behind"
"$install" --unattended --target "$target" > /dev/null 2>&1
"$folder/uninstall" --unattended --purge > /dev/null || fail "uninstall --purge failed"
[ ! -e "$folder" ] || fail "the folder stays after --purge: $(ls -A "$folder")"

# Bad calls: a one-line reason and status 1 (or 2 for usage).
refused() {
  local status=0
  "$@" > /dev/null 2> "$dir/err" || status=$?
  [ "$status" -eq 1 ] || fail "$* ended with $status: $(cat "$dir/err")"
  [ "$(wc -l < "$dir/err")" -eq 1 ] || fail "$*: more than one line: $(cat "$dir/err")"
}
refused "$install" --unattended --target /proc/vexlora
refused "$install" --unattended --target ""
refused "$install" --unattended --target "$dir/new
line"
"$install" --unattended --target "$target" > /dev/null 2>&1
refused "$folder/uninstall" --unattended --folder ""
refused "$folder/uninstall" --unattended --purge --folder "$HOME"
[ -d "$HOME/Desktop" ] || fail "the home was touched"
"$folder/uninstall" --unattended --purge > /dev/null || fail "the last uninstall failed"
echo "installer: all checks passed"
