# The desktop host's refill clock against the wall clock: a clock moved back between two games
# leaves the next refill at most one period away, and a refill due past 2088 (where its stored
# seconds leave 31 bits) is kept, not taken as long due.
source "$(dirname "$0")/lib.sh"
need_game_scene

SPEND='wait 1
press CheckLifeButton
wait 0.5
press TitleButton
wait 0.5
dump'

# spend_then_reopen FIRST-CLOCK SECOND-CLOCK: spends a life at the first clock, reopens the game
# on the same settings file at the second, and prints the lives each game shows, then the seconds
# to the refill that the host last announced when it reopened.
spend_then_reopen() {
    rm -f "$TMP/clock.json"
    run_sim --quiet --settings "$TMP/clock.json" --clock "$1" <<<"$SPEND"
    expect_rc 0
    local first
    first=$(values_of dump | jq -c '[.lives.num, .lives.countdown]')
    run_sim --settings "$TMP/clock.json" --clock "$2" <<<'wait 1
dump'
    expect_rc 0
    echo "$first $(values_of dump | jq -c '[.lives.num, .lives.countdown]') $(values_of message |
        jq -r 'select(.method == "hpTimeSync") | .arg' | tail -n 1)"
}

# Seven years back: the refill is one period away, not seven years and one period.
got=$(spend_then_reopen 2026-01-31T12:00:00 2019-01-31T12:00:00)
[[ "$got" == '[4,"02:59"] [4,"02:59"] 180' ]] || fail "clock moved back seven years: $got"

# Spent a life 67 s before the 32-bit second count turns (03:14:08 on 19 January 2088, local
# time): due after it; reopened after it, a minute before the life is due.
got=$(spend_then_reopen 2088-01-19T03:13:00 2088-01-19T03:15:00)
[[ "$got" == '[4,"02:59"] [4,"01:00"] 61' ]] || fail "a refill due past 2088: $got"
# Long past the turn, and decades on: the life is there.
got=$(spend_then_reopen 2100-06-01T08:00:00 2100-06-01T08:03:30)
[[ "$got" == '[4,"02:59"] [5,"03:00"] -1' ]] || fail "a refill due in 2100: $got"

finish
