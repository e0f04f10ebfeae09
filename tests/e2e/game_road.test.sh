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
jq -se '[.[] | select(has("dump"))][0].dump | .check_life_view == true and .allow_touch == false' <<<"$OUT" >/dev/null ||
    fail "launch: $(values_of dump | head -n 1)"
# After the reset: four chunks from root x -7, the player at the origin.
jq -se '[.[] | select(has("dump"))][1].dump | .chunks == [-7, 8, 23, 38] and .player.x == 0 and .player.z == 0 and .tags.Player == 1' \
    <<<"$OUT" >/dev/null || fail "after the reset: $(values_of dump | sed -n 2p | jq -c '{chunks, player, tags}')"
# The gate spent a life through the desktop host and opened touch.
jq -se '[.[] | select(has("dump"))][2].dump | .check_life_view == false and .allow_touch == true and .lives.num == 4' \
    <<<"$OUT" >/dev/null || fail "after the gate: $(values_of dump | sed -n 3p | jq -c '{check_life_view, allow_touch, lives}')"
jq -se '[.[] | select(has("dump"))][3].dump | .game_state' <<<"$OUT" | grep -q PlayerStatus ||
    fail "the title did not start the run: $(values_of dump | sed -n 4p | jq -c '{game_state}')"
# One hop forward moves the far record; sideways and back keep it.
expect_dump '[.player.x, .player.z, .how_far]' '[0,0,1]'
jq -se '[.[] | select(has("dump"))][4].dump | [.player.x, .how_far]' <<<"$OUT" | jq -c . | grep -qx '\[1,1\]' ||
    fail "the forward hop: $(values_of dump | sed -n 5p | jq -c '{player, how_far}')"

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
