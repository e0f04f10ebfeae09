# The end of a run as the player sees it: the lose screen comes a moment after the death (the
# death itself shows), says what ended the run and how far it went, and the Retry press shows at
# once and takes no second press; a press that began on the lose screen does not press the title's
# Start that comes up under the finger.
source "$(dirname "$0")/lib.sh"
need_game_scene

# A run on three lives of five, begun, one hop made, and ended by a runner.
died='host setMaxHp 5
host hpNumSync 3
wait 1
press CheckLifeButton
wait 0.5
press TitleButton
wait 0.5
swipe up
wait 0.5
call * PlayerDead SetDead'

run_sim --host script --seed 4 --clock 2026-01-31T12:00:00 <<SCRIPT
$died
wait 0.3
dump
wait 0.4
dump
press RetryButton
press RetryButton
wait 0.5
dump
SCRIPT
expect_rc 0
expect_values error '{"line":16,"text":"cannot press '"'RetryButton'"': the button is not interactable"}'
got=$(values_of dump | jq -c '[.game_state, .canvas_state, .lose_screen]' | tr '\n' ' ')
[[ "$got" == '["LoseStatus","GameCanvasStatus",null] ["LoseStatus","LoseCanvasStatus",{"cause":"Hit by a runner!","result":"1 row"}] ["LoseStatus","LoseCanvasStatus",{"cause":"Hit by a runner!","result":"1 row"}] ' ]] ||
    fail "the lose screen: $got"

# Straight ahead on this farm runs into the water.
script='wait 1.2
press CheckLifeButton
wait 0.5
press TitleButton
wait 0.5'
for _ in $(seq 12); do script+=$'\nswipe up\nwait 0.3'; done
script+=$'\nwait 1\ndump'
run_sim --quiet --seed 1 --clock 2026-01-31T12:00:00 <<<"$script"
expect_rc 0
expect_dump '[.player.in_water, .lose_screen]' '[true,{"cause":"Into the water!","result":"5 rows"}]'

# An impatient player: a click on Retry, and a second one that goes down on the lose screen where
# the title's Start comes up and lifts on it. Only the Retry counts: no life is spent.
run_sim --host script --seed 4 --clock 2026-01-31T12:00:00 <<SCRIPT
$died
wait 0.8
touch began 540 700
frames 3
touch ended 540 700
frames 3
touch began 540 400
frames 5
wait 1.5
dump
touch ended 540 400
frames 3
wait 1
dump
SCRIPT
expect_rc 0
got=$(values_of dump | jq -c '[.game_state, .check_life_view]' | tr '\n' ' ')
[[ "$got" == '["ReadyStatus",true] ["ReadyStatus",true] ' ]] || fail "the title after a stale press: $got"
spent=$(values_of host_call | jq -c 'select(.method == "spendHP")' | wc -l)
[[ "$spent" == 1 ]] || fail "lives spent: $spent, expected only the first run's"

finish
