# The desktop host announces the player's state at start and keeps it in its own settings keys.
source "$(dirname "$0")/lib.sh"

run_sim --scene "$MINI_SCENE" --country JP --settings "$TMP/settings.json" --clock 2026-01-31T12:00:00 <<'SCRIPT'
frames 1
dump
SCRIPT
expect_rc 0
expect_values message '{"method":"setCountry","arg":"JP"}
{"method":"setMaxHp","arg":"5"}
{"method":"setRefillPeriod","arg":"180"}
{"method":"hpNumSync","arg":"5"}
{"method":"hpTimeSync","arg":"-1"}
{"method":"setEntries","arg":"0"}
{"method":"updateEntryUI","arg":""}'
expect_dump '.lives | [.num, .max]' '[5,5]'
jq -e '.values.HOST_LIVES == 5' "$TMP/settings.json" >/dev/null || fail "the host's lives were not written"

# The maximum and period it announces are options.
run_sim --scene "$MINI_SCENE" --max-lives 3 --refill-period 10 --country US <<'SCRIPT'
frames 1
SCRIPT
expect_line '{"t":0.016667,"frame":1,"message":{"method":"setMaxHp","arg":"3"}}'
expect_line '{"t":0.016667,"frame":1,"message":{"method":"setRefillPeriod","arg":"10"}}'

# A double-reward period from the start that ends after a second.
run_sim --scene "$MINI_SCENE" --double-reward 1 --quiet <<'SCRIPT'
frames 2
dump
wait 1.1
dump
SCRIPT
got=$(values_of dump | jq -c .signals.double_reward | tr '\n' ' ')
[[ "$got" == "true false " ]] || fail "double reward was '$got', expected 'true false '"

finish
