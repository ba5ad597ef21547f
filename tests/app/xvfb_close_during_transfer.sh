#!/usr/bin/env bash
# The title bar's close button and the window manager's close (Alt+F4) while a download runs, in
# the real program under a window manager (openbox), against a server that sends the file a byte
# at a time. Each close asks whether to stop the transfer, and the box is answered by keys: No on
# the FTP window's close lets the download end whole; Yes on it stops the next download (the file
# not replaced, nothing left behind, the user told) and hides the window; Yes on the main
# window's close stops a third one the same way and ends the program.
set -euo pipefail
program=$1
shots=$2
support="$(dirname "$0")/../support"
source "$support/xvfb.sh"
source "$support/xvfb_windows.sh"

start_openbox || fail "no window manager"
trap 'kill "${server_pid:-}" 2>/dev/null || true; cleanup' EXIT

# The scripted server on 127.0.0.71 port 21 (the site click always dials 21), a byte every half
# second: the twelve bytes take six seconds.
address=127.0.0.71
content='slow bytes!!'
mkdir -p "$work/server/root"
printf '%s' "$content" >"$work/server/root/slow.txt"
/usr/bin/python3 -c '
import os, socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind((sys.argv[1], 21))
s.listen(5)
os.set_inheritable(s.fileno(), True)
os.execv(sys.executable, [sys.executable, sys.argv[2], str(s.fileno())] + sys.argv[3:])
' "$address" "$support/hostile_ftp_server.py" "$work/server/root" "$work/server/log" trickle &
server_pid=$!

# A site for it, with its password as an older record held it (in clear).
export CORVANE_DRIVE_C="$work/drive_c"
mkdir -p "$CORVANE_DRIVE_C/quorix/ftp/system"
/usr/bin/python3 - "$CORVANE_DRIVE_C/quorix/ftp/system/setup.dat" "$address" <<'PY'
import sys
def slot(text, width):
    data = text.encode()[:width]
    return data + b"\0" * (width - len(data))
with open(sys.argv[1], "wb") as f:
    f.write(slot("Slow", 40) + slot(sys.argv[2], 80) + slot("user", 40) + slot("secret", 20) +
            slot(" ", 80) + slot(" ", 5))
PY

visible() { xdotool search --onlyvisible --name "$1" | grep -qx "$2"; }
# Waits until the server has received a command (bounded).
received() {
  timeout 30 bash -c "until grep -q \"$1\" '$work/server/log' 2>/dev/null; do sleep 0.05; done" ||
    fail "the server never received $1"
}
# A window's picture once two in a row are alike.
shoot() {
  local id=$1 file=$2 previous='' now tries=0
  while [ "$tries" -lt 50 ]; do
    import -window "$id" "$file"
    now=$(identify -format '%#' "$file")
    [ "$now" = "$previous" ] && return
    previous=$now
    tries=$((tries + 1))
  done
  fail "the window $id never settled"
}
# Closes a window as the user does: activated, then the window manager's close (Alt+F4, the
# same request as the title bar's close button).
close_by_window_manager() {
  timeout 10 xdotool windowactivate --sync "$1" 2>/dev/null || true
  xdotool key --clearmodifiers alt+F4
}

"$program" >"$work/app.log" 2>&1 &
app_pid=$!
main=$(find_window '^Quorix Encryption FTP v4\.0$' 60) || fail "main window never appeared"
xdotool mousemove 1000 700
shoot "$main" "$work/main-before.png"

# Connect (the first toolbar button); without a key set the program says so first.
open_ftp_window() {
  xdotool mousemove --window "$main" 12 36 click 1
  box=$(window '^No System Files$')
  timeout 10 xdotool windowactivate --sync "$box" 2>/dev/null || true
  xdotool key Return
  gone '^No System Files$'
  ftp_window "$main"
}
ftp=$(open_ftp_window)
# Maximized by the window manager: 1024 wide, the remote lists in the second column.
timeout 30 bash -c "until [ \"\$(xdotool getwindowgeometry '$ftp' | grep -o '1024x[0-9]*' | cut -dx -f1)\" = 1024 ]; do sleep 0.05; done" ||
  fail "the FTP window was not maximized"
shoot "$ftp" "$shots/corvane-ftp-maximized.png"

