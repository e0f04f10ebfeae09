# Commands without a window load no library of the window's (GL, the window system, X11, sound):
# those come with the window module, when a window opens. The loader's own record of every file it
# opens (LD_DEBUG=files) names each library, whether linked or opened at run time.
source "$(dirname "$0")/lib.sh"

WINDOW_LIBS='lib(GL|EGL|GLES|GLdispatch|glfw|X11|xcb|wayland|openal|asound|sndio)[^/]*\.so|farmhop-window'

# loaded NAME COMMAND...: the libraries COMMAND's process opened, into $TMP/NAME.libs.
loaded() {
    local name="$1"
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY LD_DEBUG=files LD_DEBUG_OUTPUT="$TMP/$name.ld" "$@" >/dev/null 2>&1 </dev/null
    RC=$?
    cat "$TMP/$name".ld.* 2>/dev/null | sed -n 's/.*file=\([^ ]*\) .*/\1/p' | sort -u >"$TMP/$name.libs"
}

# check_none NAME [any]: none of the window's libraries; exit status 0 unless "any".
check_none() {
    local name="$1"
    [[ "$RC" == 0 || "${2:-}" == any ]] || fail "$name: exit status $RC"
    grep -q 'libc\.so' "$TMP/$name.libs" || fail "$name: the loader's record is empty (LD_DEBUG not honoured?)"
    if grep -Eq "$WINDOW_LIBS" "$TMP/$name.libs"; then
        fail "$name loaded the window's libraries: $(grep -E "$WINDOW_LIBS" "$TMP/$name.libs" | tr '\n' ' ')"
    fi
}

loaded version "$FARMHOP" version
check_none version
loaded sim "$FARMHOP" sim --bot --runs 1 --seed 3 --quiet
check_none sim
# (a soak this short finds too few frames to judge: its verdict is not the point here)
loaded soak "$FARMHOP" soak 20000
check_none soak any
# play without a display plays headless
loaded play "$FARMHOP" play --runs 1 --seed 3
check_none play

# With a display the window module and its libraries are loaded: the check above sees them.
if command -v xvfb-run >/dev/null; then
    cat >"$TMP/frames" <<<'frames 1'
    xvfb-run -a env LD_DEBUG=files LD_DEBUG_OUTPUT="$TMP/window.ld" "$FARMHOP" play --quiet --size 320x240 \
        --script "$TMP/frames" >/dev/null 2>&1
    cat "$TMP"/window.ld.* 2>/dev/null | sed -n 's/.*file=\([^ ]*\) .*/\1/p' | sort -u >"$TMP/window.libs"
    grep -q 'farmhop-window' "$TMP/window.libs" || fail "a window opened without the window module"
    grep -q 'libGLESv2' "$TMP/window.libs" || fail "a window opened without loading GL"
fi

finish
