#!/usr/bin/env bash
# Remakes docs/screenshot.png, the README's picture: the game on the headless device, its
# picture folder holding only the standard picture balloons.jpg, played by readme.script.
#
#   tools/screenshot/make-screenshot.sh [BUILD_DIR]     (default: build; run `make` first)
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$repo/build}" && pwd)"
if [ ! -x "$build/tessarine" ] || [ ! -f "$build/Pictures/balloons.jpg" ]; then
  echo "make-screenshot: build the game first (no $build/tessarine or its Pictures)" >&2
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root/Pictures"
cp "$build/Pictures/balloons.jpg" "$work/root/Pictures/"
# The script's shot is written into the working folder.
(cd "$work" && "$build/tessarine" --headless --script "$repo/tools/screenshot/readme.script" \
  --root "$work/root" --module '\Tessarine.exe')
mkdir -p "$repo/docs"
cp "$work/screenshot.png" "$repo/docs/screenshot.png"
echo "wrote $repo/docs/screenshot.png"
