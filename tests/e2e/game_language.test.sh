# The country the desktop host announces picks the language: from the locale, or the option.
source "$(dirname "$0")/lib.sh"
need_game_scene

check() {  # LANG-value OPTIONS... -> prints the language number
    local lang=$1
    shift
    LANG=$lang LC_ALL= LC_MESSAGES= "$FARMHOP" sim --quiet "$@" <<<$'frames 2\ndump' | jq -c '.dump.language'
}
[[ $(check ja_JP.UTF-8) == 1 ]] || fail "a Japanese locale did not select Japanese"
[[ $(check en_US.UTF-8) == 0 ]] || fail "an English locale did not select English"
[[ $(check en_US.UTF-8 --country JP) == 1 ]] || fail "--country JP did not select Japanese"
# The option takes either case; the game's receiver itself takes only the code as the host
# announces it, upper case.
[[ $(check en_US.UTF-8 --country jp) == 1 ]] || fail "--country jp (lower case) did not select Japanese"
receiver() {  # CODE -> the language number after a scripted host announces CODE
    "$FARMHOP" sim --quiet --host script <<<"host setCountry $1"$'\nframes 2\ndump' | jq -c '.dump.language'
}
[[ $(receiver JP) == 1 ]] || fail "the receiver did not take setCountry JP as Japan"
[[ $(receiver jp) == 0 ]] || fail "the receiver took setCountry jp (lower case) as Japan"

# The labels follow: the Japanese texts are not the English ones.
jp=$("$FARMHOP" sim --quiet --country JP <<<$'frames 2\ndump' | jq -c '.dump.texts')
en=$("$FARMHOP" sim --quiet --country US <<<$'frames 2\ndump' | jq -c '.dump.texts')
[[ "$jp" != "$en" && "$jp" != "null" && "$jp" != "[]" ]] || fail "texts did not change with the language: $jp / $en"

finish
