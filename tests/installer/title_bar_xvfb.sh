#!/usr/bin/env bash
# The installer's two windows under a window manager (openbox): what each asks of the frame
# (Motif hints: the window may only move; a border and a title, no window menu, no minimise,
# maximise or close button; a fixed size) and what the window manager then lets the user do (no
# maximise, no resize). Openbox offers minimise and close to every ordinary window
# whatever its hints say, so those two are not asked of it here.
#   title_bar_xvfb.sh PROGRAM SHOTS_PREFIX
set -euo pipefail
program=$1
shots=$2
source "$(dirname "$0")/../support/xvfb.sh"
fail() { echo "FAIL: $*"; [ -f "$work/app.log" ] && cat "$work/app.log"; exit 1; }

start_openbox || fail "no window manager"

unset CORVANE_DRIVE_C
export HOME=$work/home
mkdir -p "$HOME"

# Bits of the Motif hints' flags, functions and decorations.
hints_functions=1 hints_decorations=2
func_all=1 func_resize=2 func_minimize=8 func_maximize=16 func_close=32
decor_all=1 decor_title=8 decor_menu=16 decor_minimize=32 decor_maximize=64

# Checks the frame that window $1 (named $2) asks for and the one the window manager gives it.
check_frame() {
  local wid=$1 name=$2 motif allowed flags functions decorations
  # The window manager sets the allowed actions once it manages the window.
  timeout 30 bash -c "until xprop -id $wid _NET_WM_ALLOWED_ACTIONS | grep -q ACTION_MOVE; do
    sleep 0.05; done" || fail "$name: the window manager never managed the window"
  motif=$(xprop -id "$wid" _MOTIF_WM_HINTS)
  allowed=$(xprop -id "$wid" _NET_WM_ALLOWED_ACTIONS)
  echo "$name: $motif"
  echo "$name: $allowed"
  read -r flags functions decorations < <(echo "${motif#*= }" | tr -d ',' | cut -d' ' -f1-3)
  ((flags & hints_functions)) || fail "$name: the hints leave the window's functions open"
  ((flags & hints_decorations)) || fail "$name: the hints leave the frame's decorations open"
  (((functions & (func_all | func_resize | func_minimize | func_maximize | func_close)) == 0)) ||
    fail "$name: the hints offer more than a move (functions $functions)"
  ((decorations & decor_title)) || fail "$name: the hints ask for no title"
  (((decorations & (decor_all | decor_menu | decor_minimize | decor_maximize)) == 0)) ||
    fail "$name: the hints ask for a window menu or a button (decorations $decorations)"
  local min max
  min=$(xprop -id "$wid" WM_NORMAL_HINTS | sed -n 's/.*minimum size: //p')
  max=$(xprop -id "$wid" WM_NORMAL_HINTS | sed -n 's/.*maximum size: //p')
  [ -n "$min" ] && [ "$min" = "$max" ] || fail "$name: the size is not fixed (from $min to $max)"
  for action in MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE; do
    if grep -q "_NET_WM_ACTION_$action\b" <<<"$allowed"; then
      fail "$name: the window manager lets the user $action the window"
    fi
  done
  import -window root "$shots-$name.png"
}

(cd "$work" && exec "$program") >"$work/app.log" 2>&1 &
app_pid=$!
setup=$(find_window '^Quorix Encryption FTP Setup$' 60) || fail "the installer's window never appeared"
check_frame "$setup" setup
timeout 30 xdotool windowfocus --sync "$setup" 2>/dev/null || true
xdotool key --clearmodifiers alt+i
agreement=$(find_window '^Licence Agreement$' 60) || fail "the agreement never appeared"
check_frame "$agreement" agreement
timeout 30 xdotool windowfocus --sync "$agreement" 2>/dev/null || true
xdotool key --clearmodifiers alt+d
timeout 30 tail --pid="$app_pid" -f /dev/null || fail "the installer did not end after I Do Not Agree"
rc=0; wait "$app_pid" || rc=$?
app_pid=
[ "$rc" -eq 0 ] || fail "the installer ended with $rc"
echo "ok"
