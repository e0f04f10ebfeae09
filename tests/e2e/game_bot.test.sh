# The autopilot plays whole runs through the same inputs a person has and prints their results.
source "$(dirname "$0")/lib.sh"
need_game_scene

"$FARMHOP" sim --bot --runs 2 --quiet --seed 3 --clock 2026-01-31T12:00:00 >"$TMP/bot1" 2>"$TMP/err"
RC=$?
expect_rc 0
OUT=$(cat "$TMP/bot1")
[[ $(values_of result | wc -l) == 2 ]] || fail "expected two result lines: $OUT"
values_of result | jq -e 'has("run") and has("rows") and has("coins") and has("frames") and has("seconds") and
                          (.death | IN("runner", "water", "none"))' >/dev/null || fail "malformed result: $(values_of result)"
values_of result | jq -se '.[0].run == 1 and .[1].run == 2' >/dev/null || fail "runs are not numbered 1, 2"

# The same seed plays the same runs.
"$FARMHOP" sim --bot --runs 2 --quiet --seed 3 --clock 2026-01-31T12:00:00 >"$TMP/bot2" 2>/dev/null
cmp -s "$TMP/bot1" "$TMP/bot2" || fail "two autopilot sessions with one seed differ"

# Without a display, farmhop play runs the autopilot headless and prints the results.
env -u DISPLAY -u WAYLAND_DISPLAY "$FARMHOP" play --runs 1 --seed 3 >"$TMP/play" 2>/dev/null
OUT=$(cat "$TMP/play")
[[ $(values_of result | wc -l) == 1 ]] || fail "play printed no result: $OUT"

finish
