#!/usr/bin/env bash
# Builds korvel for the web page with emscripten into build-web/ (or the folder given as $1):
# the interpreter as korvel.wasm with its loader korvel.js, the page, and the demo's snapshot.
# The terminal front end (curses) is left out; the page's device takes its place.
# Installs what is missing first (emscripten among it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh web
root=$PWD
out=${1:-build-web}
mkdir -p "$out/obj"
out=$(cd "$out" && pwd)
jobs=${KORVEL_JOBS:-$(nproc)}

# Debian's emscripten keeps its ready-made library cache; its optimiser needs
# the system's node modules (acorn) on the path.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# The demo's snapshot comes from the native builder.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target demo >/dev/null
# The Spectrum's character set is a source generated from opense-basic's ROM.
cmake --build build -j "$jobs" --target spectrum_font_source >/dev/null

# libspectrum (which reads the tapes) compiled for WebAssembly from Debian's
# source, once: Debian ships it for the machine only. Its optional helpers
# (zlib, bzip2, libgcrypt, audiofile, GLib) are left out; tapes need none.
libspectrum=$out/libspectrum
if [ ! -f "$libspectrum/lib/libspectrum.a" ]; then
  src=$out/libspectrum-src
  rm -rf "$src" && mkdir -p "$src"
  if ! (cd "$src" && apt-get source --download-only libspectrum >/dev/null 2>&1); then
    # apt-get source needs the archive's source lines.
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    . /etc/os-release
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$VERSION_CODENAME" | $sudo tee /etc/apt/sources.list.d/korvel-deb-src.sources >/dev/null
    $sudo apt-get update -qq
    (cd "$src" && apt-get source --download-only libspectrum >/dev/null) ||
      { echo "build-web: apt-get source could not fetch libspectrum's source" >&2; exit 1; }
  fi
  tar -xf "$src"/libspectrum_*.orig.tar.* -C "$src"
  (cd "$src"/libspectrum-*/ &&
   emconfigure ./configure --host=i686-pc-linux-gnu --prefix="$libspectrum" --disable-shared --enable-static \
     --with-fake-glib --without-libgcrypt --without-libaudiofile --without-zlib --without-bzip2 &&
   emmake make -j "$jobs" && make install) >"$out/libspectrum-build.log" 2>&1 ||
    { echo "build-web: libspectrum did not build for WebAssembly; see $out/libspectrum-build.log" >&2; exit 1; }
  rm -rf "$src"
fi

version=$(sed -n 's/^project(korvel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
sources=()
for f in $(find src -name '*.cpp' | sort) web/*.cpp build/generated/spectrum_font_rom.cpp; do
  case $f in src/front/curses/* | src/files/tape_library_dl.cpp ) continue ;; esac  # the page links libspectrum in
  sources+=("$f")
done

cxxflags=(-std=c++20 -O2 -Wall -Wextra -Isrc -I"$libspectrum/include" "-DKORVEL_VERSION=\"$version\"")
# A source is compiled again only when it or any header is newer than its object.
newest_header=$(ls -t $(find src -name '*.h') | head -1)
objects=()
for src in "${sources[@]}"; do
  obj="$out/obj/$(echo "${src%.cpp}" | tr / _).o"
  objects+=("$obj")
  if [ -f "$obj" ] && [ "$obj" -nt "$src" ] && [ "$obj" -nt "$newest_header" ]; then continue; fi
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  rm -f "$obj"
  em++ "${cxxflags[@]}" -c "$src" -o "$obj.tmp" && mv "$obj.tmp" "$obj" &
done
wait
# A failed compile leaves no new object behind.
for i in "${!sources[@]}"; do
  [ "${objects[$i]}" -nt "${sources[$i]}" ] || { echo "build-web: ${sources[$i]} did not compile" >&2; exit 1; }
done

# Asyncify lets the game's loop block on a key; its save area is raised from
# 4 KB so that a deep call chain around a wait never overflows it.
em++ -O2 "${objects[@]}" "$libspectrum/lib/libspectrum.a" -o "$out/korvel.js" \
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 \
  -sMODULARIZE -sEXPORT_NAME=createKorvel -sENVIRONMENT=web \
  -sINVOKE_RUN=0 -sEXIT_RUNTIME -sALLOW_MEMORY_GROWTH \
  -sFORCE_FILESYSTEM -lidbfs.js -sEXPORTED_RUNTIME_METHODS=callMain,FS,IDBFS

cp web/index.html web/korvel-page.js web/korvel.css "$out/"
cp build/demo.sna "$out/demo.sna"
echo "build-web: $out/index.html"
