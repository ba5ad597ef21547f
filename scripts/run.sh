#!/usr/bin/env bash
# Sets up and starts Corvane: installs what is missing, builds, makes sure drive C has the
# folders an installation has, and starts the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF >/dev/null
cmake --build "$top/build" --target corvane
# The folders the installer would create, owner-only, so a new user can create a key set.
drive_c=${CORVANE_DRIVE_C:-$HOME/.local/share/corvane/drive_c}
for folder in quorix quorix/ftp quorix/ftp/system quorix/ftp/tmp quorix/ftp/help; do
  mkdir -p "$drive_c/$folder"
  chmod 700 "$drive_c/$folder"
done
exec "$top/build/app/corvane" "$@"
