#!/usr/bin/env bash
# Drives the editor in the real program's windows under Xvfb, as a user does: Connect opens the
# FTP window, the local side walks into a folder of drive C, Edit File opens a text file in the
# editor; text is typed, a word is found with the find dialog and typed over, the message window
# is opened with Decrypt and left with its Exit, and Save writes the file. The file on disk must
# then hold exactly what was typed, with CR LF line ends. Screenshots of the FTP window, the
# editor and the message window are left in the folder given as the second argument.
set -euo pipefail
program=$1
shots=$2
source "$(dirname "$0")/../support/xvfb.sh"
source "$(dirname "$0")/../support/xvfb_windows.sh"

export CORVANE_DRIVE_C="$work/drive_c"
mkdir -p "$CORVANE_DRIVE_C/quorix/ftp/system" "$CORVANE_DRIVE_C/notes"
letter="$CORVANE_DRIVE_C/notes/letter.txt"
printf 'Dear Ann,\r\nthe parcel left on Monday.\r\n' >"$letter"

focus() { xdotool windowfocus --sync "$1" 2>/dev/null || true; }
# Answers the message box captioned exactly $1 with Enter.
answer() {
  local box
  box=$(window "^$1\$")
  focus "$box"
  xdotool key Return
  gone "^$1\$"
}

# A screenshot of a window once it is painted: taken again (a bounded number of times) until
# two in a row are alike and no large black area (a part not yet drawn) is left in it.
shoot() {
  local id=$1 file=$2 tries=0 previous='' now black
  while [ "$tries" -lt 50 ]; do
    import -window "$id" "$file"
    now=$(identify -format '%#' "$file")
    black=$(convert "$file" -fill white +opaque black -format '%[fx:mean<0.9?1:0]' info:)
    if [ "$now" = "$previous" ] && [ "$black" = 0 ]; then echo "screenshot: $file"; return; fi
    previous=$now
    tries=$((tries + 1))
  done
  fail "the window $id was never drawn whole"
}

"$program" >"$work/app.log" 2>&1 &
app_pid=$!
main=$(find_window '^Quorix Encryption FTP v4\.0$' 60) || fail "main window never appeared"

# Connect (the first toolbar button); without a key set the program says so first, and the FTP
# window, without a site defined, asks for one.
xdotool mousemove --window "$main" 12 36 click 1
answer 'No System Files'
answer 'No Setups Defined'

ftp=$(ftp_window "$main")
eval "$(xdotool getwindowgeometry --shell "$ftp")"
[ "$WIDTH" -le 1024 ] && [ "$HEIGHT" -le 768 ] ||
  fail "the FTP window is ${WIDTH}x$HEIGHT, larger than the 1024x768 screen"
shoot "$ftp" "$shots/corvane-ftp.png"

# The local side with the pointer, where the window opens without a window manager to maximize
# it: the folder "notes" (the second entry of the folder list) opened with a double click, its
# one file chosen in the file list, then Edit File (the first button of the second row).
xdotool mousemove --window "$ftp" 56 105 click --repeat 2 --delay 80 1
xdotool mousemove --window "$ftp" 40 316 click 1
xdotool mousemove --window "$ftp" 60 598 click 1
editor=$(window '^Editing ')
name=$(xdotool getwindowname "$editor")
[ "$name" = 'Editing C:\notes\letter.txt' ] || fail "the editor is captioned \"$name\""
# The editor has no place of its own: it opens in the middle of the screen, not in a corner.
eval "$(xdotool getwindowgeometry --shell "$editor")"
awk -v x="$X" -v y="$Y" -v w="$WIDTH" -v h="$HEIGHT" \
  'BEGIN { dx = x + w / 2 - 512; dy = y + h / 2 - 384; exit !(dx * dx <= 4 && dy * dy <= 4) }' ||
  fail "the editor at $X,$Y ${WIDTH}x$HEIGHT is not centred on the screen"
focus "$editor"
shoot "$editor" "$shots/corvane-editor.png"

# A line typed at the end of the text.
xdotool mousemove --window "$editor" 200 200 click 1
xdotool key ctrl+End
xdotool type 'Kind regards, Bo'

# Find (the ninth toolbar button): the search starts at the first character although the caret
# stands at the end, and the word found is selected, so what is typed next replaces it.
toolbar_y=32
xdotool mousemove --window "$editor" 206 "$toolbar_y" click 1
find=$(window '^Find$')
focus "$find"
xdotool type parcel
xdotool key Return Escape
gone '^Find$'
focus "$editor"
xdotool type letter

# A word the text does not hold: "No occurrences found." in a box with an empty caption (the
# window system would put the program's title in an empty one), and the find dialog closed.
xdotool mousemove --window "$editor" 206 "$toolbar_y" click 1
find=$(window '^Find$')
focus "$find"
xdotool type zebra
xdotool key Return
# (Under a window manager a title of one blank shows as an empty title bar.)
nothing=$(window '^ $')
focus "$nothing"
xdotool key Return
gone '^Find$'
timeout 30 bash -c "while xdotool search --onlyvisible --name '^ \$' >/dev/null; do sleep 0.05; done" ||
  fail "the box without occurrences did not close"
focus "$editor"

# Decrypt (the eighth button) opens the message window, centred on the screen; without a key
# set there is nothing to decrypt with, and its Exit leaves the editor's text as it was.
xdotool mousemove --window "$editor" 182 "$toolbar_y" click 1
message=$(window '^Decrypt using System')
focus "$message"
shoot "$message" "$shots/corvane-message.png"
eval "$(xdotool getwindowgeometry --shell "$message")"
awk -v x="$X" -v y="$Y" -v w="$WIDTH" -v h="$HEIGHT" \
  'BEGIN { dx = x + w / 2 - 512; dy = y + h / 2 - 384; exit !(dx * dx <= 4 && dy * dy <= 4) }' ||
  fail "the message window at $X,$Y ${WIDTH}x$HEIGHT is not centred on the screen"
xdotool key alt+x
gone '^Decrypt using System'

# Edit > Save and the "Saved" box answered; the FTP window, active again, asks for a site once
# more, and then takes away its hand-over files.
focus "$editor"
xdotool key alt+e s
answer 'Saved'
gone '^Editing '
answer 'No Setups Defined'
ftpdir="$CORVANE_DRIVE_C/quorix/ftp"
timeout 30 bash -c "while [ -e '$ftpdir/edit.dat' ] || [ -e '$ftpdir/editdone' ]; do sleep 0.05; done" ||
  fail "the FTP window left edit.dat or editdone behind"

expected=$(printf 'Dear Ann,\r\nthe letter left on Monday.\r\nKind regards, Bo' | od -c)
got=$(od -c "$letter")
[ "$got" = "$expected" ] || fail "the saved file holds
$got
expected
$expected"
echo "saved as typed, with CR LF line ends"
