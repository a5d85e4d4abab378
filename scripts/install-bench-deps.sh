#!/usr/bin/env bash
# Installs the peer tools that bench/peers.sh compares our kernels with: the libvips
# command-line tools and ImageMagick, both from Debian. Only the benchmark comparison needs
# them; building and testing the program do not, so scripts/install-deps.sh leaves them out.
# Idempotent; runs as root (or through sudo).
set -euo pipefail

PACKAGES=(libvips-tools imagemagick)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-bench-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-bench-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
