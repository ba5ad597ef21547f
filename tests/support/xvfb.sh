# Sourced by the tests that drive real programs under Xvfb. Gives a work folder `$work`, starts
# Xvfb on a free display (DISPLAY is set, Qt's headless platform unset), and on exit ends the
# program in `$app_pid`, the window manager (when one was started) and Xvfb and removes the work folder.
work=$(mktemp -d)
xvfb_pid=
app_pid=
wm_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and tells it through a pipe.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 30 display <&3 || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$display"
unset QT_QPA_PLATFORM

# Prints the id of the first visible window whose caption matches $1 once one is mapped, waiting
# at most $2 seconds (30 by default); fails when none comes. xdotool's own waiting search ends
# with an X error when a window goes away while it looks (a splash closing, a box answered), so
# the search is asked again until one is found or the time is up.
find_window() {
  local deadline=$((SECONDS + ${2:-30})) id
  while :; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

# Starts openbox as the display's window manager and waits (bounded) until it manages windows;
# fails when it is not installed or does not come up.
start_openbox() {
  command -v openbox >/dev/null ||
    { echo "openbox is not installed (scripts/deps.sh installs it)"; return 1; }
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  timeout 30 bash -c 'until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    sleep 0.1; done' || { echo "openbox did not start"; cat "$work/openbox.log"; return 1; }
}
