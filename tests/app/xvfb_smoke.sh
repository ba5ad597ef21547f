#!/usr/bin/env bash
# Starts the real program under Xvfb, waits for the main window, takes a screenshot, moves the
# pointer over the toolbar, looks at the captions the window system shows and at the About
# window, chooses File > Exit and checks that the program ends with exit code 0.
set -euo pipefail
program=$1
shot=$2
source "$(dirname "$0")/../support/xvfb.sh"

export CORVANE_DRIVE_C="$work/drive_c"
mkdir -p "$CORVANE_DRIVE_C/quorix/ftp/system"
start=$(date +%s.%N)
"$program" >"$work/app.log" 2>&1 &
app_pid=$!

# Wait for the main window to be mapped (an event, with a generous limit for slow builds).
wid=$(find_window '^Quorix Encryption FTP v4\.0$' 60) || {
  echo "main window never appeared"; cat "$work/app.log"; exit 1; }
appeared=$(date +%s.%N)
elapsed=$(awk -v a="$start" -v b="$appeared" 'BEGIN { printf "%.1f", b - a }')
echo "main window appeared after ${elapsed}s"
# The splash holds for four one-second ticks: the window may not come earlier.
awk -v e="$elapsed" 'BEGIN { exit !(e >= 3.5) }' || { echo "main window came too early"; exit 1; }

sleep 0.5  # let the first paint land before the screenshot (not a check)
import -window root "$shot"
echo "screenshot: $shot"

# Captions are exactly the windows' own: nothing appended by the window system.
expect_name() {
  local id=$1 want=$2 got
  got=$(xdotool getwindowname "$id")
  [ "$got" = "$want" ] || { echo "caption \"$got\", expected \"$want\""; exit 1; }
}
expect_name "$wid" "Quorix Encryption FTP v4.0"

# The real pointer over the first toolbar button shows the silver hint under the toolbar;
# moved down over the background panel, it hides the hint again.
silver_under_toolbar() {
  import -window "$wid" "$work/main.png"
  convert "$work/main.png" -crop 300x40+0+40 +repage -format %c histogram:info:- |
    awk '/#C0C0C0/ { n += $1 } END { print n + 0 }'
}
xdotool mousemove --window "$wid" 12 36
sleep 0.3  # let the window repaint (not a check)
shown=$(silver_under_toolbar)
xdotool mousemove --window "$wid" 300 300
sleep 0.3
hidden=$(silver_under_toolbar)
[ "$shown" -gt 150 ] && [ "$hidden" -lt 20 ] || {
  echo "hint under the pointer: $shown silver pixels over the button, $hidden off it"; exit 1; }

# File > About: the About window, centred on the screen, white and yellow on grey.
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key a
aid=$(find_window '^About Skarvolin FTP' 30) || {
  echo "About never appeared"; exit 1; }
expect_name "$aid" "About Skarvolin FTP"
eval "$(xdotool getwindowgeometry --shell "$aid")"
awk -v x="$X" -v y="$Y" -v w="$WIDTH" -v h="$HEIGHT" \
  'BEGIN { dx = x + w / 2 - 512; dy = y + h / 2 - 384; exit !(dx * dx <= 1 && dy * dy <= 1) }' || {
  echo "About at $X,$Y ${WIDTH}x$HEIGHT is not centred on the 1024x768 screen"; exit 1; }
sleep 0.3  # let the window paint before it is read (not a check)
import -window "$aid" "$work/about.png"
ground=$(convert "$work/about.png" -crop 1x1+4+4 -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n 1)
[ "$ground" = "#808080" ] || { echo "About's ground is $ground, not grey"; exit 1; }
# Done, clicked with the pointer (73 x 33 at 176,280).
xdotool mousemove --window "$aid" 212 296 click 1
timeout 30 bash -c "while xdotool search --onlyvisible --name '^About Skarvolin FTP' >/dev/null; do sleep 0.1; done" || {
  echo "Done did not close About"; exit 1; }

# System > Copy System without a key set: a message box captioned exactly as the program says.
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key --clearmodifiers alt+s
sleep 0.3
xdotool key Down Return
bid=$(find_window '^System Not in Place' 30) || {
  echo "the System Not in Place box never appeared"; exit 1; }
expect_name "$bid" "System Not in Place"
xdotool windowfocus --sync "$bid" 2>/dev/null || true
xdotool key Return
timeout 30 bash -c "while xdotool search --onlyvisible --name '^System Not in Place' >/dev/null; do sleep 0.1; done" || {
  echo "the box did not close"; exit 1; }

# File > Exit through the menu's access keys.
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key --clearmodifiers alt+f || { echo "xdotool key failed"; exit 1; }
sleep 0.3
xdotool key x
if ! timeout 30 tail --pid="$app_pid" -f /dev/null; then
  echo "program did not end after File > Exit"; exit 1
fi
rc=0; wait "$app_pid" || rc=$?
app_pid=
echo "exit code $rc"
[ "$rc" -eq 0 ] || { cat "$work/app.log"; exit 1; }
