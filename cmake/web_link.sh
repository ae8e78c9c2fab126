#!/usr/bin/env bash
# Runs a link of the web build (cmake/web.cmake sets it as the launcher of every link).
# emcc's JavaScript tools need acorn, which Debian keeps in /usr/share/nodejs; a node that is
# not Debian's does not look there by itself. The list of functions that never wait names
# every function of the image and font libraries and of the platform's leaf libraries
# (cmake/web_leaves.cmake), many of which the program never links or the optimiser inlines,
# and wasm-opt warns of each name it does not find: those warnings are dropped, every other
# line of the link's output is kept.
set -o pipefail
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
{ "$@" 2>&1 1>&3 3>&- | { grep -v '^warning: Asyncify removelist contained a non-' || true; } >&2; } 3>&1
