#!/usr/bin/env bash
# Installs the Debian 12 packages the game, its tests and its tools need,
# only those still missing; apt-get through sudo when not root.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache clang libclang-rt-14-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev zlib1g-dev libglm-dev libsquish-dev libfontconfig-dev libcli11-dev fonts-dejavu-core fonts-ipafont-gothic timgm6mb-soundfont
  libenet-dev libminiupnpc-dev libnatpmp-dev miniupnpd-nftables nftables iproute2
  qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick python3
  desktop-file-utils appstream dpkg-dev file fakeroot groff-base qt6-qpa-plugins lintian
  qt6-tools-dev qt6-l10n-tools qt6-wayland weston
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
