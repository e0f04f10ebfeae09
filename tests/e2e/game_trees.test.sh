# Trees stop the player: with seed 5 the first chunk laid holds a tree at (-2, 0), inside the
# backward limit. Two hops back from the start: the first is taken, the second meets the tree and
# is refused silently (no hop sound), leaving the player on the cell in front of it.
source "$(dirname "$0")/lib.sh"
need_game_scene

run_sim --host script --seed 5 <<'SCRIPT'
host setMaxHp 5
host hpNumSync 5
wait 0.6
press CheckLifeButton
wait 0.2
press TitleButton
wait 0.2
swipe down
wait 0.15
swipe down
wait 0.15
dump
SCRIPT
expect_rc 0
expect_values error ''
[[ $(jq -c 'select(has("sound")) | select(.sound.name == "playerMove")' <<<"$OUT" | wc -l) == 1 ]] ||
    fail "expected one hop sound: $(jq -c 'select(has("sound")) | .sound' <<<"$OUT")"
expect_dump '.player | {x, z}' '{"x":-1,"z":0}'
finish
