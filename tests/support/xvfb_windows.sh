# Sourced after xvfb.sh by the tests that drive the real program's windows: failing with the
# program's log, and waiting (bounded) for a window to come or go.
fail() { echo "$*" >&2; cat "$work/app.log" >&2 2>/dev/null || true; exit 1; }

# The id of the visible window whose caption matches, once it is mapped (bounded wait).
window() {
  local id
  id=$(find_window "$1" 30) || true
  [ -n "$id" ] || fail "no window captioned /$1/ appeared"
  echo "$id"
}
gone() {
  timeout 30 bash -c "while xdotool search --onlyvisible --name '$1' >/dev/null; do sleep 0.05; done" ||
    fail "the window /$1/ did not close"
}

# The FTP window carries the main window's caption: it is the visible window of that caption
# other than the main window `$1` (bounded wait).
ftp_window() {
  local id found=
  for _ in $(seq 1 300); do
    for id in $(xdotool search --onlyvisible --name '^Quorix Encryption FTP v4\.0$'); do
      [ "$id" != "$1" ] && found=$id
    done
    [ -n "$found" ] && break
    sleep 0.05
  done
  [ -n "$found" ] || fail "the FTP window never appeared"
  echo "$found"
}
