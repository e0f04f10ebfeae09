# The best run's rows are kept in the settings store: a run that goes further than the stored best
# replaces it, one that falls short leaves it.
source "$(dirname "$0")/lib.sh"
need_game_scene

script='wait 1.2
press CheckLifeButton
wait 0.5
press TitleButton
wait 0.5'
for _ in $(seq 40); do script+=$'\nswipe up\nwait 0.25'; done
script+=$'\nwait 2\ndump'

# No best yet: the run that ends becomes the best.
run_sim --quiet --seed 7 --clock 2026-01-31T12:00:00 --settings "$TMP/fresh.json" <<<"$script"
expect_rc 0
[[ $(dump_at 0 '.canvas_state') == '"LoseCanvasStatus"' ]] || fail "the run did not end: $(dump_at 0 '{canvas_state, how_far}')"
rows=$(dump_at 0 '.how_far')
[[ "$rows" -gt 0 && $(dump_at 0 '.settings.FARMHOP_BEST_ROWS') == "$rows" ]] ||
    fail "the best after a first run of $rows rows: $(dump_at 0 '.settings')"
jq -e ".values.FARMHOP_BEST_ROWS == $rows" "$TMP/fresh.json" >/dev/null || fail "the best was not written to the file"

# A stored best further than this run stays.
echo '{"format": 1, "values": {"FARMHOP_BEST_ROWS": 500}}' >"$TMP/kept.json"
run_sim --quiet --seed 7 --clock 2026-01-31T12:00:00 --settings "$TMP/kept.json" <<<"$script"
expect_rc 0
[[ $(dump_at 0 '.settings.FARMHOP_BEST_ROWS') == 500 ]] || fail "a shorter run changed the best: $(dump_at 0 '.settings')"

finish
