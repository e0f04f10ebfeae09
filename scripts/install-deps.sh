#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need, and only those
# that are missing (jq reads the simulator's JSON lines in the end-to-end tests). Runs apt-get
# directly as root, through sudo otherwise.
set -euo pipefail

packages=(cmake ninja-build g++ ccache pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libglm-dev libfmt-dev nlohmann-json3-dev jq clang-format-14)
# The asset reader's zip archives (an app package read in place): minizip, linked statically.
packages+=(libminizip-dev)
# The window: GLFW, OpenGL ES through Mesa, stb for fonts and PNGs, the fonts themselves, and a
# virtual screen with input injection for the window tests.
packages+=(libglfw3-dev libgles-dev libegl-dev libgl1-mesa-dri libstb-dev fonts-dejavu-core
           fonts-vlgothic xvfb xauth xdotool libx11-dev)
# Sound, the phone host's JVM, and the fuzzers (libFuzzer comes with clang's runtime).
packages+=(libopenal-dev openjdk-17-jdk-headless clang-14 libclang-rt-14-dev)
# The browser build and the real browser its tests drive.
packages+=(emscripten chromium python3-fonttools)
# npm fetches the browser tests' driver (playwright-core); a Node.js from elsewhere may bring its own.
command -v npm >/dev/null 2>&1 || packages+=(npm)
if [ "${FARMHOP_WITH_PEERS:-0}" = 1 ]; then
  packages+=(godot3-server)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" != 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "farmhop: these Debian packages are missing: ${missing[*]}" >&2
    echo "farmhop: install them as root (there is no sudo here): apt-get update && apt-get install ${missing[*]}" >&2
    exit 1
  fi
  sudo="sudo"
fi
echo "farmhop: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
