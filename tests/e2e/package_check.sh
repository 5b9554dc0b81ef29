#!/usr/bin/env bash
# The Debian package on this machine: its contents, lintian (no error but the vendor folder
# /opt), apt-get installing it with its dependencies, its desktop entries, the launcher and
# tikvane-cli for two users (each gets a folder of their own, the programs run from /opt), a
# home mounted noexec, the simulated server the launcher starts when none answers, an
# upgrade over itself that keeps the users' data, and a purge that leaves nothing behind.
# Needs root (or sudo). Usage: package_check.sh vexlora_*.deb
set -euo pipefail
deb=$(readlink -f "$1")
dir=$(mktemp -d)
chmod 755 "$dir"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
users=()
cleanup() {
  $sudo umount "$dir/noexec" 2> /dev/null || true
  for u in "${users[@]}"; do
    $sudo pkill -KILL -u "$u" 2> /dev/null || true
    $sudo userdel -r "$u" > /dev/null 2>&1 || true
  done
  $sudo apt-get purge -y -qq vexlora > /dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "package: $*"; exit 1; }

dpkg-deb --contents "$deb" > "$dir/contents"
for path in opt/vexlora/tikvane opt/vexlora/tikvane-cli opt/vexlora/borvix opt/vexlora/tdxsim opt/vexlora/vexlora \
            opt/vexlora/band.bin opt/vexlora/config.ini usr/bin/vexlora usr/bin/tikvane-cli \
            usr/share/applications/vexlora.desktop usr/share/applications/vexlora-tdxsim.desktop \
            usr/share/icons/hicolor/scalable/apps/vexlora.svg usr/share/doc/vexlora/copyright \
            usr/share/doc/vexlora/changelog.gz; do
  grep -q " \./$path\( -> .*\)\?\$" "$dir/contents" || fail "$path is not in the package"
done
dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6' || fail "no computed dependencies"

# lintian: the vendor folder /opt is the one error a package of ours may have.
lintian --pedantic "$deb" > "$dir/lintian" 2>&1 || true
if grep '^E: ' "$dir/lintian" | grep -v ' dir-or-file-in-opt ' > "$dir/errors"; then
  cat "$dir/errors"
  fail "lintian reports errors"
fi

export DEBIAN_FRONTEND=noninteractive
$sudo apt-get install -y -qq "$deb" > "$dir/apt.log" 2>&1 || { cat "$dir/apt.log"; fail "apt-get install failed"; }
for entry in /usr/share/applications/vexlora.desktop /usr/share/applications/vexlora-tdxsim.desktop; do
  out=$(desktop-file-validate "$entry" 2>&1) || fail "$entry: $out"
  [ -z "$out" ] || fail "$entry: $out"
done
[ "$(command -v vexlora)" = /usr/bin/vexlora ] && [ "$(command -v tikvane-cli)" = /usr/bin/tikvane-cli ] ||
  fail "the programs are not on the PATH"
(cd / && /opt/vexlora/tikvane-cli table dump /opt/vexlora/band.bin) > "$dir/band.tsv" || fail "table dump"
grep -q $'^000001\t' "$dir/band.tsv" || fail "band.bin has no 000001"

# Two users: each gets a folder of their own; a changed config.ini stays.
as_user() { local u=$1; shift; $sudo runuser -u "$u" -- env -i HOME="/home/$u" PATH=/usr/bin:/bin "$@"; }
for n in 1 2; do
  u=vexlora-check$n
  $sudo useradd --create-home "$u" || fail "useradd $u"
  users+=("$u")
  folder=$(as_user "$u" vexlora --prepare-only) || fail "the launcher failed for $u"
  [ "$folder" = "/home/$u/.local/share/vexlora" ] || fail "the launcher prepared $folder for $u"
  for f in band.bin config.ini connect.cfg hskddx.bin; do
    cmp -s "/opt/vexlora/$f" "$folder/$f" || fail "$f was not prepared for $u"
  done
  [ ! -e "$folder/tikvane" ] || fail "the programs were copied into $u's folder"
  as_user "$u" tikvane-cli screen > "$dir/screen$n" 2>&1 || fail "tikvane-cli screen for $u: $(cat "$dir/screen$n")"
  grep -q '^# SG01' "$dir/screen$n" || fail "tikvane-cli screen for $u printed no lists"
