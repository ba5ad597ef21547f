#!/usr/bin/env bash
# bench/transfer/run.sh PROGRAM [MIB]: runs the transfer benchmark against vsftpd on a free
# loopback address and port, twice: with the server's and the program's files in memory
# (/dev/shm, a quarter of the size), then on a disk (CORVANE_BENCH_DIR, /var/tmp by default),
# each run with a server of its own. MIB (or CORVANE_BENCH_MIB, 1024) is the file's size.
set -euo pipefail
program="$1"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common/bench.sh"
bench_need vsftpd curl
mib="${2:-${CORVANE_BENCH_MIB:-1024}}"
disk="${CORVANE_BENCH_DIR:-/var/tmp}"
if [ "$(stat -f -c %T "$disk")" = tmpfs ]; then
  echo "CORVANE_BENCH_DIR=$disk is in memory; the disk run wants a folder on a disk" >&2
  exit 2
fi
work=""
cleanup() {
  bench_stop_vsftpd
  if [ -n "$work" ]; then rm -rf "$work"; fi
}
trap cleanup EXIT
status=0
for place in /dev/shm "$disk"; do
  [ -d "$place" ] || continue
  work=$(mktemp -d -p "$place" corvane-transfer-XXXXXX)
  size=$mib
  [ "$place" = /dev/shm ] && size=$(((mib + 3) / 4))
  bench_start_vsftpd "$work" "$work/root"
  echo "server: vsftpd on $server_address:$server_port, files in $place"
  CORVANE_BENCH_DIR="$work" CORVANE_BENCH_MIB="$size" \
    "$program" "$server_address" "$server_port" up || status=1
  bench_stop_vsftpd
  rm -rf "$work"
  work=""
done
exit $status
