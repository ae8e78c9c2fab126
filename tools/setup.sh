#!/usr/bin/env bash
# Installs the Debian packages that a task needs, in named sets:
#
#   tools/setup.sh [SET]...     (no set: game)
#
#   game      building and playing the game (`make run`)
#   deb       game, and making its Debian package (`make deb`)
#   test      deb, and the suite's and the benchmarks' tools (`make test`, `make test-san`)
#   web       game, and the web site's build (`make web`): emscripten, and dpkg-dev for the
#             sources
#   test-web  web, and the web tests (`make test-web`) in three engines: Debian's chromium,
#             firefox-esr and WebKitGTK (webkit2gtk-driver, whose browser runs in Xvfb),
#             and node, which drives them
#
# A set may take in other sets ("@name"); a new task adds its own set below. Only missing
# packages are installed, so a machine that has them all installs nothing; sudo is used when
# not running as root.
set -euo pipefail

declare -A sets
sets[game]="build-essential cmake pkg-config
  libsdl2-dev libx11-dev libfreetype-dev libfontconfig-dev
  libjpeg62-turbo-dev libgif-dev libpng-dev
  fonts-wine fonts-dejavu-core"
sets[deb]="@game dpkg-dev file"  # file: how CPack finds the executables for dpkg-shlibdeps
sets[test]="@deb
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg-turbo-progs
  clang libclang-rt-14-dev clang-format
  xvfb xdotool x11-apps x11-utils openbox
  sgt-puzzles libxdamage-dev libxfixes-dev
  appstream lintian desktop-file-utils man-db"
sets[web]="@game emscripten binaryen dpkg-dev python3"
sets[test-web]="@web chromium firefox-esr webkit2gtk-driver xvfb nodejs"

declare -A seen
packages=()
add_set() {
  local name=$1
  if [ -z "${sets[$name]+x}" ]; then
    echo "tools/setup.sh: no set '$name' (sets: ${!sets[*]})" >&2
    exit 2
  fi
  [ -n "${seen[@$name]+x}" ] && return
  seen[@$name]=1
  local item
  for item in ${sets[$name]}; do
    if [ "${item#@}" != "$item" ]; then
      add_set "${item#@}"
    elif [ -z "${seen[$item]+x}" ]; then
      seen[$item]=1
      packages+=("$item")
    fi
  done
}
if [ $# -eq 0 ]; then
  set -- game
fi
for name in "$@"; do
  add_set "$name"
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
