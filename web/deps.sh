#!/bin/bash
# Builds zlib, libpng and FreeType for the browser from Debian's own source
# packages, into DIR (the web build's folder): DIR/deps/prefix holds what the
# editor links. Emscripten's ports download from the internet; these do not.
# The machine's apt configuration is only read: a private sources list (its
# deb entries as deb-src) and private state folders are used instead.
set -euo pipefail
out=${1:?usage: deps.sh BUILD_DIR}
deps="$out/deps"
prefix="$deps/prefix"
[ -f "$prefix/.done" ] && exit 0
apt="$deps/apt"
mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$deps/src"
: > "$apt/sources.list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >> "$apt/sources.list"
done
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt/sources.list.d/$(basename "$f")"
done
opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
      -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "Debug::NoLocking=1" -qq)
apt-get "${opts[@]}" update
cd "$deps/src"
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
for p in zlib libpng1.6 freetype; do
  # The security archive may list a source it does not serve: then the release's own.
  ls -d "$deps/src/$p"-*/ >/dev/null 2>&1 || apt-get "${opts[@]}" source "$p" >/dev/null 2>&1 ||
    apt-get "${opts[@]}" source -t "$codename" "$p" >/dev/null
done
src() { ls -d "$deps/src/$1"-*/ | head -1; }
jobs=${JOBS:-2}
build() {  # NAME SOURCE cmake-options...
  local name=$1 dir=$2
  shift 2
  emcmake cmake -S "$dir" -B "$deps/build/$name" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$deps/build/$name" -j "$jobs" >/dev/null
  cmake --install "$deps/build/$name" >/dev/null
}
# zlib's own CMake file wants a Windows resource that Debian's source leaves out:
# its few files are compiled directly.
zsrc=$(src zlib)
mkdir -p "$deps/build/zlib" "$prefix/lib" "$prefix/include"
cp "$zsrc/zconf.h.in" "$prefix/include/zconf.h"
cp "$zsrc/zlib.h" "$prefix/include/"
for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
  emcc -O2 -DHAVE_UNISTD_H -I"$prefix/include" -c "$zsrc/$c.c" -o "$deps/build/zlib/$c.o"
done
rm -f "$prefix/lib/libz.a"
emar rcs "$prefix/lib/libz.a" "$deps/build/zlib"/*.o
build libpng "$(src libpng1.6)" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
build freetype "$(src freetype)" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON \
  -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
touch "$prefix/.done"
