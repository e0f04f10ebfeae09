# The command lines a new user types first: help answers without building anything, a usage
# error is one line that names what is wrong and a pointer to --help, and arguments a command
# does not take are refused. The ./farmhop wrapper and the binary both.
source "$(dirname "$0")/lib.sh"
WRAPPER=$(cd ../.. && pwd)/farmhop

# run CMD... : runs it with its output in OUT and ERR and its status in RC.
run() {
    "$@" >"$TMP/out" 2>"$TMP/err" </dev/null
    RC=$?
    OUT=$(cat "$TMP/out")
    ERR=$(cat "$TMP/err")
}

# A help text: status 0, on standard output, nothing on standard error (no set-up or build ran).
# expect_help TEXT CMD...
expect_help() {
    local text=$1
    shift
    run "$@"
    [[ $RC == 0 && -z "$ERR" ]] || fail "$*: status $RC, stderr: $ERR"
    grep -Fq -- "$text" <<<"$OUT" || fail "$*: the help lacks '$text': $OUT"
    ! grep -Eq '^(set -|Usage$|  ctest |  cmake )' <<<"$OUT" || fail "$*: help shows a stray line or a tool's raw usage: $OUT"
}

# A usage error: status 2, and on standard error the one line that matters, with at most the
# pointer to the help after it. expect_usage_error TEXT CMD...
expect_usage_error() {
    local text=$1
    shift
    run "$@"
    [[ $RC == 2 ]] || fail "$*: status $RC, expected 2 (stderr: $ERR)"
    grep -Fq -- "$text" <<<"$(head -n 1 <<<"$ERR")" || fail "$*: the first line of stderr lacks '$text': $ERR"
    local lines
    lines=$(wc -l <"$TMP/err")
    [[ $lines -le 2 ]] || fail "$*: $lines lines on stderr: $ERR"
    if [[ $lines == 2 ]]; then grep -q -- "--help" <<<"$(tail -n 1 <<<"$ERR")" || fail "$*: second line: $ERR"; fi
}

presets_build="debug release asan ci ci-asan fuzz"
presets_test="debug release asan ci ci-asan"

expect_help "./farmhop bench [--peers] [FILTER]" "$WRAPPER" help
expect_help "./farmhop version" "$WRAPPER" --help
expect_help "./farmhop fuzz" "$WRAPPER" -h
expect_help "--peers" "$WRAPPER" bench --help
expect_help "PRESET: $presets_test" "$WRAPPER" test --help
expect_help "PRESET: $presets_build" "$WRAPPER" build --help
expect_help "./farmhop fuzz [TARGET|all] [SECONDS]" "$WRAPPER" fuzz --help
expect_help "--out DIR" "$WRAPPER" web --help
expect_help "--update" bash ../../docs/make-screenshots.sh --help

expect_usage_error "unknown command 'nosuch'" "$WRAPPER" nosuch
expect_usage_error "no build preset 'nosuch'; the presets are: $presets_build" "$WRAPPER" build nosuch
expect_usage_error "no test preset 'nosuch'; the presets are: $presets_test" "$WRAPPER" test nosuch
expect_usage_error "test takes one PRESET" "$WRAPPER" test ci extra
expect_usage_error "version takes no arguments, not 'extra'" "$WRAPPER" version extra
expect_usage_error "--version takes no arguments" "$WRAPPER" --version extra
expect_usage_error "at most TARGET and SECONDS, not 'all 10 extra'" "$WRAPPER" fuzz all 10 extra
expect_usage_error "SECONDS must be a whole number" "$WRAPPER" fuzz all soon
expect_usage_error "unknown bench option '--nope'" "$WRAPPER" bench --nope
expect_usage_error "bench takes one FILTER" "$WRAPPER" bench Game Start
expect_usage_error "unknown option '--nope'" "$WRAPPER" web --nope

# The binary.
expect_usage_error "farmhop: --seed needs a whole number" "$FARMHOP" sim --seed x
expect_usage_error "farmhop: --size needs" "$FARMHOP" play --size big
expect_usage_error "FRAMES must be a whole number" "$FARMHOP" soak 5
expect_usage_error "version takes no arguments, not 'extra'" "$FARMHOP" version extra
run "$FARMHOP" --version
[[ $RC == 0 && "$OUT" == "farmhop "* ]] || fail "--version: status $RC, output $OUT"
mkdir -p "$TMP/scripts"
expect_usage_error "the script '$TMP/scripts' is a folder" "$FARMHOP" sim --scene "$MINI_SCENE" "$TMP/scripts"

# The country option takes either case; a code that is no country is warned of, and the game
# still runs.
run_sim --quiet --scene "$MINI_SCENE" --country jp <<<"frames 1"
expect_rc 0
[[ -z "$ERR" ]] || fail "--country jp: $ERR"
run_sim --quiet --scene "$MINI_SCENE" --country zz <<<"frames 1"
expect_rc 0
expect_stderr "farmhop: warning: --country 'ZZ' is not a country code"

# Without root and without sudo, the installer names what is missing and how to install it.
if ! dpkg-query -W -f='${Status}' godot3-server 2>/dev/null | grep -q "install ok installed"; then
    bin="$TMP/bin"
    mkdir -p "$bin"
    chmod 755 "$TMP" "$bin"
    for tool in bash dpkg-query grep id; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
    as_user=()
    [[ $(id -u) == 0 ]] && as_user=(/usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups)
    run env -i PATH="$bin" FARMHOP_WITH_PEERS=1 "${as_user[@]}" "$bin/bash" ../../scripts/install-deps.sh
    [[ $RC == 1 ]] || fail "installer without sudo: status $RC: $ERR"
    expect_stderr "godot3-server"
    expect_stderr "apt-get install"
    ! grep -q "command not found" <<<"$ERR" || fail "installer without sudo: $ERR"
fi

finish
