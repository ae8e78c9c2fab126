#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the game need.
# Only missing packages are installed; sudo is used when not running as root.
#
# Usage: tools/setup.sh [SET]...   with no set, what `make run` and `make test` need; the web
# sets only for their own targets:
#   web       the web site's build (`make web`): emscripten, and dpkg-dev for the sources
#   test-web  the web tests (`make test-web`): Debian's chromium and node, which drive it
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libfreetype-dev libfontconfig-dev
  libjpeg62-turbo-dev libjpeg-turbo-progs libgif-dev libpng-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  fonts-wine fonts-dejavu-core
  xvfb xdotool x11-apps
  sgt-puzzles libx11-dev libxdamage-dev libxfixes-dev
)
web_packages=(emscripten binaryen dpkg-dev python3)
test_web_packages=(chromium nodejs)
for set in "$@"; do
  case "$set" in
    web) packages+=("${web_packages[@]}") ;;
    test-web) packages+=("${web_packages[@]}" "${test_web_packages[@]}") ;;
    *) echo "setup: unknown set '$set' (web, test-web)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
