#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need; does nothing when all are
# present, so every other script can call it first.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-translations-l10n          # Qt's own texts (はい/いいえ on a Japanese desktop)
  fonts-ipafont-gothic           # stands in for the Japanese Gothic caption and window face
  fonts-dejavu-core              # stands in for the Western caption face
  xvfb xauth                     # a display for the screenshot script
  imagemagick x11-utils xdotool  # screenshots, their conversion to PNG, key presses
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
