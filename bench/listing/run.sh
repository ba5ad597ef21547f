#!/usr/bin/env bash
# Starts vsftpd on a free loopback address of its own, port 21 (the FTP window always dials
# port 21), serving a folder of empty files, and runs the listing benchmark ($1) against it,
# for each size given ($2 and on; 100000 and 1000000 when none is given). The folder lies on
# the disk, made afresh for each size and removed at the end.
set -euo pipefail
program="$1"
shift
sizes=("$@")
((${#sizes[@]} > 0)) || sizes=(100000 1000000)
# The server and the peer, installed when missing (scripts/deps.sh installs both as well).
need() {
  if command -v "$1" >/dev/null || [ -x "/usr/sbin/$1" ]; then return 0; fi
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y "$1" >/dev/null; else sudo apt-get install -y "$1" >/dev/null; fi
}
need vsftpd
need curl
work=$(mktemp -d -p "${TMPDIR:-/var/tmp}" corvane-listing-XXXXXX)
server=""
stop_server() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  server=""
}
cleanup() {
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/empty"
chmod 755 "$work/empty"

# vsftpd on 127.77.X.Y:21, the first such address nothing else holds; sets `address`.
start_server() {
  local root="$1"
  for _ in $(seq 1 40); do
    address="127.77.$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1))"
    cat >"$work/vsftpd.conf" <<CONF
listen=YES
listen_address=$address
listen_port=21
background=NO
anonymous_enable=YES
local_enable=NO
write_enable=NO
anon_root=$root
no_anon_password=YES
seccomp_sandbox=NO
secure_chroot_dir=$work/empty
pasv_enable=YES
pasv_address=$address
xferlog_enable=NO
ftp_username=ftp
CONF
    /usr/sbin/vsftpd "$work/vsftpd.conf" >"$work/server.out" 2>&1 &
    server=$!
    for _ in $(seq 1 100); do
      # A login without a listing: the server is up and it is ours.
      if curl -s -o /dev/null --max-time 5 -I "ftp://$address/"; then return 0; fi
      kill -0 "$server" 2>/dev/null || break
      sleep 0.1
    done
    stop_server  # the address was taken (or the server did not come up): another one
  done
  cat "$work/server.out" >&2
  return 1
}

for size in "${sizes[@]}"; do
  root="$work/root"
  rm -rf "$root"
  mkdir "$root"
  # Empty files named as a program's output might be, in the order the disk returns them.
  /usr/bin/python3 - "$root" "$size" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL
for i in range(n):
    os.close(os.open(os.path.join(root, "file%07d.dat" % i), flags, 0o644))
PY
  chown root:root "$root"
  chmod 555 "$root"
  start_server "$root"
  "$program" "$address" anonymous bench@ "$size"
  stop_server
  chmod 755 "$root"
  rm -rf "$root"
done
