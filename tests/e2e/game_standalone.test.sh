# The stand-alone configuration: the emulator inside the game answers, lives start full.
source "$(dirname "$0")/lib.sh"
need_game_scene

run_sim --host standalone --clock 2026-01-31T12:00:00 <<'SCRIPT'
wait 1
press CheckLifeButton
wait 0.5
dump
SCRIPT
expect_rc 0
expect_values host_call ''
values_of message | grep -qxF '{"method":"hpNumSync","arg":"19"}' || fail "no hpNumSync 19: $(values_of message)"
values_of message | grep -qxF '{"method":"hpTimeSync","arg":"180"}' || fail "no hpTimeSync 180: $(values_of message)"

finish
