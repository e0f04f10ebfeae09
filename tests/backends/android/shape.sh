#!/usr/bin/env bash
# The phone library's shape, checked without an NDK.
#   shape.sh build SOURCE WORK   makes a target root in WORK/root (the header-only libraries, jni.h,
#                                the Khronos headers, and stand-ins for the platform's libraries
#                                that export exactly what the platform's do), configures the
#                                phone build with cmake/android-shape.toolchain.cmake against it,
#                                and builds libfarmhop.so (linked with --no-undefined, so a symbol
#                                the platform does not export fails the link)
#   shape.sh check android|linux LIBRARY SOURCE
#                                readelf checks of a built library: LOAD segments aligned to 16 KB,
#                                only JNI_OnLoad/JNI_OnUnload exported, only the allowed NEEDED
#                                libraries, and no path of the source tree compiled in
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

fail() {
  echo "android shape: $*" >&2
  exit 1
}

# The names a Khronos header declares with its API macro ("GL_APICALL ... GL_APIENTRY name (").
khronos_names() {
  local macro="$1" entry="$2"
  shift 2
  cat "$@" | sed -nE "s/^${macro}[^;(]*${entry}[[:space:]]+([A-Za-z0-9_]+)[[:space:]]*\\(.*/\\1/p" | sort -u
}

# An empty shared library named lib$1.so exporting every name read from standard input.
stand_in() {
  local name="$1" dir="$2"
  local c="$dir/lib$name.c"
  echo "/* A stand-in for the platform's lib$name: the names it exports, and nothing else. */" >"$c"
  local count=0
  while read -r symbol; do
    [ -z "$symbol" ] && continue
    echo "void $symbol(void) {}" >>"$c"
    count=$((count + 1))
  done
  [ "$count" -gt 0 ] || fail "no names for the stand-in lib$name"
  gcc -shared -fPIC -o "$dir/lib$name.so" -Wl,-soname,"lib$name.so" "$c"
  echo "android shape: stand-in lib$name.so exports $count functions"
}

symbols_of() {
  grep -vE '^[[:space:]]*(#|$)' "$1"
}

build() {
  local src="$1" work="$2"
  local root="$work/root"
  rm -rf "$root"
  mkdir -p "$root/usr/include" "$root/usr/lib"
  # The header-only libraries and the Khronos headers, as Debian installs them.
  for h in glm fmt nlohmann stb GLES2 GLES3 EGL KHR; do
    [ -e "/usr/include/$h" ] || fail "/usr/include/$h is missing (scripts/install-deps.sh installs it)"
    ln -s "/usr/include/$h" "$root/usr/include/$h"
  done
  # jni.h: the NDK's sysroot has its own; the JDK's declares the same interface.
  local jdk="${JAVA_HOME:-/usr/lib/jvm/java-17-openjdk-amd64}"
  [ -e "$jdk/include/jni.h" ] || fail "no jni.h in $jdk/include (openjdk-17-jdk-headless)"
  ln -s "$jdk/include/jni.h" "$root/usr/include/jni.h"
  ln -s "$jdk/include/linux/jni_md.h" "$root/usr/include/jni_md.h"

  local lib="$root/usr/lib"
  khronos_names GL_APICALL GL_APIENTRY /usr/include/GLES2/gl2.h | stand_in GLESv2 "$lib"
  khronos_names GL_APICALL GL_APIENTRY /usr/include/GLES3/gl3.h /usr/include/GLES3/gl31.h \
    /usr/include/GLES3/gl32.h | stand_in GLESv3 "$lib"
  khronos_names EGLAPI EGLAPIENTRY /usr/include/EGL/egl.h | stand_in EGL "$lib"
  for name in android log aaudio; do
    local list="$here/stand-ins/lib$name.symbols"
    # The sound sink's tests keep the list of the AAudio functions it uses: one list for both.
    [ "$name" = aaudio ] && [ -f "$here/../aaudio/aaudio-functions.txt" ] && list="$here/../aaudio/aaudio-functions.txt"
    symbols_of "$list" | stand_in "$name" "$lib"
  done
  # The ES 3 entry points must come from libGLESv3: the platform's libGLESv2 does not have them.
  local v2 v3
  v2=$(nm -D --defined-only "$lib/libGLESv2.so" | awk '{ print $NF }')
  v3=$(nm -D --defined-only "$lib/libGLESv3.so" | awk '{ print $NF }')
  for f in glBindVertexArray glGenVertexArrays glDeleteVertexArrays glVertexAttribDivisor \
    glDrawArraysInstanced glDrawElementsInstanced; do
    if grep -qxF "$f" <<<"$v2"; then fail "the stand-in libGLESv2 exports $f"; fi
    grep -qxF "$f" <<<"$v3" || fail "the stand-in libGLESv3 lacks $f"
  done

  local build="$work/build"
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFARMHOP_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$src/cmake/android-shape.toolchain.cmake" -DFARMHOP_ANDROID_ROOT="$root" \
    >"$work/configure.log" 2>&1 || {
    cat "$work/configure.log" >&2
    fail "configuring the phone build failed"
  }
  # Nothing of the desktop is part of it.
  local targets
  targets=$(cmake --build "$build" --target help | sed -nE 's/^([A-Za-z0-9_]+):.*/\1/p')
  for target in farmhop_glfw farmhop_openal farmhop farmhop_tests farmhop_jni_tests; do
    if grep -qxF "$target" <<<"$targets"; then fail "the phone build has the desktop target $target"; fi
  done
  cmake --build "$build" --target farmhop_phone -j "${FARMHOP_JOBS:-$(nproc)}" >"$work/build.log" 2>&1 || {
    grep -v '^\[[0-9]*/[0-9]*\] ' "$work/build.log" | tail -n 60 >&2
    fail "building the phone library failed"
  }
  local so="$build/apps/phone/libfarmhop.so"
  [ -f "$so" ] || fail "no library at $so"
  strip -o "$work/libfarmhop.stripped.so" "$so"
  echo "android shape: built $so ($(stat -c %s "$work/libfarmhop.stripped.so") bytes stripped)"
  # The desktop's libraries stay out of the link.
  if grep -Eq -- '-l(glfw|openal|X11|GLESv2)|lib(glfw|openal|X11|fmt|GLESv2)\.so' "$build/build.ninja"; then
    fail "the phone library's link names a desktop library: $(grep -Eo -- '-l(glfw|openal|X11|GLESv2)|lib(glfw|openal|X11|fmt|GLESv2)\.so[^ ]*' "$build/build.ninja" | sort -u | tr '\n' ' ')"
  fi
}

