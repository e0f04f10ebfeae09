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
got=$(values_of dump | jq -c '[.reward_cover, .game_pause, .coins.num, .coins.panel]' | tr '\n' ' ')
[[ "$got" == '[{"text":"x 43"},true,0,"0"] [null,true,0,"0"] [null,false,43,"43"] ' ]] || fail "reward: $got"
# The host traffic after the claim, in order, with the advert lasting a second of game time.
after=$(jq -c 'select(.frame > 120 and (has("host_call") or has("message"))) | [.frame, (.host_call.method // .message.method), (.host_call.args // .message.arg)]' <<<"$OUT" | tr '\n' ' ')
[[ "$after" == '[121,"showInterstitialAd",[]] [182,"gameResume",""] [182,"earnEntryFromReward",["43"]] [212,"setEntries","43"] ' ]] ||
    fail "claim traffic: $after"
expect_line '{"t":3.033333,"frame":182,"log":"ClaimReward"}'

finish
