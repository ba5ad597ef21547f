#!/usr/bin/env bash
# Installs what building, running and testing Corvane need on Debian 12 (as root).
# With --missing it only prints the packages not yet installed, one a line, and installs nothing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config lld
  # The test build's compiler, and its sanitizers' run times (only recommended by clang, so
  # not installed with it here).
  clang libclang-rt-14-dev
  qt6-base-dev libxcb1-dev libicu-dev libgl-dev fonts-dejavu-core fonts-liberation2
  libcurl4-openssl-dev libsodium-dev libssl-dev openssl
  libgtest-dev libgmock-dev
  python3-pyftpdlib microsocks vsftpd curl
  # The benchmarks' peers.
  gnupg
  xvfb xdotool x11-apps imagemagick openbox
  clang-format
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${1:-}" = "--missing" ]; then
  ((${#missing[@]})) && printf '%s\n' "${missing[@]}"
  exit 0
fi
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
