#!/usr/bin/env bash
# Builds the web site into WEB/site: the libraries (build-deps.sh, cached), the data file's
# files (the standard pictures, painted by the native build's resgen, and the fonts), the
# program with emscripten, and the page around it.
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

# The page's file system, as the data file carries it.
data="$web/data"
pictures="$data/device/Program Files/Tessarine/Pictures"
fonts="$data/usr/share/wine/fonts"
stage="$web/data.new"
rm -rf "$stage"
mkdir -p "$stage/device/Program Files/Tessarine/Pictures" "$stage/usr/share/wine/fonts" "$web/res"
"$native/tools/resgen/resgen" --assets "$root/tools/resgen/assets" --picture-list "$root/tools/web/pictures.txt" \
  --res "$web/res" --pictures "$stage/device/Program Files/Tessarine/Pictures"
cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf "$stage/usr/share/wine/fonts/"
# Only a changed file is replaced, so that an unchanged data file is not packed again.
mkdir -p "$data"
if ! diff -r -q "$stage" "$data" > /dev/null 2>&1; then
  rm -rf "$data"
  mv "$stage" "$data"
else
  rm -rf "$stage"
fi
[ -d "$pictures" ] && [ -f "$fonts/tahoma.ttf" ]

# The web preset (CMakePresets.json: emscripten's toolchain, Release), with this run's folders.
cmake --preset web -S "$root" -B "$web/cmake" -DTESS_WEB_PREFIX="$web/deps/prefix" \
  -DTESS_HOST_BUILD="$native" -DTESS_WEB_DATA="$data" > "$web/configure.log" 2>&1 ||
  { cat "$web/configure.log" >&2; exit 1; }
cmake --build "$web/cmake" -j "$jobs" -- --no-print-directory

site="$web/site"
mkdir -p "$site"
page="$root/platform/device/web/page"
cp "$page/index.html" "$page/page.js" "$page/page.css" "$site/"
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
echo "web: the site is in $site"
