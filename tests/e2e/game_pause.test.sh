# The run's own pause: pressed during a coin fly-in with the bonus banner scrolling, and by the P
# key while the big chest's reward cover is up. While paused the pause screen alone shows and the
# world stands still; after it the run goes on exactly as a run that never paused (the same state
# at the same world time), while the lives' refill clock kept the wall clock. Quit goes back to
# the title.
source "$(dirname "$0")/lib.sh"
need_game_scene

# The run, with PAUSE1 and PAUSE2 where the pauses go (or nothing).
run_script() {
    local p1="$1" p2="$2"
    run_sim --host script --seed 4 --clock 2026-01-31T12:00:00 <<SCRIPT
host setMaxHp 5
host setRefillPeriod 180
host hpNumSync 3
host hpTimeSync 100
wait 1
press CheckLifeButton
wait 0.5
press TitleButton
wait 0.5
host setDoubleReward
swipe up
wait 0.4
call * GameSystemExample GiveCoin 12
wait 0.3
$p1
dump
wait 1.5
dump
call * GameSystemExample ShowRewardCover
wait 0.2
$p2
dump
press ClaimButton
wait 0.5
dump
SCRIPT
}

# The world's state in a dump: everything but what the screen shown decides (a hidden fly-in,
# banner or cover reads as absent) and the wall clock's countdown.
world='del(.canvas_state, .lives, .fly_ins, .marquee, .reward_cover)'

# A key press runs a frame: the one that resumes is a frame of play.
run_script "" "frames 1"
expect_rc 0
expect_values error ''
plain=$(values_of dump)
c0=$(jq -r '.lives.countdown' <<<"$plain" | tail -n 1)

run_script "press PauseButton
frames 1
dump
wait 5
dump
press ResumeButton" "key p
dump
wait 2
dump
key p"
expect_rc 0
expect_values error ''
paused=$(values_of dump)
c1=$(jq -r '.lives.countdown' <<<"$paused" | tail -n 1)
# The first pause came during a fly-in with the banner scrolling, the second over the cover.
got=$(jq -c '[.fly_ins > 0, .marquee != null, .reward_cover != null]' <<<"$plain" | sed -n '1p;3p' | tr '\n' ' ')
[[ "$got" == "[true,true,false] [true,true,true] " ]] || fail "the pauses did not come where meant: $got"
# Dumps 1-2 are the first pause, 5-6 the second: the world stood still, and only the pause
# screen showed.
w=$(jq -c "$world" <<<"$paused")
[[ "$(sed -n 1p <<<"$w")" == "$(sed -n 2p <<<"$w")" ]] || fail "the world moved during the first pause"
[[ "$(sed -n 5p <<<"$w")" == "$(sed -n 6p <<<"$w")" ]] || fail "the world moved during the second pause"
got=$(jq -c '.canvas_state' <<<"$paused" | tr '\n' ' ')
[[ "$got" == '"PauseCanvasStatus" "PauseCanvasStatus" "GameCanvasStatus" "GameCanvasStatus" "PauseCanvasStatus" "PauseCanvasStatus" "GameCanvasStatus" "GameCanvasStatus" ' ]] ||
    fail "screens: $got"
# After each pause the run is the run that never paused, fly-ins, banner and cover included.
world_and_screen='del(.lives.countdown)'
got=$(jq -c "$world_and_screen" <<<"$paused" | sed -n '3,4p;7,8p')
want=$(jq -c "$world_and_screen" <<<"$plain")
[[ "$got" == "$want" ]] || fail "the run after the pauses differs from one without:
$(diff <(tr ',' '\n' <<<"$got") <(tr ',' '\n' <<<"$want") | head -n 20)"
# The paused world is the world as it was when the pause came.
[[ "$(sed -n 1p <<<"$w")" == "$(jq -c "$world" <<<"$plain" | sed -n 1p)" ]] || fail "the pause did not hold the world where it was"
# The refill countdown kept the wall clock: 7 s of pause are 7 s more gone.
secs() { echo $((10#${1%:*} * 60 + 10#${1#*:})); }
[[ $(($(secs "$c0") - $(secs "$c1"))) == 7 ]] || fail "refill countdown $c0 without pauses, $c1 with 7 s of them"
got=$(values_of log | grep -E '^"(Paused|Resumed)"$' | tr '\n' ' ')
[[ "$got" == '"Paused" "Resumed" "Paused" "Resumed" ' ]] || fail "pause log lines: $got"

# Quit from the pause: back to the title with the life check, the run's world gone and made anew.
run_sim --host script --seed 4 --clock 2026-01-31T12:00:00 <<'SCRIPT'
host setMaxHp 5
host hpNumSync 3
wait 1
press CheckLifeButton
wait 0.5
press TitleButton
wait 0.5
call * GameSystemExample ShowRewardCover
press PauseButton
frames 1
press QuitButton
wait 1
dump
SCRIPT
expect_rc 0
expect_values error ''
expect_dump '[.game_state, .canvas_state, .check_life_view, .reward_cover, .game_pause, .player.x, .is_restart]' \
    '["ReadyStatus","GameCanvasStatus",true,null,false,0,true]'

# Pausing is for a run in play: on the title the key does nothing.
run_sim --host script --quiet <<'SCRIPT'
wait 1
key p
dump
SCRIPT
expect_dump '.canvas_state' '"GameCanvasStatus"'

finish
