#!/usr/bin/env bash
# scripts/run.sh for an ordinary user: without a display it says so before doing anything;
# with packages missing it names them and says it will use sudo before sudo asks. The package
# query and sudo are stand-ins that record their calls; the user is `nobody`.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "needs root to run the script as another user"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir -p "$work/bin" "$work/home"
chown nobody "$work/home"
# The scripts go where the user may read them: the checkout may lie in a folder that only root
# may enter. run.sh needs no more than itself and deps.sh before it builds.
top=$work/checkout
mkdir -p "$top/scripts"
install -m 0644 "$source/scripts/run.sh" "$source/scripts/deps.sh" "$top/scripts/"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
for a; do last=$a; done
[ "$last" = fonts-liberation2 ] && exit 1
echo "install ok installed"
STUB
cat >"$work/bin/sudo" <<STUB
#!/bin/sh
echo "sudo \$*" >>"$work/home/calls"
exit 1
STUB
chmod 755 "$work/bin/dpkg-query" "$work/bin/sudo"

run_as_user() {
  runuser -u nobody -- env -i HOME="$work/home" PATH="$work/bin:/usr/bin:/bin" "$@" \
    bash "$top/scripts/run.sh" >"$work/out" 2>&1
}
fail() { echo "$1"; cat "$work/out"; exit 1; }

# No display: told at once, nothing installed.
rc=0; run_as_user || rc=$?
[ "$rc" -ne 0 ] || fail "ran without a display"
grep -q "needs a display" "$work/out" || fail "no word about the display"
[ ! -e "$work/home/calls" ] || fail "sudo was called without a display"

# A package missing: named, and sudo announced before it is called (here it refuses).
rc=0; run_as_user DISPLAY=:99 || rc=$?
[ "$rc" -ne 0 ] || fail "went on after sudo failed"
grep -qx "Corvane needs these packages: fonts-liberation2" "$work/out" || fail "package not named"
grep -q "through sudo" "$work/out" || fail "sudo not announced"
grep -qx "sudo bash $top/scripts/deps.sh" "$work/home/calls" || fail "deps.sh not run through sudo"
[ ! -e "$work/home/.cache/corvane/build" ] || fail "built although the packages are missing"
echo "run.sh checks passed"
