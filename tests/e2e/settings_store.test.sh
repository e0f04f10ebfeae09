# The settings file as the game meets it: what it may not touch it leaves alone and plays without
# saving, saying why once; a damaged value costs only that value; a second game on the same file
# does not save over the first; links are written through; a size limit on files fails the write
# instead of ending the game. Cases about permissions run the game as a user who is not root
# (root reads and writes past permission bits).
source "$(dirname "$0")/lib.sh"

EARN=$'frames 2\ncall * JavaActivity askForCoin 50\nwait 1\ndump'
# The game's own lines about the file, on standard error.
settings_lines() { grep -c "farmhop: settings: " <<<"$ERR"; }

as_nobody() {
    setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
}
can_drop=0
if [[ $(id -u) == 0 ]] && command -v setpriv >/dev/null; then can_drop=1; fi
if [[ $(id -u) != 0 ]]; then as_nobody() { "$@"; }; can_drop=1; fi

# A folder given as the settings file: left as it is, the game plays and says so.
mkdir -p "$TMP/folder.json/inside"
run_sim --quiet --settings "$TMP/folder.json" <<<"$EARN"
expect_rc 0
expect_stderr "settings: $TMP/folder.json: is a folder, not a file; left as it is, and progress is not saved"
[[ -d "$TMP/folder.json/inside" ]] || fail "the folder was touched"
compgen -G "$TMP/folder.json.*" >/dev/null && fail "something was made beside the folder: $(ls "$TMP")"
expect_dump '.coins.num' '50'

# One bad value: the others are kept, the original is kept aside, and the game writes the rest.
echo '{"format": 1, "values": {"HOST_ENTRIES": 1234, "HOST_LIVES": "lots", "FARMHOP_BEST_ROWS": 9}}' >"$TMP/bad.json"
cp "$TMP/bad.json" "$TMP/bad.original"
run_sim --quiet --settings "$TMP/bad.json" <<<"$EARN"
expect_rc 0
expect_stderr "settings: $TMP/bad.json: /values/HOST_LIVES: expected an integer, found string \"lots\"; dropped, every other value kept"
expect_dump '.coins.num' '1284'
jq -e '.values.HOST_ENTRIES == 1284 and .values.FARMHOP_BEST_ROWS == 9 and .values.HOST_LIVES == 5' "$TMP/bad.json" >/dev/null ||
    fail "the good values were not kept: $(cat "$TMP/bad.json")"
kept=$(compgen -G "$TMP/bad.json.corrupt-*")
cmp -s "$kept" "$TMP/bad.original" || fail "the original was not kept aside: '$kept'"

# A read-only file stays read-only and as it was.
echo '{"format": 1, "values": {"HOST_ENTRIES": 1000}}' >"$TMP/ro.json"
chmod 444 "$TMP/ro.json"
run_sim --quiet --settings "$TMP/ro.json" <<<"$EARN"
expect_rc 0
expect_stderr "settings: $TMP/ro.json: is read-only; left as it is, and progress is not saved"
[[ $(stat -c %a "$TMP/ro.json") == 444 ]] || fail "the read-only file is now $(stat -c %a "$TMP/ro.json")"
jq -e '.values == {"HOST_ENTRIES": 1000}' "$TMP/ro.json" >/dev/null || fail "the read-only file changed: $(cat "$TMP/ro.json")"
expect_dump '.coins.num' '1050'
[[ $(settings_lines) == 1 ]] || fail "said more than once: $ERR"

# A link is written through to its file and stays a link.
mkdir "$TMP/real"
echo '{"format": 1, "values": {"HOST_ENTRIES": 1000}}' >"$TMP/real/settings.json"
ln -s real/settings.json "$TMP/link.json"
run_sim --quiet --settings "$TMP/link.json" <<<"$EARN"
expect_rc 0
[[ -L "$TMP/link.json" ]] || fail "the link was replaced by a file"
jq -e '.values.HOST_ENTRIES == 1050' "$TMP/real/settings.json" >/dev/null || fail "the link's file: $(cat "$TMP/real/settings.json")"

# A size limit on files: the write fails and is said; the game ends normally. (Its output goes
# to a pipe, which no size limit applies to.)
ALL=$( (ulimit -f 0 && exec "$FARMHOP" sim --quiet --settings "$TMP/limited.json" 2>&1) <<<"$EARN")
RC=$?
OUT=$(grep '^{' <<<"$ALL")
ERR=$(grep -v '^{' <<<"$ALL")
expect_rc 0
expect_stderr "settings: cannot write $TMP/limited.json: writing a temporary file: File too large"
[[ $(settings_lines) == 1 ]] || fail "said more than once: $ERR"
expect_dump '.coins.num' '50'

