#!/usr/bin/env bash
# Installs the Debian packages that korvel needs, when any is missing.
#
#   install-deps.sh play   what building and playing need: compiler, cmake, curses
#   install-deps.sh test   that, and what the tests need (the default)
#   install-deps.sh web    what building plays, and emscripten for the web page
#
# Safe to run again: it does nothing when everything is there.
set -euo pipefail

play_packages=(g++ cmake make pkg-config libncurses-dev libspectrum-dev opense-basic)
test_packages=(libgtest-dev libvterm-dev libpng-dev fuse-emulator-utils groff-base locales strace)
web_packages=(emscripten)

case ${1:-test} in
  play) packages=("${play_packages[@]}") ;;
  test) packages=("${play_packages[@]}" "${test_packages[@]}") ;;
  web) packages=("${play_packages[@]}" "${web_packages[@]}") ;;
  *) echo "usage: $0 [play|test|web]" >&2; exit 2 ;;
esac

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
