#!/usr/bin/env bash
# Checks that every tracked C and C++ file is formatted as .clang-format says; prints the
# files that are not and fails. With --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=check
if [ "${1:-}" = "--fix" ]; then
  mode=fix
elif [ $# -gt 0 ]; then
  echo "usage: tools/check-format.sh [--fix]" >&2
  exit 2
fi

mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
if [ "$mode" = fix ]; then
  # A second pass settles the few layouts that clang-format reaches in two steps.
  for pass in 1 2; do
    printf '%s\0' "${files[@]}" | xargs -0 -n 50 clang-format -i --style=file
  done
  exit 0
fi

unformatted=()
for f in "${files[@]}"; do
  if ! clang-format --style=file --dry-run --Werror "$f" > /dev/null 2>&1; then
    unformatted+=("$f")
  fi
done
if [ ${#unformatted[@]} -gt 0 ]; then
  printf 'not formatted as .clang-format says (tools/check-format.sh --fix formats them):\n' >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
