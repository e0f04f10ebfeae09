# The simulator's wall clock between frames: a host message reads the clock the next frame reads
# (as one delivered in a frame's host-message stage would), `clock +0` changes nothing, and
# `clock +S` moves the clock by exactly S seconds.
source "$(dirname "$0")/lib.sh"
need_game_scene

lives_after() {
    run_sim --host script --quiet --dt 0.5 --clock 2026-01-31T11:59:59 <<SCRIPT
host setMaxHp 5
host hpNumSync 1
frames 3
$1
host hpTimeSync 90
frames 1
dump
clock +10
frames 1
dump
SCRIPT
    expect_rc 0
    expect_values error ''
    values_of dump | jq -c '[.lives.countdown, .settings.RECOVERMINUTE, .settings.RECOVERSECOND]' | tr '\n' ' '
}

plain=$(lives_after '')
[[ "$plain" == '["01:30",1,30] ["01:19",1,30] ' ]] || fail "countdown after hpTimeSync 90: $plain"
zero=$(lives_after 'clock +0')
[[ "$zero" == "$plain" ]] || fail "clock +0 moved the clock: $zero, without it $plain"
moved=$(lives_after 'clock +30')
[[ "$moved" == '["01:30",2,0] ["01:19",2,0] ' ]] || fail "clock +30: $moved"

finish
