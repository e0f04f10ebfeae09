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
[[ $(check ja_JP.UTF-8 --country jp) == 0 ]] || fail "--country jp (lower case) is not Japan"

# The labels follow: the Japanese texts are not the English ones.
jp=$("$FARMHOP" sim --quiet --country JP <<<$'frames 2\ndump' | jq -c '.dump.texts')
en=$("$FARMHOP" sim --quiet --country US <<<$'frames 2\ndump' | jq -c '.dump.texts')
[[ "$jp" != "$en" && "$jp" != "null" && "$jp" != "[]" ]] || fail "texts did not change with the language: $jp / $en"

finish