done
echo changed | $sudo tee /home/vexlora-check1/.local/share/vexlora/config.ini > /dev/null
as_user vexlora-check1 vexlora --prepare-only > /dev/null
[ "$($sudo cat /home/vexlora-check1/.local/share/vexlora/config.ini)" = changed ] ||
  fail "the launcher replaced the user's settings"

# No server answers on 127.0.0.1:7709: the launcher starts the simulated one while the
# program runs, and stops it after.
if timeout 1 bash -c 'exec 3<> /dev/tcp/127.0.0.1/7709' 2> /dev/null; then
  echo "package: port 7709 is taken; the server offer is not tried"
else
  as_user vexlora-check2 env QT_QPA_PLATFORM=offscreen vexlora > "$dir/launcher.log" 2>&1 &
  launcher=$!
  for _ in $(seq 1 100); do
    timeout 1 bash -c 'exec 3<> /dev/tcp/127.0.0.1/7709' 2> /dev/null && break
    sleep 0.1
  done
  grep -q 'starting the simulated one' "$dir/launcher.log" || fail "the launcher did not offer the server: $(cat "$dir/launcher.log")"
  timeout 1 bash -c 'exec 3<> /dev/tcp/127.0.0.1/7709' 2> /dev/null || fail "the simulated server does not answer"
  # Killed while the program runs, it is started again.
  old=$(pgrep -u vexlora-check2 -x tdxsim) || fail "no simulated server runs"
  $sudo kill -KILL "$old"
  for _ in $(seq 1 100); do [ -d "/proc/$old" ] || break; sleep 0.1; done
  for _ in $(seq 1 300); do
    timeout 1 bash -c 'exec 3<> /dev/tcp/127.0.0.1/7709' 2> /dev/null && break
    sleep 0.1
  done
  timeout 1 bash -c 'exec 3<> /dev/tcp/127.0.0.1/7709' 2> /dev/null || fail "the simulated server was not started again"
  for _ in $(seq 1 100); do pgrep -u vexlora-check2 -x tikvane > /dev/null && break; sleep 0.1; done
  $sudo pkill -u vexlora-check2 -x tikvane || fail "the program did not run: $(cat "$dir/launcher.log")"
  wait "$launcher" || true
  for _ in $(seq 1 50); do pgrep -u vexlora-check2 -x tdxsim > /dev/null || break; sleep 0.1; done
  ! pgrep -u vexlora-check2 -x tdxsim > /dev/null || fail "the simulated server outlived the program"
fi

# A home mounted noexec: the programs run from /opt all the same.
mkdir -p "$dir/noexec"
if $sudo mount -t tmpfs -o noexec,mode=1777 tmpfs "$dir/noexec" 2> /dev/null; then
  HOME=$dir/noexec env -u XDG_DATA_HOME tikvane-cli screen > "$dir/noexec.out" 2>&1 ||
    fail "tikvane-cli with a noexec home: $(cat "$dir/noexec.out")"
  $sudo umount "$dir/noexec"
else
  echo "package: no tmpfs may be mounted here; the noexec home is not tried"
fi

# An upgrade over itself keeps the users' data; a purge leaves nothing of the package.
$sudo apt-get install -y -qq --reinstall "$deb" > "$dir/apt.log" 2>&1 || { cat "$dir/apt.log"; fail "reinstall failed"; }
[ "$($sudo cat /home/vexlora-check1/.local/share/vexlora/config.ini)" = changed ] || fail "the upgrade touched user data"
dpkg -L vexlora > "$dir/files"
$sudo apt-get purge -y -qq vexlora > "$dir/apt.log" 2>&1 || { cat "$dir/apt.log"; fail "purge failed"; }
while read -r path; do
  # Folders other packages share stay; nothing of ours does.
  [ -d "$path" ] && [[ "$path" != *vexlora* ]] && continue
  [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path is left after the purge"
done < "$dir/files"
[ ! -e /opt/vexlora ] || fail "/opt/vexlora is left after the purge"
echo "package: all checks passed"