check() {
  local kind="$1" so="$2" src="$3"
  [ -f "$so" ] || fail "no library at $so"
  local allowed
  case "$kind" in
    # The platform's libraries every device has (the shape's C library is the host's: glibc's
    # libc.so.6 and its loader stand for bionic's libc.so).
    android) allowed='libEGL.so libGLESv3.so libandroid.so liblog.so libaaudio.so libc.so libm.so libdl.so
                      libc.so.6 libm.so.6 libdl.so.2 ld-linux-x86-64.so.2' ;;
    # The desktop's build of the same library: the system's C and C++ runtimes, GL ES, zlib and
    # fmt (shared on Debian); never the window, OpenAL, X11 or the JVM.
    # The sound sink links the tests' stand-in libaaudio.so here.
    linux) allowed='libGLESv2.so.2 libEGL.so.1 libz.so.1 libfmt.so.9 libstdc++.so.6 libgcc_s.so.1 libm.so.6
                    libc.so.6 libdl.so.2 ld-linux-x86-64.so.2 libaaudio.so' ;;
    *) fail "unknown kind $kind (android or linux)" ;;
  esac
  local bad=0
  local needed
  needed=$(readelf -dW "$so" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p')
  for n in $needed; do
    if ! printf '%s\n' $allowed | grep -qxF "$n"; then
      echo "android shape: $so needs $n, which is not one of: $(echo $allowed)" >&2
      bad=1
    fi
  done
  if [ "$kind" = android ]; then
    for n in libGLESv3.so libandroid.so liblog.so; do
      printf '%s\n' $needed | grep -qxF "$n" || {
        echo "android shape: $so does not link $n" >&2
        bad=1
      }
    done
  fi
  local aligns
  aligns=$(readelf -lW "$so" | awk '$1 == "LOAD" { print $NF }' | sort -u)
  [ -n "$aligns" ] || fail "no LOAD segments in $so"
  for a in $aligns; do
    if [ $((a)) -lt $((0x4000)) ]; then
      echo "android shape: $so has a LOAD segment aligned to $a: devices with 16 KB pages refuse it (-Wl,-z,max-page-size=16384)" >&2
      bad=1
    fi
  done
  local exports
  exports=$(nm -D --defined-only "$so" | awk '{ print $NF }' | sort -u)
  for e in $exports; do
    case "$e" in
      JNI_OnLoad | JNI_OnUnload) ;;
      *)
        echo "android shape: $so exports $e (only JNI_OnLoad and JNI_OnUnload may be)" >&2
        bad=1
        ;;
    esac
  done
  printf '%s\n' $exports | grep -qx JNI_OnLoad || {
    echo "android shape: $so does not export JNI_OnLoad" >&2
    bad=1
  }
  # No path of the machine that built it: the source tree (a string literal may be stored as 8-byte
  # immediates, so its first 8 bytes are looked for too), its fonts or the JDK.
  local stripped
  stripped=$(mktemp)
  strip -o "$stripped" "$so"
  local srcdir
  srcdir="$(cd "$src" && pwd)"
  # The build tree's run path (where a test build finds stand-in libraries) is the linker's, not
  # the code's: an installed or packaged library has none.
  local runpath texts
  runpath=$(readelf -dW "$so" | sed -nE 's/.*\((RUNPATH|RPATH)\).*\[(.*)\]/\2/p')
  texts=$(strings -n 8 "$stripped")
  [ -n "$runpath" ] && texts=$(grep -vxF -- "$runpath" <<<"$texts" || true)
  for p in "$srcdir" "${srcdir:0:8}" /usr/share/fonts /usr/lib/jvm farmhop-host.jar; do
    [ ${#p} -ge 8 ] || continue
    if grep -qF -- "$p" <<<"$texts"; then
      echo "android shape: $so has the path '$p' compiled in" >&2
      bad=1
    fi
  done
  echo "android shape: $kind $so: NEEDED $(echo $needed); LOAD alignment $(echo $aligns); exports $(echo $exports); $(stat -c %s "$stripped") bytes stripped"
  rm -f "$stripped"
  [ "$bad" = 0 ] || exit 1
}

case "${1:-}" in
  build) build "$2" "$3" ;;
  check) check "$2" "$3" "$4" ;;
  *) fail "usage: shape.sh build SOURCE WORK | shape.sh check android|linux LIBRARY SOURCE" ;;
esac
