#!/usr/bin/env bash
# Sets up and runs every test: installs what is missing, builds with clang, AddressSanitizer and
# UBSan, and runs the whole suite headless; then names the ten slowest tests.
#
#   bash scripts/test.sh [--quick] [CTEST_ARGS...]
#
# The installation medium's test (label `medium`) installs from a medium laid out from this
# build's programs; --quick leaves it out, for a shorter run while working.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
medium=()
if [ "${1:-}" = "--quick" ]; then
  medium=(-LE medium)
  shift
fi
bash "$top/scripts/deps.sh"
# Sources that differ from .clang-format fail the run, before anything is built.
bash "$top/scripts/format.sh" --check
# So do includes and links between folders that README.md's folder map does not name.
/usr/bin/python3 "$top/scripts/check-layout.py"
build="$top/build-test"
# The suite is built by clang: with its precompiled headers it compiles the tests in about half
# the time GCC takes, and that build is most of the run. The builds of the program for its users
# (run.sh, medium.sh, the Release build of test-hard.sh) stay on GCC: the sources stay
# warning-free under both. A build folder keeps the compiler it was first configured with: one configured with
# another (build-test/ of earlier checkouts was GCC's) is started afresh.
cc=$(command -v clang)
cxx=$(command -v clang++)
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
if [ -f "$build/CMakeCache.txt" ] &&
  { [ "$(cached CMAKE_C_COMPILER)" != "$cc" ] || [ "$(cached CMAKE_CXX_COMPILER)" != "$cxx" ]; }; then
  echo "$build was configured with another compiler; starting it afresh with clang"
  rm -rf "$build"
fi
# The benchmarks are left to bench/run, which builds them in Release (and scripts/test-hard.sh
# builds them with the rest): sanitized and unoptimised here, they would measure nothing. Debug
# information is line tables only: enough for the sanitizers' reports to name file and line, and
# a sixth less compiling than full.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_WERROR=ON \
  -DCORVANE_PCH=ON -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCORVANE_BENCH=OFF \
  -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only >/dev/null
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
rc=0
ctest --output-on-failure -j "$(nproc)" "${medium[@]}" "$@" | tee "$build/ctest.log" || rc=$?
echo "Slowest tests (seconds):"
# (sed, not head, takes the first ten: it reads to the end, so sort never writes into a
# closed pipe and the script's status stays the suite's)
sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/p' "$build/ctest.log" |
  sort -rn | sed -n '1,10p'
exit "$rc"
