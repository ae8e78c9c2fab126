#!/usr/bin/env bash
# Makes the release tarball, tessarine-VERSION.tar.gz, from the files git tracks as they
# stand in the work tree, in one folder tessarine-VERSION/:
#
#   tools/dist.sh [OUTDIR]      (`make dist`; OUTDIR defaults to the top of the tree)
#
# The same commit gives the same bytes: the members are sorted by name, owned by root, with
# the modes git keeps (644, or 755 for executables) and the last commit's time, and gzip
# writes no name or time of its own. A tree that differs from its last commit is packed as it
# stands, with a warning.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$top}" && cd "${1:-$top}" && pwd)
cd "$top"

if ! git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  echo "tools/dist.sh: $top is not a git checkout; the tarball is made from one" >&2
  exit 2
fi
version=$(sed -n 's/^project(Tessarine VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
if [ -z "$version" ]; then
  echo "tools/dist.sh: no version in CMakeLists.txt's project()" >&2
  exit 2
fi
name=tessarine-$version
epoch=$(git log -1 --format=%ct)

# The tracked files that the work tree still has (a file deleted but not yet committed as
# deleted is left out).
list=$(mktemp)
partial="$out/.$name.tar.gz.part"
trap 'rm -f "$list" "$partial"' EXIT
git ls-files -z | while IFS= read -r -d '' file; do
  if [ -e "$file" ] || [ -L "$file" ]; then printf '%s\0' "$file"; fi
done > "$list"

LC_ALL=C tar --create --format=gnu --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
  --mode='u+rw,go=rX' --transform="flags=r;s|^|$name/|" --no-recursion --null --files-from="$list" |
  gzip -9n > "$partial"
mv "$partial" "$out/$name.tar.gz"

if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "tools/dist.sh: the tree differs from its last commit; $name.tar.gz holds it as it stands" >&2
fi
echo "$out/$name.tar.gz"
