#!/usr/bin/env bash
# The browser build: compiles the game to WebAssembly with Emscripten into build/web and then
#   serves the page on 127.0.0.1 (default; --port N picks the port, else any free one),
#   or, with --out DIR, writes the page's static files to DIR for any web server,
#   or, with --build-only, stops after the build (the page is in build/web/page).
# The page must come from a web server: opened as a file, the browser refuses its downloads.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${FARMHOP_JOBS:-$(nproc 2>/dev/null || echo 2)}"

out="" port=0 mode=serve
while [ $# -gt 0 ]; do
  case "$1" in
    --out) [ $# -ge 2 ] || { echo "farmhop web: --out needs a folder" >&2; exit 2; }
           out="$2" mode=out; shift 2 ;;
    --port) [[ $# -ge 2 && "$2" =~ ^[0-9]+$ && "$2" -le 65535 ]] ||
              { echo "farmhop web: --port needs a port number (0-65535)" >&2; exit 2; }
            port="$2"; shift 2 ;;
    --build-only) mode=build; shift ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) echo "farmhop web: unknown option '$1' (options: --out DIR, --port N, --build-only)" >&2; exit 2 ;;
  esac
done
"$root/scripts/install-deps.sh"

for tool in emcmake emcc node; do
  command -v "$tool" >/dev/null ||
    { echo "farmhop web: '$tool' is missing (scripts/install-deps.sh installs emscripten)" >&2; exit 1; }
done
# Emscripten's optimising steps need Debian's node modules (acorn).
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
build="$root/build/web"
mkdir -p "$build"
# -O2: start-up work (the scene, the fonts, the sounds) is the page's first second; -O2 runs it
# markedly faster than -Os for a wasm a little larger.
type=Release
if [ ! -f "$build/build.ninja" ] || ! grep -qx "CMAKE_BUILD_TYPE:STRING=$type" "$build/CMakeCache.txt"; then
  emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=$type \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log" >&2; echo "farmhop web: configuring the browser build failed" >&2; exit 1; }
fi
cmake --build "$build" -j "$jobs"
page="$build/page"

case "$mode" in
  build) ;;
  out)
    mkdir -p "$out"
    # The game's five files and the installable app's three (manifest, icon, service worker).
    files=(index.html farmhop-page.js farmhop.js farmhop.wasm farmhop.data manifest.webmanifest icon.png sw.js)
    for f in "${files[@]}"; do cp "$page/$f" "$out/"; done
    echo "farmhop web: the page is in $out ($(cd "$out" && du -ch "${files[@]}" | tail -1 | cut -f1)); serve the folder with any web server" ;;
  serve)
    exec node "$root/apps/web/serve.mjs" "$page" "$port" ;;
esac
