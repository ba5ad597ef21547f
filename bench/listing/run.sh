#!/usr/bin/env bash
# Starts a real FTP server (pyftpdlib) on a free loopback address, port 21, serving a folder
# of $2 files (100000 when not given), and runs the listing benchmark ($1) against it.
set -euo pipefail
program="$1"
size="${2:-100000}"
work=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
/usr/bin/python3 - "$work" "$size" >"$work/server.out" 2>&1 <<'PY' &
import errno, os, socket, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

work = sys.argv[1]
root = os.path.join(work, "root")
os.mkdir(root)
for i in range(int(sys.argv[2])):
    open(os.path.join(root, "file%06d.dat" % i), "w").close()
authorizer = DummyAuthorizer()
authorizer.add_user("bench", "bench-pw", root, perm="elr")
FTPHandler.authorizer = authorizer
for n in range(250, 1, -1):
    address = "127.0.0.%d" % n
    sock = socket.socket()
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        sock.bind((address, 21))
    except OSError as e:
        sock.close()
        if e.errno == errno.EADDRINUSE:
            continue
        raise
    break
server = FTPServer(sock, FTPHandler)
with open(os.path.join(work, "address.tmp"), "w") as f:
    f.write(address)
os.rename(os.path.join(work, "address.tmp"), os.path.join(work, "address"))
server.serve_forever()
PY
server=$!
for _ in $(seq 1 3000); do
  [ -f "$work/address" ] && break
  kill -0 "$server" 2>/dev/null || { cat "$work/server.out" >&2; exit 1; }
  sleep 0.1
done
[ -f "$work/address" ] || { echo "the FTP server did not start" >&2; exit 1; }
"$program" "$(cat "$work/address")" bench bench-pw "$size"