# Two games on one file: the second says so and does not save; the first's coins are kept.
echo '{"format": 1, "values": {"HOST_ENTRIES": 1000}}' >"$TMP/shared.json"
mkfifo "$TMP/first.in"
"$FARMHOP" sim --quiet --settings "$TMP/shared.json" <"$TMP/first.in" >"$TMP/first.out" 2>"$TMP/first.err" &
first=$!
exec 3>"$TMP/first.in"
echo "$EARN" >&3
for _ in $(seq 100); do grep -q dump "$TMP/first.out" && break; sleep 0.05; done
run_sim --quiet --settings "$TMP/shared.json" <<<"$EARN"
expect_rc 0
expect_stderr "settings: $TMP/shared.json: another game is using it; progress is not saved"
exec 3>&-
wait "$first" || fail "the first game failed: $(cat "$TMP/first.err")"
jq -e '.values.HOST_ENTRIES == 1050' "$TMP/shared.json" >/dev/null || fail "the shared file: $(cat "$TMP/shared.json")"
[[ -s "$TMP/first.err" ]] && fail "the first game said: $(cat "$TMP/first.err")"

if [[ $can_drop == 1 ]]; then
    mine="$TMP/nobody"
    chmod 711 "$TMP"  # the other user passes through to a folder of its own
    mkdir "$mine"
    chown 65534:65534 "$mine" 2>/dev/null
    # A file that cannot be read for its permissions is never moved or written.
    echo '{"format": 1, "values": {"HOST_ENTRIES": 1000}}' >"$mine/locked.json"
    chown 65534:65534 "$mine/locked.json" 2>/dev/null
    chmod 000 "$mine/locked.json"
    OUT=$(as_nobody "$FARMHOP" sim --quiet --settings "$mine/locked.json" <<<"$EARN" 2>"$TMP/err")
    RC=$?
    ERR=$(cat "$TMP/err")
    expect_rc 0
    expect_stderr "settings: $mine/locked.json: cannot open: Permission denied; left as it is, and progress is not saved"
    [[ $(stat -c %a "$mine/locked.json") == 0 ]] || fail "the unreadable file's mode changed"
    compgen -G "$mine/locked.json.corrupt-*" >/dev/null && fail "the unreadable file was moved aside"
    chmod 600 "$mine/locked.json"
    jq -e '.values == {"HOST_ENTRIES": 1000}' "$mine/locked.json" >/dev/null || fail "the unreadable file changed"
    expect_dump '.coins.num' '50'

    # Another user's file, readable by its owner only.
    echo '{"format": 1, "values": {"HOST_ENTRIES": 7}}' >"$mine/theirs.json"
    chown 0:0 "$mine/theirs.json"
    chmod 600 "$mine/theirs.json"
    OUT=$(as_nobody "$FARMHOP" sim --quiet --settings "$mine/theirs.json" <<<"$EARN" 2>"$TMP/err")
    RC=$?
    ERR=$(cat "$TMP/err")
    expect_rc 0
    expect_stderr "$mine/theirs.json: cannot open: Permission denied; left as it is"
    [[ $(stat -c %U "$mine/theirs.json") == root ]] || fail "another user's file was replaced"

    # A folder the game may not write in: every save fails, and it is said once.
    mkdir "$mine/ro"
    chown 65534:65534 "$mine/ro"
    chmod 555 "$mine/ro"
    many=$(printf 'host hpNumSync %d\nframes 1\n' $(seq 300))
    OUT=$(as_nobody "$FARMHOP" sim --quiet --settings "$mine/ro/settings.json" <<<"$many"$'\ndump' 2>"$TMP/err")
    RC=$?
    ERR=$(cat "$TMP/err")
    expect_rc 0
    expect_stderr "settings: cannot write $mine/ro/settings.json: creating a temporary file in $mine/ro: Permission denied"
    [[ $(settings_lines) == 1 ]] || fail "a read-only folder was reported $(settings_lines) times"
    expect_dump '.lives.num' '300'
else
    echo "note: the permission cases need root (to drop to another user) or a user who is not root"
fi

finish
