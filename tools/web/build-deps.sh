#!/usr/bin/env bash
# Builds the libraries the platform uses (zlib, libpng, libjpeg-turbo, giflib, FreeType) for
# WebAssembly, from Debian's own source packages at the versions the native build links, into
# a prefix under the web build folder. A second run with the prefix complete does nothing.
#
# The sources come through a private apt configuration that adds deb-src entries for the
# archives and suites the system's own apt sources name; the system's sources and lists stay
# as they are.
#
# Usage: tools/web/build-deps.sh [WEB_BUILD_DIR]   (default: build-web)
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
web="${1:-$root/build-web}"
mkdir -p "$web"
web="$(cd "$web" && pwd)"
deps="$web/deps"
prefix="$deps/prefix"
jobs="${JOBS:-$(nproc)}"
[ "$jobs" -gt 8 ] && jobs=8

# The source packages behind the native build's libraries, at the installed versions.
dev_packages=(zlib1g-dev libpng-dev libjpeg62-turbo-dev libgif-dev libfreetype-dev)
sources=()
for p in "${dev_packages[@]}"; do
  line="$(dpkg-query -W -f='${source:Package}=${source:Version}' "$p" 2>/dev/null || true)"
  if [ -z "$line" ] || [ "${line%=}" != "$line" ]; then
    echo "build-deps: $p is not installed (run tools/setup.sh first)" >&2
    exit 1
  fi
  sources+=("$line")
done
# The recipe below is part of what the prefix depends on: a changed script builds it again.
stamp_text="$(printf '%s\n' "${sources[@]}" "recipe $(sha256sum "$0" | cut -c1-16)")"
if [ -f "$prefix/.complete" ] && [ "$(cat "$prefix/.complete")" = "$stamp_text" ]; then
  exit 0
fi

export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
for tool in emcc emcmake emconfigure emmake emar dpkg-source; do
  command -v "$tool" > /dev/null || { echo "build-deps: $tool not found (run tools/setup.sh web)" >&2; exit 1; }
done

# --- the private apt configuration --------------------------------------------------------
apt="$deps/apt"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
list="$apt/sources.list"
: > "$list.new"
add_source() {  # URI SUITE COMPONENTS... [signed-by]
  local signed="$1" uri="$2" suite="$3"; shift 3
  local options=""
  [ -n "$signed" ] && options="[signed-by=$signed] "
  echo "deb-src ${options}${uri} ${suite} $*" >> "$list.new"
}
# One-line sources: "deb [options] URI SUITE COMPONENTS...".
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  while read -r type rest; do
    [ "$type" = "deb" ] || continue
    signed=""
    if [ "${rest#\[}" != "$rest" ]; then
      opts="${rest%%\]*}"; opts="${opts#\[}"; rest="${rest#*\] }"
      for o in $opts; do [ "${o%%=*}" = "signed-by" ] && signed="${o#*=}"; done
    fi
    # shellcheck disable=SC2086
    add_source "$signed" $rest
  done < <(sed -e 's/#.*//' "$f")
done
# deb822 sources: stanzas of Types, URIs, Suites, Components, Signed-By (and Enabled).
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  awk '
    function flush() {
      if (types ~ /(^| )deb( |$)/ && enabled != "no")
        for (u in uris) for (s in suites) print signed "\t" uris[u] "\t" suites[s] "\t" comps
      types = ""; comps = ""; signed = ""; enabled = ""; delete uris; delete suites
    }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { flush(); next }
    {
      key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, ""); value = $0
      if (key == "types") types = value
      else if (key == "uris") split(value, uris, " ")
      else if (key == "suites") split(value, suites, " ")
      else if (key == "components") comps = value
      else if (key == "signed-by") signed = value
      else if (key == "enabled") enabled = tolower(value)
    }
    END { flush() }' "$f" |
  while IFS=$'\t' read -r signed uri suite comps; do
    # shellcheck disable=SC2086
    add_source "$signed" "$uri" "$suite" $comps
  done
done
if [ ! -s "$list.new" ]; then
  echo "build-deps: the system's apt sources name no Debian archive to take sources from" >&2
  exit 1
fi
mv "$list.new" "$list"
cat > "$apt/apt.conf" <<CONF
Dir::Etc::SourceList "$list";
Dir::Etc::SourceParts "$apt/sources.list.d";
Dir::State::Lists "$apt/lists";
Dir::Cache "$apt/cache";
Dir::Cache::archives "$apt/cache/archives";
APT::Sandbox::User "root";
CONF
if [ "$(id -u)" -ne 0 ]; then
  sed -i '/APT::Sandbox::User/d' "$apt/apt.conf"
fi
aptp() { APT_CONFIG="$apt/apt.conf" apt-get -q "$@"; }
aptc() { APT_CONFIG="$apt/apt.conf" apt-cache "$@"; }

