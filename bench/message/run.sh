#!/usr/bin/env bash
# bench/message/run.sh PROGRAM: the message benchmark, with gpg (its peer) installed first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common/bench.sh"
bench_need gnupg
"$@"
