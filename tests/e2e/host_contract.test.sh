# The host reaches the game only through the receiver's messages: a host that names any other
# operation of the receiver's object (paying coins, adding or spending a life, claiming a reward)
# is refused with a log line, and nothing is paid, added, spent or asked of the host.
source "$(dirname "$0")/lib.sh"
need_game_scene

run_sim --host script --clock 2026-01-31T12:00:00 <<'SCRIPT'
host setMaxHp 5
host hpNumSync 1
host hpTimeSync 600
frames 1
host refillOneHp
host GiveBigCoin
host useOneLife
host ClaimReward
host ShowRewardCover
host askForCoin 45
frames 1
dump
SCRIPT
expect_rc 0
expect_values error ''
expect_values host_call ''
expect_values message '{"method":"setMaxHp","arg":"5"}
{"method":"hpNumSync","arg":"1"}
{"method":"hpTimeSync","arg":"600"}'
for op in refillOneHp GiveBigCoin useOneLife ClaimReward ShowRewardCover askForCoin; do
    expect_line "$(jq -c '.' <<<"{\"t\":0.016667,\"frame\":1,\"log\":\"host message \\\"$op\\\" to \\\"GameSystem\\\": no component there has that operation; dropped\"}")"
done
expect_dump '[.lives.num, .coins.num, .fly_ins, .reward_cover]' '[1,0,0,null]'

finish
