#!/usr/bin/env bash
# The phone library run from an app package alone: the library and the package are copied to a
# fresh folder, and in a private mount namespace the source tree's asset folder and the system's
# fonts are covered by empty folders, so anything the library still read from them would be
# missing. The driver plays some frames and checks the drawn frame; its log must say nothing of a
# missing file or font.
#   package.sh DRIVER LIBRARY PACKAGE SOURCE_ASSETS SHOTS
set -euo pipefail
driver="$1" library="$2" package="$3" assets="$4" shots="$5"

if ! unshare -m true 2>/dev/null; then
  echo "package test: skipped: no private mount namespace here (unshare -m needs root or user namespaces), so the source tree's assets cannot be put out of reach"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$library" "$work/libfarmhop.so"
cp "$package" "$work/farmhop.apk"
# Stand-ins of the platform's own libraries that this build links (a test libaaudio.so, found
# through the build tree's run path) are the system's on a phone: they go in a folder of their own
# on the library path, not beside the library.
mkdir -p "$work/system"
ldd "$library" | awk '$2 == "=>" && $3 ~ /^\// { print $3 }' | while read -r dep; do
  case "$dep" in
    /lib/* | /lib64/* | /usr/*) ;;
    *) cp "$dep" "$work/system/" ;;
  esac
done
export LD_LIBRARY_PATH="$work/system${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
mkdir -p "$work/settings" "$shots"

# shellcheck disable=SC2016
unshare -m --propagation private bash -c '
  set -euo pipefail
  assets="$1" work="$2" driver="$3" shot="$4"
  mount -t tmpfs -o ro,size=1k none "$assets"
  [ -d /usr/share/fonts ] && mount -t tmpfs -o ro,size=1k none /usr/share/fonts
  if [ -n "$(ls -A "$assets")" ]; then echo "package test: the source assets are still there" >&2; exit 1; fi
  cd "$work"
  "$driver" "$work/libfarmhop.so" "$work/farmhop.apk" "$work/settings" "$shot"
' package "$assets" "$work" "$driver" "$shots/frame-from-package.png" >"$work/log" 2>&1 || {
  cat "$work/log"
  echo "package test: the driver failed (above)"
  exit 1
}
cat "$work/log"
if grep -nE 'cannot|nothing is drawn|font|no such|WARNING' "$work/log"; then
  echo "package test: the library reported a problem reading its assets (above)"
  exit 1
fi
