# Helpers for end-to-end simulator scripts. A test sources this file with the binary's path as
# its first argument, runs the simulator with run_sim (the script on standard input), and checks
# the JSON lines it printed. Every check reports what it expected; `finish` sets the exit status.
set -uo pipefail

FARMHOP=${1:?usage: NAME.test.sh PATH-TO-farmhop}
FAILS=0
OUT=""
ERR=""
RC=0
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# The small scene of the front end's tests, until a script needs the game itself.
MINI_SCENE=../frontend/data/mini.json

# run_sim [OPTIONS...] <<'SCRIPT' ... SCRIPT
run_sim() {
    "$FARMHOP" sim "$@" >"$TMP/out" 2>"$TMP/err"
    RC=$?
    OUT=$(cat "$TMP/out")
    ERR=$(cat "$TMP/err")
}

fail() {
    echo "FAIL: $*" >&2
    FAILS=$((FAILS + 1))
}

expect_rc() {
    [[ "$RC" == "$1" ]] || fail "exit status $RC, expected $1 (stderr: $ERR)"
}

# A line of the output, exactly.
expect_line() {
    grep -Fxq -- "$1" <<<"$OUT" || fail "no line $1"
}

expect_no_line() {
    if grep -Fxq -- "$1" <<<"$OUT"; then fail "unexpected line $1"; fi
}

# The lines that carry KEY, each as jq -c prints its value.
values_of() {
    jq -c "select(has(\"$1\")) | .$1" <<<"$OUT"
}

# expect_values KEY EXPECTED: the values of KEY, one per line, in order.
expect_values() {
    local got
    got=$(values_of "$1")
    [[ "$got" == "$2" ]] || fail "values of $1:
$got
expected:
$2"
}

# expect_dump FILTER EXPECTED: jq FILTER applied to the last dump.
expect_dump() {
    local got
    got=$(jq -c "select(has(\"dump\")) | .dump" <<<"$OUT" | tail -n 1 | jq -c "$1")
    [[ "$got" == "$2" ]] || fail "dump $1 is $got, expected $2"
}

# dump_at N FILTER: jq FILTER applied to the Nth dump (from 0), printed compactly.
dump_at() {
    jq -sc "[.[] | select(has(\"dump\"))][$1].dump | $2" <<<"$OUT"
}

# expect_stderr TEXT: standard error contains TEXT.
expect_stderr() {
    grep -Fq -- "$1" <<<"$ERR" || fail "stderr lacks '$1': $ERR"
}

finish() {
    if [[ $FAILS -gt 0 ]]; then
        echo "$FAILS check(s) failed" >&2
        exit 1
    fi
    echo "ok"
}

GAME_SCENE=../../assets/scenes/game.json

# Skips the rest of a script (with success) while the game scene is not there yet.
need_game_scene() {
    if [[ ! -f "$GAME_SCENE" ]]; then
        echo "skipped: no game scene"
        exit 0
    fi
}
