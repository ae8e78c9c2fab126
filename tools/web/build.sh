#!/usr/bin/env bash
# Builds the web site into WEB/site: the libraries (build-deps.sh, cached), the standard
# pictures (painted by the native build's resgen), the data file (the fonts), the program
# with emscripten, the page around it, and last the pictures' index and the service worker
# (site.mjs). WEB/device is the device tree the page shows, for the headless device to run
# the same pictures as the page.
#
# Usage: tools/web/build.sh NATIVE_BUILD_DIR WEB_BUILD_DIR
# The native build must have built its host tools and resources (make web sees to it).
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
native="$(cd "$1" && pwd)"
mkdir -p "$2"
web="$(cd "$2" && pwd)"
jobs="${JOBS:-8}"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

"$root/tools/web/build-deps.sh" "$web"

# The data file carries the fonts; the standard pictures are files of the site, fetched
# when the program first opens one.
data="$web/data"
fonts="$data/usr/share/wine/fonts"
device="$web/device"
pictures="$device/Program Files/Tessarine/Pictures"
stage="$web/data.new"
rm -rf "$stage" "$web/device.new"
# The device tree as the page lays it out: My Documents (empty here) and the Pictures.
mkdir -p "$stage/usr/share/wine/fonts" "$web/device.new/Program Files/Tessarine/Pictures" "$web/device.new/My Documents" \
  "$web/res"
"$native/tools/resgen/resgen" --assets "$root/tools/resgen/assets" --picture-list "$root/tools/web/pictures.txt" \
  --res "$web/res" --pictures "$web/device.new/Program Files/Tessarine/Pictures"
cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf "$stage/usr/share/wine/fonts/"
# Only a changed folder is replaced, so that an unchanged data file is not packed again.
replace_if_changed() {  # NEW OLD
  if ! diff -r -q "$1" "$2" > /dev/null 2>&1; then
    rm -rf "$2"
    mv "$1" "$2"
  else
    rm -rf "$1"
  fi
}
replace_if_changed "$stage" "$data"
replace_if_changed "$web/device.new" "$device"
[ -d "$pictures" ] && [ -f "$fonts/tahoma.ttf" ]

# The web preset (CMakePresets.json: emscripten's toolchain, Release), with this run's folders.
cmake --preset web -S "$root" -B "$web/cmake" -DTESS_WEB_PREFIX="$web/deps/prefix" \
  -DTESS_HOST_BUILD="$native" -DTESS_WEB_DATA="$data" > "$web/configure.log" 2>&1 ||
  { cat "$web/configure.log" >&2; exit 1; }
cmake --build "$web/cmake" -j "$jobs" -- --no-print-directory

site="$web/site"
rm -rf "$site"
mkdir -p "$site/pictures"
page="$root/platform/device/web/page"
cp "$page/index.html" "$page/page.js" "$page/page.css" "$page/manifest.webmanifest" "$site/"
for size in 32 192 512; do cp "$web/res/icon-$size.png" "$site/"; done
cp "$pictures"/* "$site/pictures/"
for f in tessarine.js tessarine.wasm tessarine.data; do cp "$web/cmake/$f" "$site/$f"; done
# The licences of what the site carries: the fonts, and the libraries inside the program.
{
  echo "Tessarine in the browser carries the fonts and libraries below, under their own terms."
  echo
  echo "==== Fonts: tahoma.ttf, tahomabd.ttf (Debian package fonts-wine) ===="
  cat /usr/share/doc/fonts-wine/copyright
  for f in "$web"/deps/prefix/share/doc/*.copyright; do
    echo
    echo "==== Library: $(basename "$f" .copyright) ===="
    cat "$f"
  done
} > "$site/licences.txt"
node "$root/tools/web/site.mjs" "$site" "$page/sw.js"
echo "web: the site is in $site"
