#!/usr/bin/env bash
# Starts the real program under Xvfb, waits for the main window, takes a screenshot, chooses
# File > Exit and checks that the program ends with exit code 0.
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
wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Quorix Encryption FTP v4\.0$' | head -n 1) || {
  echo "main window never appeared"; cat "$work/app.log"; exit 1; }
appeared=$(date +%s.%N)
elapsed=$(awk -v a="$start" -v b="$appeared" 'BEGIN { printf "%.1f", b - a }')
echo "main window appeared after ${elapsed}s"
# The splash holds for four one-second ticks: the window may not come earlier.
awk -v e="$elapsed" 'BEGIN { exit !(e >= 3.5) }' || { echo "main window came too early"; exit 1; }

sleep 0.5  # let the first paint land before the screenshot (not a check)
import -window root "$shot"
echo "screenshot: $shot"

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
