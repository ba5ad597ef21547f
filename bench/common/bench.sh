# Shell helpers of the benchmarks' scripts (sourced, not run).

# Installs the Debian packages named that are missing (apt-get, as root).
bench_need() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}" >&2
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# Prints "ADDRESS PORT": a loopback address 127.a.b.c chosen at random and a port that is free
# on it (PORT given: that port, on an address where nothing listens on it), so that a second run
# beside this one does not collide with it.
bench_free_loopback() {
  /usr/bin/python3 - "${1:-0}" <<'PY'
import random, socket, sys
want = int(sys.argv[1])
for _ in range(200):
    address = "127.%d.%d.%d" % (random.randint(1, 254), random.randint(0, 255), random.randint(2, 254))
    s = socket.socket()
    try:
        s.bind((address, want))
        print(address, s.getsockname()[1])
        sys.exit(0)
    except OSError:
        pass
    finally:
        s.close()
sys.exit("no free loopback address")
PY
}

# Starts vsftpd for anonymous logins that may store into up/ under ROOT (made here, with its
# owner and modes as vsftpd wants them) on a free loopback address and port (PORT given: that
# port), with its configuration and output in WORK. Sets server_pid, server_address,
# server_port.
bench_start_vsftpd() {
  local work="$1" root="$2" port="${3:-0}" attempt
  mkdir -p "$root/up" "$work/empty"
  chown root:root "$root" "$work/empty"
  chmod 555 "$root"
  chmod 777 "$root/up"
  chmod 755 "$work/empty"
  for attempt in 1 2 3 4 5; do
    read -r server_address server_port < <(bench_free_loopback "$port")
    cat >"$work/vsftpd.conf" <<CONF
listen=YES
listen_address=$server_address
listen_port=$server_port
background=NO
anonymous_enable=YES
local_enable=NO
write_enable=YES
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_other_write_enable=YES
anon_world_readable_only=NO
anon_umask=022
anon_root=$root
no_anon_password=YES
seccomp_sandbox=NO
secure_chroot_dir=$work/empty
pasv_enable=YES
pasv_address=$server_address
xferlog_enable=NO
ftp_username=ftp
CONF
    /usr/sbin/vsftpd "$work/vsftpd.conf" >"$work/server.out" 2>&1 &
    server_pid=$!
    for _ in $(seq 1 100); do
      if curl -s -o /dev/null "ftp://$server_address:$server_port/"; then return 0; fi
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.1
    done
    bench_stop_vsftpd  # taken meanwhile, or not answering: another address
  done
  cat "$work/server.out" >&2
  return 1
}

bench_stop_vsftpd() {
  if [ -n "${server_pid:-}" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  server_pid=""
}
