# Raw touches on the shipped scene: a finger held down over frames presses the button it lifts
# on, through the engine's hit test; one that slides off presses nothing. And the dump's list of
# runners and chests agrees with the tag counts.
source "$(dirname "$0")/lib.sh"
need_game_scene

# The check-life button's centre is at (540, 400) on the 1080 x 1920 layout.
run_sim --quiet --clock 2026-01-31T12:00:00 <<'SCRIPT'
wait 1
touch began 540 400
frames 3
touch moved 540 1500
frames 1
touch ended 540 1500
wait 0.3
dump
touch began 540 400
touch began 100 100 1
frames 2
touch ended 545 405
touch ended 100 100 1
wait 0.5
dump
press TitleButton
wait 0.5
swipe up
wait 3
dump
SCRIPT
expect_rc 0
expect_values error ''
[[ $(dump_at 0 '[.check_life_view, .lives.num]') == '[true,5]' ]] ||
    fail "a finger that slid off the button pressed it: $(dump_at 0 '{check_life_view, lives}')"
[[ $(dump_at 1 '[.check_life_view, .lives.num]') == '[false,4]' ]] ||
    fail "a raw touch on the check-life button: $(dump_at 1 '{check_life_view, lives}')"
[[ $(dump_at 2 '[(.runners | length) == .tags.Car, (.chests | length) == .tags.Treasure, .tags.Car > 0]') == '[true,true,true]' ]] ||
    fail "runners and chests do not match the tags: $(dump_at 2 '{tags, runners, chests}')"
[[ $(dump_at 2 '[.runners[] | .speed > 0 and (.to_left | type) == "boolean"] | all') == 'true' ]] ||
    fail "runners without speed or direction: $(dump_at 2 '.runners')"
[[ $(dump_at 2 '[.chests[] | (.big | type) == "boolean"] | all') == 'true' ]] ||
    fail "chests without their size: $(dump_at 2 '.chests')"

finish
