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

finish