# The site, the remote file, then the download button.
xdotool mousemove --window "$ftp" 780 28 click 1
received "LIST"
sleep 0.5  # the listing reaches the list (not a check)
xdotool mousemove --window "$ftp" 450 348 click 1
xdotool mousemove --window "$ftp" 372 388 click 1
received "RETR slow.txt"

# The FTP window's close button while the bytes trickle in: the question, answered No (Escape).
xdotool mousemove 1013 9 click 1
ask=$(window '^Stop Transfer\?$')
shoot "$ask" "$shots/corvane-stop-transfer-question.png"
timeout 10 xdotool windowactivate --sync "$ask" 2>/dev/null || true
xdotool key Escape
gone '^Stop Transfer\?$'

# The download ends as it would, the file whole, and both windows stay.
timeout 30 bash -c "until [ -e '$CORVANE_DRIVE_C/slow.txt' ]; do sleep 0.05; done" ||
  fail "the download never ended"
[ "$(cat "$CORVANE_DRIVE_C/slow.txt")" = "$content" ] || fail "the downloaded file differs"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended after the download"
visible '^Quorix Encryption FTP v4\.0$' "$ftp" || fail "the FTP window did not stay"
visible '^Quorix Encryption FTP v4\.0$' "$main" || fail "the main window did not stay"
drive_files=$(ls -A "$CORVANE_DRIVE_C")

# The same file again; the FTP window's close button, answered Yes (Return, the default).
received_times() {
  timeout 30 bash -c "until [ \"\$(grep -c \"$1\" '$work/server/log' 2>/dev/null)\" -ge $2 ]; do sleep 0.05; done" ||
    fail "the server never received $1 $2 times"
}
stop_by_yes() {
  local ask
  ask=$(window '^Stop Transfer\?$')
  timeout 10 xdotool windowactivate --sync "$ask" 2>/dev/null || true
  xdotool key Return
  gone '^Stop Transfer\?$'
  # What became of the file, in the program's message box (captioned with its title).
  told=$(window '^Quorix Encryption FTP$')
  shoot "$told" "$shots/corvane-transfer-stopped-$1.png"
  timeout 10 xdotool windowactivate --sync "$told" 2>/dev/null || true
  xdotool key Return
}
download_again() {
  xdotool mousemove --window "$ftp" 450 348 click 1
  xdotool mousemove --window "$ftp" 372 388 click 1
  received_times "RETR slow.txt" "$1"
}
download_again 2
xdotool mousemove 1013 9 click 1
stop_by_yes ftp
timeout 30 bash -c "while xdotool search --onlyvisible --name '^Quorix Encryption FTP v4\.0$' | grep -qx '$ftp'; do sleep 0.05; done" ||
  fail "the FTP window did not close after the stop"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended when the FTP window closed"
[ "$(cat "$CORVANE_DRIVE_C/slow.txt")" = "$content" ] || fail "the stopped download replaced the file"
[ "$(ls -A "$CORVANE_DRIVE_C")" = "$drive_files" ] || fail "the stopped download left a file behind"
xdotool mousemove 1000 700
shoot "$main" "$shots/corvane-main-after.png"
differ=$(compare -metric AE "$work/main-before.png" "$shots/corvane-main-after.png" null: 2>&1 || true)
[ "${differ%% *}" -lt 50 ] 2>/dev/null ||
  fail "the main window shows $differ pixels other than before the FTP window covered it"

# The FTP window again, connected again (the stop closed the connection), a third download, and
# the main window's close answered Yes: the program ends once the user has been told.
ftp=$(open_ftp_window)
xdotool mousemove --window "$ftp" 780 28 click 1
received_times "LIST" 2
sleep 0.5  # the listing reaches the list (not a check)
download_again 3
close_by_window_manager "$main"
stop_by_yes main
timeout 30 bash -c "while kill -0 $app_pid 2>/dev/null; do sleep 0.05; done" ||
  fail "the program did not end after the stop"
wait "$app_pid" || fail "the program ended with an error"
app_pid=
[ "$(cat "$CORVANE_DRIVE_C/slow.txt")" = "$content" ] || fail "the stopped download replaced the file"
[ "$(ls -A "$CORVANE_DRIVE_C")" = "$drive_files" ] || fail "the stopped download left a file behind"
echo "each close during a download asked; No let it end whole, Yes stopped it and closed"
