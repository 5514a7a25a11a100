#!/usr/bin/env bash
# Installs, with apt-get, whatever the build and the tests need and is missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git clang-14 libclang-rt-14-dev libfuzzer-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  zlib1g-dev libjpeg62-turbo-dev libpng-dev libtiff-dev libgif-dev libopenjp2-7-dev libraw-dev libwmf-dev
  libfontconfig-dev libfreetype-dev libagg-dev libpugixml-dev libpixman-1-dev
  fonts-open-sans fonts-roboto-unhinted fonts-dejavu-core fonts-urw-base35 plasma-workspace-wallpapers
  qt6-translations-l10n
  xvfb xauth openssl poppler-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
