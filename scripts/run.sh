#!/usr/bin/env bash
# Sets up and starts Corvane for the user who runs it: installs what is missing (through sudo
# when that user is not root, saying so first), builds, makes sure drive C has the folders an
# installation has, and starts the program as that user, with drive C in that user's data folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# Said first, before anything is installed or built.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Corvane is a desktop program and needs a display: start it from a desktop session." >&2
  exit 1
fi

missing=$(bash "$top/scripts/deps.sh" --missing | xargs)
if [ -n "$missing" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    bash "$top/scripts/deps.sh"
  elif command -v sudo >/dev/null; then
    echo "Corvane needs these packages: $missing"
    echo "Installing them through sudo, which may ask for your password."
    sudo bash "$top/scripts/deps.sh"
  else
    echo "Corvane needs these packages: $missing" >&2
    echo "Install them as root with: bash $top/scripts/deps.sh" >&2
    exit 1
  fi
fi

# Started through sudo: the packages are in; the program itself runs as the desktop's user,
# not as root, and keeps its files in that user's home.
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  exec sudo -u "$SUDO_USER" -H \
    --preserve-env=DISPLAY,WAYLAND_DISPLAY,XAUTHORITY,XDG_RUNTIME_DIR,CORVANE_DRIVE_C \
    bash "$top/scripts/run.sh" "$@"
fi

# Build beside the sources when this user may write there, else in the user's cache folder
# (a checkout owned by another user, or a build folder an earlier root run left behind).
writable() { if [ -e "$1" ]; then [ -w "$1" ]; else [ -w "$(dirname "$1")" ]; fi; }
build="$top/build"
if ! writable "$build" || { [ -e "$build/CMakeCache.txt" ] && [ ! -w "$build/CMakeCache.txt" ]; }; then
  build="${XDG_CACHE_HOME:-$HOME/.cache}/corvane/build"
fi
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF >/dev/null
cmake --build "$build" --target corvane

# Drive C in the user's data folder, with the folders the installer would create, owner-only,
# so that a new user can create a key set at once.
export CORVANE_DRIVE_C="${CORVANE_DRIVE_C:-${XDG_DATA_HOME:-$HOME/.local/share}/corvane/drive_c}"
for folder in quorix quorix/ftp quorix/ftp/system quorix/ftp/tmp quorix/ftp/help; do
  mkdir -p "$CORVANE_DRIVE_C/$folder"
  chmod 700 "$CORVANE_DRIVE_C/$folder"
done
exec "$build/app/corvane" "$@"
