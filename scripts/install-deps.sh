#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Lumerel needs.
# Idempotent: packages already present are left alone. Runs as root (or through sudo).
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config make
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev qt6-translations-l10n
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libtiff-dev libgif-dev
  libopenjp2-7-dev libexiv2-dev
  libsane-dev libsane1
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra fontconfig
  xvfb xauth
  tango-icon-theme
)

exec bash "$(dirname "$0")/apt-install.sh" install-deps "${PACKAGES[@]}"
