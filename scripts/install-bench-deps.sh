#!/usr/bin/env bash
# Installs the peer tools that bench/peers.sh compares our kernels with: the libvips
# command-line tools and ImageMagick, both from Debian. Only the benchmark comparison needs
# them; building and testing the program do not, so scripts/install-deps.sh leaves them out.
# Idempotent; runs as root (or through sudo).
set -euo pipefail

PACKAGES=(libvips-tools imagemagick)

exec bash "$(dirname "$0")/apt-install.sh" install-bench-deps "${PACKAGES[@]}"
