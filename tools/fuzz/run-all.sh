#!/usr/bin/env bash
# Runs every fuzz target of a build for a while: tools/fuzz/run-all.sh BUILD_DIR SECONDS
# Each target starts from its seed corpus (tools/fuzz/corpus/<target>/), its large-chunk
# seed (BUILD_DIR/tools/fuzz/large/<target>/) and the crashes kept so far; new inputs go to a scratch folder, so the tree is never changed. Any crash,
# leak, timeout or out-of-memory fails the run; the input is left in the scratch folder, to
# be kept in tools/fuzz/crashes/ once fixed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?usage: run-all.sh BUILD_DIR SECONDS}"
seconds="${2:-60}"
targets=("$build"/tools/fuzz/fuzz_*)
if [ ! -x "${targets[0]}" ]; then
  echo "no fuzz targets in $build/tools/fuzz (configure with clang and -DTESS_FUZZ=ON)" >&2
  exit 1
fi
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tess-fuzz.XXXXXX")"
status=0
for target in "${targets[@]}"; do
  name="$(basename "$target")"
  mkdir -p "$scratch/$name/corpus" "$scratch/$name/artifacts"
  # The decoders also start from their large-chunk seed, which the build makes.
  large=()
  if [ -d "$build/tools/fuzz/large/$name" ]; then large=("$build/tools/fuzz/large/$name"); fi
  echo "== $name for ${seconds}s"
  if ! ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}" "$target" \
      -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$scratch/$name/artifacts/" \
      "$scratch/$name/corpus" "$here/corpus/$name" "${large[@]}" "$here/crashes" > "$scratch/$name/log" 2>&1; then
    echo "$name FAILED; see $scratch/$name/log and $scratch/$name/artifacts/" >&2
    tail -40 "$scratch/$name/log" >&2
    status=1
  else
    grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "$scratch/$name/log" | tail -1 || true
  fi
done
if [ "$status" -eq 0 ]; then rm -rf "$scratch"; fi
exit "$status"
