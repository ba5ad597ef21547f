#!/usr/bin/env bash
# Formats every C++ source of the project as .clang-format says.
#   scripts/format.sh           rewrites the files that differ
#   scripts/format.sh --check   changes nothing; lists the files that differ and fails if any do
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is missing: bash scripts/deps.sh"; exit 2; }
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  # One clang-format for all files: it names each place that differs.
  rc=0
  report=$(clang-format --dry-run --Werror --style=file "${files[@]}" 2>&1) || rc=$?
  mapfile -t differ < <(printf '%s\n' "$report" |
    sed -nE 's/^(.+):[0-9]+:[0-9]+: error: code should be clang-formatted.*/\1/p' | sort -u)
  if ((${#differ[@]})); then
    echo "These files differ from .clang-format (run: bash scripts/format.sh):"
    printf '  %s\n' "${differ[@]}"
    exit 1
  fi
  # Anything else it could not do (a file it cannot read) fails the check too.
  [ "$rc" -eq 0 ] || { printf '%s\n' "$report" | tail -n 20; exit 1; }
  echo "Every source is formatted."
else
  clang-format --style=file -i "${files[@]}"
fi
