#!/usr/bin/env bash
# Builds what `make bench-web` measures the site against, into WEB_BUILD_DIR/bench:
#   baseline/  the site as revision REV of this repository builds it (the page before it
#              fetched its pictures lazily), from a copy of that revision's tree;
#   fifteen/   SGT Fifteen's web page, from Debian's sgt-puzzles source package (through the
#              private apt configuration of tools/web/build-deps.sh), built with its own CMake
#              and emscripten front end: another author's puzzle, used only as a measuring stick;
#   named/     the site's program relinked with its functions' names, and a table of which
#              library defines each name, to split the WebAssembly by library.
# Each is built again only when what it comes from has changed.
#
# Usage: bench/web/yardsticks.sh WEB_BUILD_DIR REV
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
web="$(cd "$1" && pwd)"
rev="$2"
bench="$web/bench"
jobs="${JOBS:-8}"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
mkdir -p "$bench"

# --- the baseline ----------------------------------------------------------------------------
base="$bench/baseline"
commit="$(git -C "$root" rev-parse --verify "$rev^{commit}")"
if [ "$(cat "$base/.commit" 2>/dev/null)" != "$commit" ]; then
  echo "yardsticks: building the baseline site of $commit"
  rm -rf "$base"
  mkdir -p "$base/src" "$base/web/deps"
  git -C "$root" archive "$commit" | tar -x -C "$base/src"
  # The same libraries, when the revision builds them the same way (build-deps.sh checks).
  cp -a "$web/deps/prefix" "$base/web/deps/prefix"
  make -C "$base/src" web BUILD="$base/native" WEB_BUILD="$base/web" JOBS="$jobs" > "$base/build.log" 2>&1 ||
    { tail -30 "$base/build.log" >&2; exit 1; }
  echo "$commit" > "$base/.commit"
fi

# --- SGT Fifteen -----------------------------------------------------------------------------
fifteen="$bench/fifteen"
apt_config="$web/deps/apt/apt.conf"
[ -f "$apt_config" ] || { echo "yardsticks: $apt_config is missing (make web makes it)" >&2; exit 1; }
aptp() { APT_CONFIG="$apt_config" apt-get -q "$@"; }
version="$(dpkg-query -W -f='${Version}' sgt-puzzles 2>/dev/null || true)"
if [ -z "$version" ]; then
  aptp update > "$bench/apt-update.log" 2>&1
  version="$(APT_CONFIG="$apt_config" apt-cache showsrc sgt-puzzles | sed -n 's/^Version: //p' | sort -V | tail -1)"
fi
if [ "$(cat "$fifteen/.version" 2>/dev/null)" != "$version" ]; then
  echo "yardsticks: building SGT Fifteen's page from sgt-puzzles $version"
  rm -rf "$fifteen"
  mkdir -p "$fifteen/src" "$fifteen/site"
  (cd "$fifteen/src" && aptp source "sgt-puzzles=$version") > "$fifteen/source.log" 2>&1 ||
    { aptp update > "$bench/apt-update.log" 2>&1 && (cd "$fifteen/src" && aptp source "sgt-puzzles=$version") > "$fifteen/source.log" 2>&1; } ||
    { tail -20 "$fifteen/source.log" >&2; exit 1; }
  tree="$(find "$fifteen/src" -mindepth 1 -maxdepth 1 -type d -name 'sgt-puzzles-*' | head -1)"
  { emcmake cmake -S "$tree" -B "$fifteen/build" -DCMAKE_BUILD_TYPE=Release &&
    cmake --build "$fifteen/build" -j "$jobs" --target fifteen; } > "$fifteen/build.log" 2>&1 ||
    { tail -30 "$fifteen/build.log" >&2; exit 1; }
  (cd "$fifteen/site" && perl "$tree/html/jspage.pl" --jspath=./ /dev/null "$tree/html/fifteen.html")
  cp "$fifteen/build/fifteen.js" "$fifteen/build/fifteen.wasm" "$fifteen/site/"
  echo "$version" > "$fifteen/.version"
fi

# --- the program with names ------------------------------------------------------------------
named="$bench/named"
if [ ! -f "$named/tessarine.wasm" ] || [ "$web/site/tessarine.wasm" -nt "$named/tessarine.wasm" ]; then
  echo "yardsticks: relinking the program with its functions' names"
  rm -rf "$named"
  mkdir -p "$named"
  link="$(sed -e "s| -o tessarine.js | --profiling-funcs -o $named/tessarine.js |" "$web/cmake/CMakeFiles/tessarine.dir/link.txt")"
  (cd "$web/cmake" && eval "$link") > "$named/link.log" 2>&1 || { tail -20 "$named/link.log" >&2; exit 1; }
  # Which library defines each function (by the name the relink gives it, demangled): the
  # site's libraries, the platform's and the game's.
  for a in "$web"/deps/prefix/lib/*.a "$web"/cmake/platform/*.a "$web"/cmake/*.a; do
    lib="$(basename "$a" .a)"
    emnm --defined-only --demangle -j "$a" 2>/dev/null | sed -e "s|^|${lib#lib}\t|"
  done > "$named/symbols.tsv"
fi
