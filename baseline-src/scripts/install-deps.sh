#!/usr/bin/env bash
# Installs the Debian packages that building and testing korvel need, when any is missing.
# Safe to run again: it does nothing when everything is there.
set -euo pipefail

packages=(g++ cmake make pkg-config libncurses-dev libgtest-dev libvterm-dev
          fuse-emulator-utils libspectrum-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
