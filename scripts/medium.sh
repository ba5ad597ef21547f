#!/usr/bin/env bash
# Builds the installation medium: a folder holding the installer `corvane-setup`, the program
# `corvane` and the run-time files the program needs that a plain Debian 12 desktop does not
# have (Qt 6, libcurl, libsodium and what they pull in beyond such a desktop, the window
# system's plugin). The installer is run from that folder.
#
#   bash scripts/medium.sh DIR [BUILD_DIR]
#   bash scripts/medium.sh --from BUILD_DIR DIR
#
# DIR must be empty, missing, or an earlier medium (it is then laid out anew). BUILD_DIR is the
# Release build folder (build-medium/ by default); giving an existing one rebuilds only what
# changed. With --from, the medium takes the programs of a build that is already made, as it
# stands (the test suite lays out its medium from its own build), and nothing is built.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: bash scripts/medium.sh DIR [BUILD_DIR] | --from BUILD_DIR DIR"
from=
if [ "${1:-}" = "--from" ]; then
  [ $# -eq 3 ] || { echo "$usage" >&2; exit 2; }
  from=$2
  shift 2
fi
[ $# -ge 1 ] || { echo "$usage" >&2; exit 2; }
medium=$1
build=${from:-${2:-$top/build-medium}}
list_name=runtime.lst

bash "$top/scripts/deps.sh"

if [ -e "$medium" ] && [ -n "$(ls -A "$medium")" ]; then
  if [ ! -f "$medium/$list_name" ]; then
    echo "$medium is not empty and holds no earlier medium; refusing to lay one out there" >&2
    exit 1
  fi
  find "$medium" -mindepth 1 -delete
fi
mkdir -p "$medium"
medium=$(cd "$medium" && pwd)

if [ -z "$from" ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF \
    -DCORVANE_SANITIZE=OFF "${launcher[@]}" >/dev/null
  cmake --build "$build" --target corvane corvane-installer
fi

program=$build/app/corvane
installer=$build/installer/forms/corvane-setup
for f in "$program" "$installer"; do
  [ -x "$f" ] || { echo "$f is not built" >&2; exit 1; }
done
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || qmake6 -query QT_INSTALL_PLUGINS) || {
  echo "Qt's plugin folder cannot be found (neither qtpaths6 nor qmake6 answers)" >&2; exit 1; }
xcb_plugin=$plugins/platforms/libqxcb.so
[ -f "$xcb_plugin" ] || { echo "the Qt platform plugin $xcb_plugin is missing" >&2; exit 1; }

# Packages that every Debian 12 desktop has: the C library, the C++ run time, X11 and its
# basic xcb extensions, OpenGL dispatch, fonts, GLib, D-Bus, TLS, Kerberos, LDAP, compression,
# ICU. Their libraries are left to the desktop; everything else that the program loads is
# carried. Carrying a library the desktop has as well is harmless, leaving out one it lacks
# is not, so the list holds only what a desktop cannot run without.
desktop_packages=(
  libc6 libgcc-s1 libstdc++6 libgomp1 zlib1g liblzma5 liblz4-1 libzstd1 libbz2-1.0 libbrotli1
  libglib2.0-0 libffi8 libpcre2-8-0 libselinux1 libmount1 libblkid1 libuuid1
  libdbus-1-3 libsystemd0 libcap2 libgcrypt20 libgpg-error0 libbsd0 libmd0
  libx11-6 libx11-xcb1 libxau6 libxdmcp6 libsm6 libice6 libxext6 libxrender1
  libxcb1 libxcb-render0 libxcb-shm0 libxcb-randr0 libxcb-xfixes0 libxcb-shape0 libxcb-sync1
  libxcb-xkb1 libxkbcommon0
  libglvnd0 libgl1 libglx0 libegl1 libopengl0
  libfontconfig1 libfreetype6 libpng16-16 libexpat1 libharfbuzz0b libgraphite2-3 libicu72
  libssl3 libgnutls30 libnettle8 libhogweed6 libgmp10 libp11-kit0 libtasn1-6 libidn2-0
  libunistring2 libkrb5-3 libgssapi-krb5-2 libk5crypto3 libkrb5support0 libcom-err2
  libkeyutils1 libsasl2-2 libldap-2.5-0 libnghttp2-14 libpsl5
)

is_desktop_package() {
  local p
  for p in "${desktop_packages[@]}"; do [ "$p" = "$1" ] && return 0; done
  return 1
}

# Every library the program, the installer and the plugin load: the name they ask for and
# the file it resolves to here.
declare -A found=()
while read -r name arrow path _; do
  [ "$arrow" = "=>" ] || continue
  [ "$path" != "not" ] || { echo "library $name is not found on this machine" >&2; exit 1; }
  found[$name]=$path
done < <(ldd "$program" "$installer" "$xcb_plugin")

# The Debian package of each file, asked of dpkg once for all: /lib is a link to /usr/lib,
# and dpkg knows a file by one of its names only.
declare -A owner=()
candidates=()
for path in "${found[@]}"; do
  real=$(readlink -f "$path")
  candidates+=("$path" "/usr$path" "$real" "/usr$real")
done
while IFS= read -r line; do
  case $line in diversion*) continue ;; esac
  owner[${line#*: }]=${line%%[:,]*}
done < <(dpkg -S "${candidates[@]}" 2>/dev/null || true)

declare -A carried=()
for name in "${!found[@]}"; do
  path=${found[$name]}
  real=$(readlink -f "$path")
  package=
  for c in "$path" "/usr$path" "$real" "/usr$real"; do
    [ -n "${owner[$c]+x}" ] && { package=${owner[$c]}; break; }
  done
  if [ -n "$package" ] && is_desktop_package "$package"; then continue; fi
  carried[$name]=$path
done

install -m 0755 "$installer" "$medium/corvane-setup"
install -m 0755 "$program" "$medium/corvane"
: >"$medium/$list_name"
for name in $(printf '%s\n' "${!carried[@]}" | sort); do
  install -m 0644 "$(readlink -f "${carried[$name]}")" "$medium/$name"
  echo "$name" >>"$medium/$list_name"
done
mkdir -p "$medium/platforms"
install -m 0644 "$xcb_plugin" "$medium/platforms/libqxcb.so"
echo "platforms/libqxcb.so" >>"$medium/$list_name"
# Qt looks for its plugins where this file says: beside the program, not in the build
# machine's Qt folder.
printf '[Paths]\nPrefix = .\nPlugins = .\n' >"$medium/qt.conf"
echo "qt.conf" >>"$medium/$list_name"

echo "medium: $medium"
echo "run-time files: $(wc -l <"$medium/$list_name")"
