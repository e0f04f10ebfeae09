# The command line: bad options and a scene that cannot load, and runs that repeat byte for byte.
source "$(dirname "$0")/lib.sh"

run_sim --seed x </dev/null
expect_rc 2
expect_stderr "--seed needs a whole number"

run_sim --host phone </dev/null
expect_rc 2
expect_stderr "--host needs script, desktop, standalone or jvm, not 'phone'"

run_sim --scene does-not-exist.json </dev/null
expect_rc 1
expect_stderr "does-not-exist.json:/: cannot open the file"

echo '{"objects": [{"name": "A", "components": [{"kind": "NoSuchKind"}]}]}' >"$TMP/bad.json"
run_sim --scene "$TMP/bad.json" </dev/null
expect_rc 1
expect_stderr "bad.json:/objects/0/components/0/kind: unknown component kind 'NoSuchKind'"

run_sim --scene "$MINI_SCENE" missing-script.txt
expect_rc 2

script='frames 30
dump
wait 2
dump'
run_sim --scene "$MINI_SCENE" --seed 7 --clock 2026-01-31T23:59:30 <<<"$script"
first=$OUT
run_sim --scene "$MINI_SCENE" --seed 7 --clock 2026-01-31T23:59:30 <<<"$script"
[[ "$first" == "$OUT" ]] || fail "two runs with one seed differ"

# Help, version and bounds name what they take.
"$FARMHOP" sim --help >"$TMP/help" 2>&1 || fail "sim --help failed"
grep -q "touch began|moved" "$TMP/help" || fail "sim --help lists no touch command"
grep -q "only a press of a button that is inactive" "$TMP/help" || fail "sim --help states no error rule"
[[ $("$FARMHOP" version) == "farmhop "* ]] || fail "no version"
"$FARMHOP" help | grep -q "soak" || fail "help lists no soak"
run_sim --dt 1e-9 </dev/null
expect_rc 2
expect_stderr "--dt needs a frame time in seconds from 0.0001 to 3600"
run_sim --bot --host script --scene "$MINI_SCENE"
expect_rc 2
expect_stderr "the autopilot needs a host that answers"
run_sim --bot --dt 10 --scene "$MINI_SCENE"
expect_rc 2
expect_stderr "the autopilot plays frames of at most 0.1 s"
"$FARMHOP" soak 5 >/dev/null 2>"$TMP/err" && fail "soak took 5 frames"
grep -q "FRAMES must be a whole number from 5000" "$TMP/err" || fail "soak's bound unnamed: $(cat "$TMP/err")"

# Settings trouble is said on standard error, once each, quiet or not: folders made for the
# file and a file that cannot be written (settings_store.test.sh has the rest).
run_sim --quiet --scene "$MINI_SCENE" --settings "$TMP/new/folders/settings.json" <<<"frames 1"
expect_rc 0
expect_stderr "settings: created the folder $TMP/new/folders"
: >"$TMP/plain"
run_sim --quiet --scene "$MINI_SCENE" --settings "$TMP/plain/settings.json" <<'SCRIPT'
host setEntries 5
frames 5
SCRIPT
expect_stderr "settings: cannot write $TMP/plain/settings.json"
[[ $(grep -c "settings: cannot write" <<<"$ERR") == 1 ]] || fail "said more than once: $ERR"

finish
