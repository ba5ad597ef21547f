#!/usr/bin/env bash
# Lays out the installation medium from the programs of this build, runs the real installer
# from it under Xvfb through Install and I Agree, then starts the installed program from the
# ftp folder and waits for its main window. The installed program must load its Qt from the
# ftp folder, not from the machine.
#   medium_xvfb.sh SOURCE_TOP BUILD_DIR SCREENSHOT
set -euo pipefail
top=$1
build=$2
shot=$3
source "$(dirname "$0")/../support/xvfb.sh"
fail() { echo "FAIL: $*"; [ -f "$work/app.log" ] && cat "$work/app.log"; exit 1; }

medium=$work/medium
# The medium is laid out as scripts/medium.sh lays out the users' one, from the programs this
# build made: what is tested is the layout and the installation, not a second build.
bash "$top/scripts/medium.sh" --from "$build" "$medium" >"$work/medium.log" 2>&1 || {
  tail -n 40 "$work/medium.log"; fail "the medium could not be laid out"; }
for f in corvane-setup corvane runtime.lst qt.conf platforms/libqxcb.so libQt6Core.so.6 \
         libcurl.so.4 libsodium.so.23; do
  [ -f "$medium/$f" ] || fail "the medium lacks $f"
done

# A new user's machine: a home where the program never ran, so no drive C yet, and no
# CORVANE_DRIVE_C: whatever drive C needs, the installer makes.
unset CORVANE_DRIVE_C
export HOME=$work/home
mkdir -p "$HOME"
drive_c=$HOME/.local/share/corvane/drive_c

# Waits (bounded) for a visible window whose title matches, and focuses it. When none comes,
# says which windows are shown and keeps a picture of the screen beside the screenshot.
window() {
  local wid
  wid=$(find_window "$1" 120) || true
  if [ -z "$wid" ]; then
    echo "no window /$1/; shown:" >&2
    for w in $(xdotool search --onlyvisible --name '.*' 2>/dev/null); do
      echo "  $w '$(xdotool getwindowname "$w" 2>/dev/null)'" >&2
    done
    import -window root "${shot%.png}-missing.png" 2>/dev/null || true
    return 1
  fi
  timeout 30 xdotool windowfocus --sync "$wid" 2>/dev/null || true
  echo "$wid"
}

(cd "$medium" && exec ./corvane-setup) >"$work/app.log" 2>&1 &
app_pid=$!
window '^Quorix Encryption FTP Setup$' >/dev/null || fail "the installer's window never appeared"
xdotool key --clearmodifiers alt+i
window '^Licence Agreement$' >/dev/null || fail "the agreement never appeared"
xdotool key --clearmodifiers alt+a
window '^Installation Complete$' >/dev/null || fail "the installation did not report its end"
import -window root "$shot"
xdotool key --clearmodifiers Return
timeout 30 tail --pid="$app_pid" -f /dev/null || fail "the installer did not end"
rc=0; wait "$app_pid" || rc=$?
app_pid=
[ "$rc" -eq 0 ] || fail "the installer ended with $rc"

ftp=$drive_c/quorix/ftp
[ "$(stat -c %a "$drive_c")" = 700 ] || fail "drive C was not made the user's alone"
for folder in system tmp help; do [ -d "$ftp/$folder" ] || fail "no folder $folder"; done
[ "$(cat "$drive_c/Quorix.lis")" = $'OK\r' ] || fail "Quorix.lis does not hold OK"
expected="Z:$(echo "$medium" | tr '/' '\\')"$'\r'
[ "$(cat "$drive_c/quorix/cdrom.drv")" = "$expected" ] || fail "cdrom.drv does not name the medium"
while read -r name; do
  cmp -s "$medium/$name" "$ftp/$name" || fail "$name was not copied whole"
done < <(echo corvane; cat "$medium/runtime.lst")
[ -x "$ftp/corvane" ] || fail "the installed program cannot be run"

# The installed program, started from the ftp folder.
: >"$work/app.log"
(cd "$ftp" && exec ./corvane) >"$work/app.log" 2>&1 &
app_pid=$!
wid=$(window '^Quorix Encryption FTP v4\.0$') || fail "the installed program's main window never appeared"
for lib in libQt6Core.so.6 libQt6Widgets.so.6 libcurl.so.4 libsodium.so.23 platforms/libqxcb.so; do
  grep -qF "$ftp/$lib" "/proc/$app_pid/maps" || fail "the installed program did not load $ftp/$lib"
done
echo "installed program runs on the libraries of $ftp"

xdotool key --clearmodifiers alt+f
xdotool key x
timeout 30 tail --pid="$app_pid" -f /dev/null || fail "the installed program did not end after File > Exit"
rc=0; wait "$app_pid" || rc=$?
app_pid=
[ "$rc" -eq 0 ] || fail "the installed program ended with $rc"
echo "ok"
