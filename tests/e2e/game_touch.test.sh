# Touches press the shipped scene's buttons through the engine's hit test, wherever the layout
# puts them on the screen: the check-life button, the title, and what the shade over them blocks.
source "$(dirname "$0")/lib.sh"
need_game_scene

# The 1080 x 1920 layout: the check-life button's centre is at (540, 400).
run_sim --quiet --clock 2026-01-31T12:00:00 <<'SCRIPT'
wait 1
tap 540 1500
wait 0.3
dump
tap 540 400
wait 0.5
dump
tap
wait 0.5
dump
SCRIPT
expect_rc 0
expect_values error ''
# A tap on the shade beside the button presses nothing: the title below it is not reached.
[[ $(dump_at 0 '[.check_life_view, .lives.num, .game_state]') == '[true,5,"ReadyStatus"]' ]] ||
    fail "the shade let a touch through: $(dump_at 0 '{check_life_view, lives, game_state}')"
[[ $(dump_at 1 '[.check_life_view, .lives.num, .allow_touch]') == '[false,4,true]' ]] ||
    fail "a tap on the check-life button: $(dump_at 1 '{check_life_view, lives, allow_touch}')"
# A tap on the title starts the run; the tap that pressed the title is not also a hop.
[[ $(dump_at 2 '[.game_state, .player.x, .player.z, .how_far]') == '["PlayerStatus",0,0,0]' ]] ||
    fail "a tap on the title: $(dump_at 2 '{game_state, player, how_far}')"

# A landscape screen: the portrait layout is scaled to the height and centred, so the same
# button lies at (640, 150) (scale 0.375).
run_sim --quiet --screen 1280x720 --clock 2026-01-31T12:00:00 <<'SCRIPT'
wait 1
tap 640 150
wait 0.5
dump
SCRIPT
expect_rc 0
[[ $(dump_at 0 '[.check_life_view, .lives.num]') == '[false,4]' ]] ||
    fail "the button on a landscape screen: $(dump_at 0 '{check_life_view, lives}')"

finish
