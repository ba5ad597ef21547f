#!/usr/bin/env bash
# Starts vsftpd on a loopback address of its own with a configuration of its own (anonymous
# logins that may store into up/), runs the transfer benchmark ($1) against it, stops it.
# The server's files are in memory where the machine has it, as the program's are: on a disk,
# the server answered the command after an upload as late as 400 ms, as its disk allowed, and
# that wait, not the program, made the figures.
set -euo pipefail
program="$1"
address=127.0.0.200
port=2121
if [ -d /dev/shm ]; then work=$(mktemp -d -p /dev/shm); else work=$(mktemp -d); fi
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/root/up" "$work/empty"
chown root:root "$work/root" "$work/empty"
chmod 555 "$work/root"
chmod 777 "$work/root/up"
chmod 755 "$work/empty"
cat >"$work/vsftpd.conf" <<CONF
listen=YES
listen_address=$address
listen_port=$port
background=NO
anonymous_enable=YES
local_enable=NO
write_enable=YES
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_other_write_enable=YES
anon_world_readable_only=NO
anon_umask=022
anon_root=$work/root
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
  if curl -s -o /dev/null "ftp://$address:$port/"; then break; fi
  kill -0 "$server" 2>/dev/null || { cat "$work/server.out" >&2; exit 1; }
  sleep 0.1
done
"$program" "$address" "$port" up
