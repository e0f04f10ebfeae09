# What the host hears of a run's end and of the game's buzzes: "runEnded" with the rows and the
# coins of the run when the player dies or quits, "vibrate" on a death and as a chest opens
# (none once the player switched vibration off); the desktop host keeps the best runs.
source "$(dirname "$0")/lib.sh"
need_game_scene

start='host setMaxHp 5
host hpNumSync 3
wait 1
press CheckLifeButton
wait 0.5
press TitleButton
wait 0.5'

run_sim --host script --seed 4 --clock 2026-01-31T12:00:00 <<SCRIPT
$start
swipe up
wait 0.5
call * GameSystemExample GiveCoin 12
call * TreasureMovement OpenTreasure
call * PlayerDead SetDead
wait 1
press RetryButton
wait 2
press CheckLifeButton
wait 0.5
press TitleButton
wait 0.5
press PauseButton
press QuitButton
wait 0.5
SCRIPT
expect_rc 0
expect_values error ''
got=$(values_of host_call | jq -c 'select(.method == "runEnded" or .method == "vibrate")' | tr '\n' ' ')
[[ "$got" == '{"method":"vibrate","args":["40"]} {"method":"vibrate","args":["120"]} {"method":"runEnded","args":["1,12"]} {"method":"runEnded","args":["0,0"]} ' ]] ||
    fail "run ends and buzzes: $got"

# Vibration off: no buzz asked for; the run's end still goes to the host.
run_sim --host script --seed 4 --clock 2026-01-31T12:00:00 <<SCRIPT
wait 1
press SettingsButton
press HapticsToggle
press SettingsClose
$start
call * TreasureMovement OpenTreasure
call * PlayerDead SetDead
wait 1
SCRIPT
expect_rc 0
got=$(values_of host_call | jq -c 'select(.method == "runEnded" or .method == "vibrate")' | tr '\n' ' ')
[[ "$got" == '{"method":"runEnded","args":["0,0"]} ' ]] || fail "with vibration off: $got"

# The desktop host keeps the best runs in its keys of the settings.
run_sim --seed 4 --clock 2026-01-31T12:00:00 --quiet <<SCRIPT
$start
swipe up
wait 0.5
call * PlayerDead SetDead
wait 1
dump
SCRIPT
expect_rc 0
expect_dump '.settings | [.HOST_BEST_ROWS0, .HOST_BEST_COINS0]' '[1,0]'

finish
