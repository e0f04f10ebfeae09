# `farmhop soak` on short runs: it plays exactly the frames asked and does not fail a game that
# does not leak; fewer frames than it can judge are refused up front.
source "$(dirname "$0")/lib.sh"
need_game_scene

for frames in 5000 12345; do
    "$FARMHOP" soak "$frames" >"$TMP/soak" 2>"$TMP/err"
    rc=$?
    [[ $rc == 0 ]] || fail "soak $frames: exit $rc: $(cat "$TMP/err")"
    got=$(tail -n 1 "$TMP/soak" | jq -c '.soak | [.frames, .flat]')
    [[ "$got" == "[$frames,true]" ]] || fail "soak $frames: $got"
done
"$FARMHOP" soak 4999 >/dev/null 2>"$TMP/err" && fail "soak took 4999 frames"
grep -q "FRAMES must be a whole number from 5000" "$TMP/err" || fail "soak's bound unnamed: $(cat "$TMP/err")"

finish
