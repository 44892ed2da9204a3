#!/usr/bin/env bash
# Installs the Debian packages Ombrix needs to build, test and benchmark, skipping those already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libarchive-dev qt6-base-dev qcoro-qt6-dev adwaita-icon-theme libqt6svg6
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libarchive-tools 7zip unzip zip hyperfine time
  xdg-utils fonts-noto-color-emoji acl attr
  desktop-file-utils shared-mime-info xvfb xdotool x11-utils openbox imagemagick python3
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
