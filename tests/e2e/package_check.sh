#!/usr/bin/env bash
# The Debian package on this machine: its contents, its desktop entry, apt-get installing it
# with its dependencies, tikvane-cli from /opt/vexlora, the launcher preparing a user's
# folder; then it is removed again. Needs root (or sudo). Usage: package_check.sh vexlora_*.deb
set -euo pipefail
deb=$(readlink -f "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "package: $*"; exit 1; }

dpkg-deb --contents "$deb" > "$dir/contents"
for path in opt/vexlora/tikvane opt/vexlora/tikvane-cli opt/vexlora/borvix opt/vexlora/tdxsim opt/vexlora/vexlora \
            opt/vexlora/band.bin opt/vexlora/config.ini usr/share/applications/vexlora.desktop \
            usr/share/icons/hicolor/scalable/apps/vexlora.svg; do
  grep -q " \./$path\$" "$dir/contents" || fail "$path is not in the package"
done
dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6' || fail "no computed dependencies"

export DEBIAN_FRONTEND=noninteractive
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get install -y -qq "$deb" > "$dir/apt.log" 2>&1 || { cat "$dir/apt.log"; fail "apt-get install failed"; }
trap '$sudo apt-get remove -y -qq vexlora > /dev/null 2>&1 || true; rm -rf "$dir"' EXIT
out=$(desktop-file-validate /usr/share/applications/vexlora.desktop 2>&1) || fail "desktop entry: $out"
[ -z "$out" ] || fail "desktop entry: $out"
(cd / && /opt/vexlora/tikvane-cli table dump /opt/vexlora/band.bin) > "$dir/band.tsv" || fail "table dump"
grep -q $'^000001\t' "$dir/band.tsv" || fail "band.bin has no 000001"

# The launcher makes the user's own program folder once, keeping what the user changed.
export HOME=$dir/home
unset XDG_DATA_HOME
folder=$(/opt/vexlora/vexlora --prepare-only)
[ "$folder" = "$HOME/.local/share/vexlora" ] || fail "the launcher prepared $folder"
for f in tikvane tikvane-cli borvix tdxsim band.bin config.ini connect.cfg hskddx.bin; do
  cmp -s "/opt/vexlora/$f" "$folder/$f" || fail "$f was not prepared"
done
echo changed > "$folder/config.ini"
/opt/vexlora/vexlora --prepare-only > /dev/null
[ "$(cat "$folder/config.ini")" = changed ] || fail "the launcher replaced the user's settings"
echo "package: all checks passed"
