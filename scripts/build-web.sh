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
mkdir -p "$out"
out=$(cd "$out" && pwd)
jobs=${KORVEL_JOBS:-$(nproc)}

# Debian's emscripten keeps its ready-made library cache; its optimiser needs
# the system's node modules (acorn) on the path.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# The demo's snapshot comes from the native builder.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target demo >/dev/null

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

# The interpreter through the project's own CMake lists, with emscripten's
# toolchain; -O2 without NDEBUG, as the page has always been built.
emcmake cmake -S . -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 \
  -DKORVEL_TESTS=OFF -DKORVEL_WEB_LIBSPECTRUM="$libspectrum" >/dev/null
cmake --build "$out/cmake" -j "$jobs" --target korvel >/dev/null
cp "$out/cmake/korvel.js" "$out/cmake/korvel.wasm" "$out/"

cp web/index.html web/korvel-page.js web/korvel.css "$out/"
cp build/demo.sna "$out/demo.sna"
echo "build-web: $out/index.html"
