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
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common/bench.sh"
bench_need vsftpd curl
work=$(mktemp -d -p "${TMPDIR:-/var/tmp}" corvane-listing-XXXXXX)
cleanup() {
  bench_stop_vsftpd
  rm -rf "$work"
}
trap cleanup EXIT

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
  # Port 21: the window's site click always dials it.
  bench_start_vsftpd "$work" "$root" 21
  "$program" "$server_address" anonymous bench@ "$size"
  bench_stop_vsftpd
  chmod 755 "$root"
  rm -rf "$root"
done
