# `farmhop sim --host jvm`: the game plays through the Java reference host in a virtual machine
# inside the program, in real time, with the desktop host's options.
source "$(dirname "$0")/../../e2e/lib.sh"

run_sim --host jvm --country JP --max-lives 3 --refill-period 60 <<'SCRIPT'
wait 0.5
press CheckLifeButton
wait 0.3
dump
SCRIPT
expect_rc 0
# The host counts the refill down on its own real clock: by the time it answers the spend, the
# second it is in may have turned, so the last refill time is 60 or 59.
messages=$(values_of message | sed 's/{"method":"hpTimeSync","arg":"59"}$/{"method":"hpTimeSync","arg":"60"}/')
[[ "$messages" == '{"method":"setCountry","arg":"JP"}
{"method":"setMaxHp","arg":"3"}
{"method":"setRefillPeriod","arg":"60"}
{"method":"hpNumSync","arg":"3"}
{"method":"hpTimeSync","arg":"-1"}
{"method":"setEntries","arg":"0"}
{"method":"updateEntryUI","arg":""}
{"method":"clearRewardedVideo","arg":""}
{"method":"clearDoubleReward","arg":""}
{"method":"hpNumSync","arg":"2"}
{"method":"hpTimeSync","arg":"60"}' ]] || fail "messages from the Java host:
$(values_of message)"
expect_values host_call '{"method":"spendHP","args":["1"]}'
expect_dump '.lives | [.num, .max]' '[2,3]'

# The host keeps its account beside the game's settings file.
run_sim --host jvm --settings "$TMP/settings.json" --quiet <<'SCRIPT'
wait 0.3
press CheckLifeButton
wait 0.3
SCRIPT
expect_rc 0
grep -q '^lives=4$' "$TMP/settings.json.host" || fail "the Java host did not keep its lives: $(cat "$TMP/settings.json.host" 2>&1)"

# One damaged value in the host's account costs only that value: the coins stay, the file as it
# was is kept aside, and the host says so.
printf 'entries=1234\nlives=3\nrefillAtMillis=abc\n' >"$TMP/damaged.json.host"
cp "$TMP/damaged.json.host" "$TMP/damaged.original"
run_sim --host jvm --settings "$TMP/damaged.json" --quiet <<'SCRIPT'
wait 0.3
press CheckLifeButton
wait 0.3
dump
SCRIPT
expect_rc 0
expect_stderr "host: cannot read refillAtMillis=abc in $TMP/damaged.json.host; kept every other value; the file as it was is kept as $TMP/damaged.json.host.corrupt-"
expect_dump '.coins.num' '1234'
grep -q '^entries=1234$' "$TMP/damaged.json.host" || fail "the host lost the coins: $(cat "$TMP/damaged.json.host")"
grep -q '^lives=2$' "$TMP/damaged.json.host" || fail "the host's lives: $(cat "$TMP/damaged.json.host")"
cmp -s "$TMP/damaged.original" "$(compgen -G "$TMP/damaged.json.host.corrupt-*")" || fail "the damaged file was not kept aside"

# A host file that cannot be read is never written over.
mkdir "$TMP/folder.json.host"
run_sim --host jvm --settings "$TMP/folder.json" --quiet <<'SCRIPT'
wait 0.3
press CheckLifeButton
wait 0.3
SCRIPT
expect_rc 0
expect_stderr "host: cannot read $TMP/folder.json.host: "
[[ -d "$TMP/folder.json.host" ]] || fail "the host replaced what was there"

# Two games on one file: the second one's host reads the account and does not write it; a link
# to the account is written through.
mkdir "$TMP/real"
printf 'entries=1000\nlives=5\n' >"$TMP/real/account"
ln -s real/account "$TMP/two.json.host"
mkfifo "$TMP/first.in"
"$FARMHOP" sim --host jvm --quiet --settings "$TMP/two.json" <"$TMP/first.in" >"$TMP/first.out" 2>"$TMP/first.err" &
first=$!
exec 3>"$TMP/first.in"
printf 'wait 0.3\npress CheckLifeButton\nwait 0.3\ndump\n' >&3
for _ in $(seq 200); do grep -q dump "$TMP/first.out" && break; sleep 0.05; done
run_sim --host jvm --settings "$TMP/two.json" --quiet <<'SCRIPT'
wait 0.3
press CheckLifeButton
wait 0.3
dump
SCRIPT
expect_rc 0
expect_stderr "host: another game is using $TMP/two.json.host; the account is not saved"
expect_stderr "settings: $TMP/two.json: another game is using it"
exec 3>&-
wait "$first" || fail "the first game failed: $(cat "$TMP/first.err")"
[[ -L "$TMP/two.json.host" ]] || fail "the link to the account was replaced"
grep -q '^lives=4$' "$TMP/real/account" || fail "the account: $(cat "$TMP/real/account")"

# In the window (under a virtual screen): the same host, spending a life when the button is pressed.
if command -v xvfb-run >/dev/null; then
    printf 'wait 0.5\npress CheckLifeButton\nwait 0.5\ndump\n' >"$TMP/window.sim"
    OUT=$(MESA_SHADER_CACHE_DISABLE=true "$(dirname "$0")/../../support/with-xvfb.sh" -s '-screen 0 1280x720x24' -- \
        "$FARMHOP" play --host jvm --max-lives 3 --script "$TMP/window.sim" 2>"$TMP/err")
    RC=$?
    ERR=$(cat "$TMP/err")
    expect_rc 0
    expect_values host_call '{"method":"spendHP","args":["1"]}'
    expect_dump '.lives | [.num, .max]' '[2,3]'
fi

finish
