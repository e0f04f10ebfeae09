# The road of a run through the real game scene: launch, the life gate, the start, hops, and
# the names and numbers scripts rely on.
source "$(dirname "$0")/lib.sh"
need_game_scene

run_sim --quiet --clock 2026-01-31T12:00:00 <<'SCRIPT'
frames 1
dump
wait 1
dump
press CheckLifeButton
wait 0.5
dump
press TitleButton
wait 0.5
dump
swipe up
wait 0.3
dump
swipe left
wait 0.3
swipe right
wait 0.3
swipe down
wait 0.3
dump
SCRIPT
expect_rc 0
expect_values error ''
# Launch: the check-life view is up and touch is blocked.
[[ $(dump_at 0 '.check_life_view == true and .allow_touch == false') == true ]] ||
    fail "launch: $(dump_at 0 .)"
# After the reset: four chunks from root x -7, the player at the origin.
[[ $(dump_at 1 '.chunks == [-7, 8, 23, 38] and .player.x == 0 and .player.z == 0 and .tags.Player == 1') == true ]] ||
    fail "after the reset: $(dump_at 1 '{chunks, player, tags}')"
# The gate spent a life through the desktop host and opened touch.
[[ $(dump_at 2 '.check_life_view == false and .allow_touch == true and .lives.num == 4') == true ]] ||
    fail "after the gate: $(dump_at 2 '{check_life_view, allow_touch, lives}')"
dump_at 3 .game_state | grep -q PlayerStatus ||
    fail "the title did not start the run: $(dump_at 3 '{game_state}')"
# One hop forward moves the far record; sideways and back keep it.
expect_dump '[.player.x, .player.z, .how_far]' '[0,0,1]'
[[ $(dump_at 4 '[.player.x, .how_far]') == '[1,1]' ]] ||
    fail "the forward hop: $(dump_at 4 '{player, how_far}')"

# Same seed, same script: the same output, byte for byte.
script='frames 60
press CheckLifeButton
wait 0.5
press TitleButton
wait 0.5
swipe up
wait 2
dump'
run_sim --seed 5 --clock 2026-01-31T12:00:00 <<<"$script"
first=$OUT
run_sim --seed 5 --clock 2026-01-31T12:00:00 <<<"$script"
[[ "$first" == "$OUT" ]] || fail "two runs with seed 5 differ"

# Sounds are reported by the game's names for them: the music at the gate, the hop.
sounds=$(jq -sc '[.[] | select(has("sound")) | .sound | "\(.name)/\(.kind)"] | unique' <<<"$first")
[[ "$sounds" == *'"Bgm/music"'* && "$sounds" == *'"playerMove/oneshot"'* ]] || fail "sounds: $sounds"

finish
