# Recorded runs: --record writes a script that replays the run to the same state, for a script
# (touches, keys, presses, clock moves) and for the autopilot.
source "$(dirname "$0")/lib.sh"
need_game_scene

run_sim --quiet --seed 4 --record "$TMP/scripted.sim" <<'SCRIPT'
wait 1
press CheckLifeButton
wait 0.5
press TitleButton
wait 0.5
swipe up
dt 0.02
wait 0.3
key m
touch began 540 960
frames 2
touch moved 300 960
frames 1
touch ended 300 960
clock +30
wait 2
dump
SCRIPT
expect_rc 0
original=$(values_of dump)
head -n 1 "$TMP/scripted.sim" | grep -q '^#!sim --seed 4 --clock ' || fail "no #!sim line: $(head -n 1 "$TMP/scripted.sim")"
run_sim --quiet "$TMP/scripted.sim"
expect_rc 0
[[ "$(values_of dump)" == "$original" ]] || fail "the replay of a script differs:
$(values_of dump)
expected:
$original"
[[ $(jq -c '.player.x, .how_far' <<<"$original" | tr '\n' ' ') != "0 0 " ]] || fail "the run went nowhere"

# The autopilot's runs, deaths and retries replay to its last frame and its last run's rows.
run_sim --bot --runs 2 --seed 3 --quiet --record "$TMP/bot.sim"
expect_rc 0
last=$(grep '"result"' <<<"$OUT" | tail -n 1)
run_sim --quiet "$TMP/bot.sim"
expect_rc 0
expect_dump '.how_far' "$(jq -c .result.rows <<<"$last")"
[[ $(values_of dump | wc -l) == 1 && $(jq -c 'select(has("dump")) | .frame' <<<"$OUT") == $(jq -c .frame <<<"$last") ]] ||
    fail "the replay ended at frame $(jq -c .frame <<<"$OUT"), the run at $(jq -c .frame <<<"$last")"

# A run from a settings file replays from the store it started from (in memory: the file stays as
# the run left it), and a resize mid-run is part of the replay.
printf '{"format": 1, "values": {"HOST_LIVES": 2, "odd key=%%#": 7}}' >"$TMP/start.json"
run_sim --quiet --seed 2 --settings "$TMP/start.json" --record "$TMP/settings.sim" <<'SCRIPT'
wait 1
press CheckLifeButton
wait 0.5
screen 540x960
tap 270 480
wait 0.5
swipe up
wait 0.5
dump
SCRIPT
expect_rc 0
original=$(values_of dump)
[[ $(jq -c '.lives.num, .how_far' <<<"$original" | tr '\n' ' ') == "1 1 " ]] || fail "the run from the file: $original"
after=$(cat "$TMP/start.json")
run_sim --quiet "$TMP/settings.sim"
expect_rc 0
[[ "$(values_of dump)" == "$original" ]] || fail "the replay from the recorded settings differs:
$(values_of dump)
expected:
$original"
[[ "$(cat "$TMP/start.json")" == "$after" ]] || fail "the replay wrote the settings file"

# What a replay cannot repeat, or what would overwrite the run's own input, is refused.
run_sim --host jvm --record "$TMP/jvm.sim" <<<"frames 1"
expect_rc 2
expect_stderr "cannot record a run with --host jvm"
run_sim --quiet --record "$TMP/settings.sim" "$TMP/settings.sim"
expect_rc 2
expect_stderr "is the script being run"
grep -q '^dump$' "$TMP/settings.sim" || fail "the refused recording overwrote the script"

# A recording that cannot be written is refused before anything runs.
run_sim --quiet --record "$TMP/no/such/folder/x.sim" <<<"frames 1"
expect_rc 2
expect_stderr "cannot write the recording"

finish