echo "build-deps: fetching ${sources[*]}"
aptp update > "$deps/apt-update.log" 2>&1 || { cat "$deps/apt-update.log" >&2; exit 1; }
# The installed revision, or, when the archive has moved on past it (a security update the
# machine has not installed yet), the archive's revisions of the same upstream version, newest
# first, until one can be fetched.
upstream() { local v="${1#*:}"; echo "${v%-*}"; }
src="$deps/src"
rm -rf "$src"
mkdir -p "$src"
wanted=()
: > "$deps/apt-source.log"
for s in "${sources[@]}"; do
  name="${s%%=*}"
  version="${s#*=}"
  available="$(aptc showsrc "$name" 2>/dev/null | sed -n 's/^Version: //p' | sort -u || true)"
  candidates=("$version")
  while read -r v; do
    [ -n "$v" ] && [ "$v" != "$version" ] && [ "$(upstream "$v")" = "$(upstream "$version")" ] && candidates+=("$v")
  done < <(sort -rV <<< "$available")
  got=""
  for v in "${candidates[@]}"; do
    grep -qxF "$v" <<< "$available" || continue
    if (cd "$src" && aptp source "$name=$v" >> "$deps/apt-source.log" 2>&1); then got="$v"; break; fi
  done
  if [ -z "$got" ]; then
    tail -20 "$deps/apt-source.log" >&2
    echo "build-deps: cannot fetch the source of $name $(upstream "$version")" >&2
    exit 1
  fi
  [ "$got" != "$version" ] && echo "build-deps: $name $version is not in the archive; using $got (same upstream version)"
  wanted+=("$name=$got")
done

dir_of() {  # the unpacked tree of a source package
  local name="${1%%=*}"
  find "$src" -mindepth 1 -maxdepth 1 -type d -name "${name%%[0-9.]*}*" | head -1
}

rm -rf "$prefix" "$deps/build"
mkdir -p "$prefix/include" "$prefix/lib"
export CFLAGS="-O2"
cmake_common=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF)
log="$deps/build.log"
: > "$log"
step() { echo "build-deps: $1"; }
run() { "$@" >> "$log" 2>&1 || { tail -40 "$log" >&2; echo "build-deps: failed: $*" >&2; exit 1; }; }

step zlib
z="$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'zlib-*' | head -1)"
(cd "$z" && run emconfigure ./configure --static --prefix="$prefix" && run emmake make -j"$jobs" libz.a &&
  run emmake make install)

step libpng
p="$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'libpng1.6-*' | head -1)"
run emcmake cmake -S "$p" -B "$deps/build/libpng" "${cmake_common[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
  -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$prefix" \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
run cmake --build "$deps/build/libpng" -j"$jobs"
run cmake --install "$deps/build/libpng"

step libjpeg-turbo
j="$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -1)"
rm -rf "$deps/build/libjpeg-turbo"
run emcmake cmake -S "$j" -B "$deps/build/libjpeg-turbo" "${cmake_common[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF -DSIZE_T=4 -DHAVE_SIZE_T=TRUE -DCMAKE_INSTALL_LIBDIR="$prefix/lib"
run cmake --build "$deps/build/libjpeg-turbo" -j"$jobs" --target jpeg-static
# Only the library is built, so its files are put in place by hand.
cp "$deps/build/libjpeg-turbo/libjpeg.a" "$prefix/lib/"
cp "$j/jpeglib.h" "$j/jmorecfg.h" "$j/jerror.h" "$deps/build/libjpeg-turbo/jconfig.h" "$prefix/include/"

step giflib
g="$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'giflib-*' | head -1)"
gif_objects=()
mkdir -p "$deps/build/giflib"
for c in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
  [ -f "$g/$c.c" ] || continue
  run emcc -O2 -c "$g/$c.c" -o "$deps/build/giflib/$c.o"
  gif_objects+=("$deps/build/giflib/$c.o")
done
run emar rcs "$prefix/lib/libgif.a" "${gif_objects[@]}"
cp "$g/gif_lib.h" "$prefix/include/"

step freetype
f="$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'freetype-*' | head -1)"
# Only the modules that load and render TrueType faces, which are all the site carries: the
# TrueType driver and its tables, the auto-hinter (for faces without instructions), the
# outline renderers, and glyph names. The others would only make the download larger.
# The unpacked source is ours alone, so its module list is replaced in place.
cat > "$f/include/freetype/config/ftmodule.h" <<'MODULES'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )
MODULES
run emcmake cmake -S "$f" -B "$deps/build/freetype" "${cmake_common[@]}" -DFT_DISABLE_HARFBUZZ=ON \
  -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
run cmake --build "$deps/build/freetype" -j"$jobs"
run cmake --install "$deps/build/freetype"

# The licences travel with the site.
mkdir -p "$prefix/share/doc"
for s in "${sources[@]}"; do
  name="${s%%=*}"
  d="$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "${name}-*" | head -1)"
  [ -n "$d" ] && [ -f "$d/debian/copyright" ] && cp "$d/debian/copyright" "$prefix/share/doc/$name.copyright"
done
printf '%s\n' "$stamp_text" > "$prefix/.complete"
printf '%s\n' "${wanted[@]}" > "$prefix/.versions"
echo "build-deps: done, in $prefix"
