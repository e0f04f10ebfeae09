# The life gate with the script as the host: the no-lives dialogs and their buttons, a death
# forced through a bindable operation, and the retry that takes the game back to the gate.
source "$(dirname "$0")/lib.sh"
need_game_scene

run_sim --host script --quiet --clock 2026-01-31T12:00:00 <<'SCRIPT'
host hpNumSync 0
wait 1
press CheckLifeButton
frames 1
dump
press DialogClose0
host setRewardedVideo
press CheckLifeButton
frames 1
dump
SCRIPT
expect_rc 0
expect_values error ''
got=$(values_of dump | jq -c '[.dialog, .check_life_view, .lives.num]' | tr '\n' ' ')
[[ "$got" == "[0,true,0] [1,true,0] " ]] || fail "no-lives dialogs: $got"

# The video button asks the host for a video and closes the dialog.
run_sim --host script --clock 2026-01-31T12:00:00 <<'SCRIPT'
host hpNumSync 0
host setRewardedVideo
wait 1
press CheckLifeButton
frames 1
press VideoButton
frames 1
dump
SCRIPT
expect_rc 0
values_of host_call | grep -qxF '{"method":"showRewardedVideo","args":[]}' || fail "no showRewardedVideo call: $(values_of host_call)"
expect_dump '.dialog' '-1'

# A life spent, a run started, a death, and the retry back to the gate.
run_sim --host script --quiet --clock 2026-01-31T12:00:00 <<'SCRIPT'
host setMaxHp 5
host hpNumSync 3
wait 1
press CheckLifeButton
host hpNumSync 2
wait 0.5
press TitleButton
wait 0.5
call * PlayerDead SetDead
wait 1
dump
press RetryButton
wait 2
dump
SCRIPT
expect_rc 0
expect_values error ''
got=$(values_of dump | jq -c '[.game_state, .canvas_state, .player.controls, .check_life_view, .is_restart]' | tr '\n' ' ')
[[ "$got" == '["LoseStatus","LoseCanvasStatus",false,false,false] ["ReadyStatus","GameCanvasStatus",true,true,true] ' ]] ||
    fail "death and retry: $got"

# The desktop host takes a life for a run and gives it back after its period.
run_sim --max-lives 3 --refill-period 10 --clock 2026-01-31T12:00:00 <<'SCRIPT'
wait 1
press CheckLifeButton
wait 11
SCRIPT
expect_rc 0
got=$(values_of message | jq -c 'select(.method == "hpNumSync" or .method == "hpTimeSync") | .arg' | tr -d '"' | tr '\n' ' ')
[[ "$got" == *"2 10 3 -1 " ]] || fail "desktop refill: hpNumSync/hpTimeSync were $got"

finish
