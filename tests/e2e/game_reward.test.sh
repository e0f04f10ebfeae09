# A big chest's reward through the desktop host: the cover, the claim, the stand-in advert,
# "gameResume", the credit and the new entries total on the panel.
source "$(dirname "$0")/lib.sh"
need_game_scene

run_sim --seed 4 --clock 2026-01-31T12:00:00 <<'SCRIPT'
wait 1
press CheckLifeButton
wait 0.5
press TitleButton
wait 0.5
call * GameSystemExample ShowRewardCover
frames 1
dump
press ClaimButton
wait 0.5
dump
wait 3
dump
SCRIPT
expect_rc 0
expect_values error ''
# The amount is drawn from the run's random source: read it off the cover.
n=$(values_of dump | head -n 1 | jq -r '.reward_cover.text' | sed -n 's/^x \([0-9]*\)$/\1/p')
[[ -n "$n" && "$n" -ge 40 && "$n" -le 54 ]] || fail "the cover shows '$(values_of dump | head -n 1 | jq -c .reward_cover)'"
got=$(values_of dump | jq -c '[.reward_cover, .game_pause, .coins.num, .coins.panel]' | tr '\n' ' ')
[[ "$got" == "[{\"text\":\"x $n\"},true,0,\"0\"] [null,true,0,\"0\"] [null,false,$n,\"$n\"] " ]] || fail "reward: $got"
# The host traffic after the claim, in order, with the advert lasting a second of game time.
after=$(jq -c 'select(.frame > 120 and (has("host_call") or has("message"))) | [.frame, (.host_call.method // .message.method), (.host_call.args // .message.arg)]' <<<"$OUT" | tr '\n' ' ')
[[ "$after" == "[121,\"showInterstitialAd\",[]] [182,\"gameResume\",\"\"] [182,\"earnEntryFromReward\",[\"$n\"]] [212,\"setEntries\",\"$n\"] " ]] ||
    fail "claim traffic: $after"
expect_line '{"t":3.033333,"frame":182,"log":"ClaimReward"}'

finish
