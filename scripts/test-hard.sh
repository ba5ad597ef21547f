#!/usr/bin/env bash
# Runs the whole suite on a scratch clone, several times in a row, in the conditions that once
# made it fail on machines where the program worked:
#   (a) a desktop's fonts installed besides those of scripts/deps.sh (fonts-noto-core,
#       fonts-noto-mono, fonts-dejavu);
#   (b) every core busy with other work;
#   (c) the checkout in a folder that only its owner may enter (mode 0700).
# The suite must give the same answer there as anywhere. First, the Release build that users get
# (and that the suite itself does not make) must build without a single warning, and the
# cipher's tests must pass on it. Not for CI: it loads the machine on purpose and takes a while.
#
#   bash scripts/test-hard.sh [RUNS] [TEST_SH_ARGS...]     (as root, like scripts/test.sh)
#
# Fonts that are not installed are laid over /usr/share/fonts in a private mount namespace, so
# the machine itself is left as it was. The suite runs in a private network namespace too (its
# servers listen on 127.0.0.N port 21), so it may run beside another suite.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
shift || true
[ "$(id -u)" -eq 0 ] || { echo "run as root, like scripts/test.sh" >&2; exit 2; }
bash "$top/scripts/deps.sh"

scratch=$(mktemp -d)
busy=()
cleanup() {
  local pid
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

# (c) mktemp's folder is the owner's alone; the clone lies inside it.
chmod 0700 "$scratch"
git clone -q "$top" "$scratch/corvane"
echo "clone: $scratch/corvane (folder mode $(stat -c %a "$scratch"))"

# The Release build, warnings as errors: -O2 finds what the suite's unoptimised build cannot.
# It is GCC's, as the users' is, while the suite is built by clang: so the cipher's tests run
# here too, on the kernels as the users' compiler makes them.
echo "== Release build, warnings as errors; the cipher's tests on it"
cmake -S "$scratch/corvane" -B "$scratch/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCORVANE_WERROR=ON >/dev/null
cmake --build "$scratch/release" >"$scratch/release.log" 2>&1 || {
  tail -n 40 "$scratch/release.log"; echo "the Release build failed"; exit 1; }
ctest --test-dir "$scratch/release/tests/cipher" -j "$(nproc)" >"$scratch/release-cipher.log" 2>&1 || {
  grep -E "Failed|tests passed" "$scratch/release-cipher.log"
  echo "the cipher's tests failed on the Release build"; exit 1; }
grep -E "tests passed" "$scratch/release-cipher.log"

# (a) The desktop's fonts: the packages themselves where they are not installed.
fonts=$scratch/fonts
mkdir -p "$fonts/debs" "$fonts/root"
font_packages=(fonts-noto-core fonts-noto-mono fonts-dejavu fonts-dejavu-extra)
missing=()
for p in "${font_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "fonts laid over /usr/share/fonts for these runs: ${missing[*]}"
  (cd "$fonts/debs" && apt-get download -qq "${missing[@]}" 2>/dev/null)
  for deb in "$fonts"/debs/*.deb; do dpkg-deb -x "$deb" "$fonts/root"; done
fi
mkdir -p "$fonts/root/usr/share/fonts" "$fonts/cache"

# (b) One busy loop per core, for as long as the runs last.
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  busy+=($!)
done
echo "busy loops: ${#busy[@]} on $(nproc) cores"

# Each run: the suite in private mount and network namespaces, the extra fonts laid over the
# machine's and fontconfig's caches kept private.
run_once() {
  unshare --mount --net bash -c '
    set -e
    ip link set lo up
    mount -t overlay overlay -o "lowerdir=$1/root/usr/share/fonts:/usr/share/fonts" /usr/share/fonts
    mount -t tmpfs tmpfs /var/cache/fontconfig
    export XDG_CACHE_HOME=$1/cache
    fc-list | wc -l | xargs echo "fonts seen by the machine:"
    cd "$2"
    shift 2
    bash scripts/test.sh "$@"
  ' run "$fonts" "$scratch/corvane" "$@"
}

status=0
summary=()
for n in $(seq "$runs"); do
  echo "== run $n of $runs"
  start=$(date +%s)
  rc=0
  run_once "$@" 2>&1 | tee "$scratch/run$n.log" || rc=$?
  seconds=$(($(date +%s) - start))
  result=$(grep -E "tests passed, [0-9]+ tests failed out of" "$scratch/run$n.log" | tail -n 1)
  summary+=("run $n: ${result:-no result} (exit $rc, ${seconds} s, load $(cut -d' ' -f1-3 /proc/loadavg))")
  [ "$rc" -eq 0 ] || status=1
done
echo "== summary"
printf '%s\n' "${summary[@]}"
exit "$status"
