# The player's settings: the panel from the title (it covers the title's tap target while open),
# each choice kept in the settings store and read back by the next launch, and the pause
# screen's music and sound switches.
source "$(dirname "$0")/lib.sh"
need_game_scene

store="$TMP/settings.json"
keys='.settings | {MUSICVOLUME, EFFECTSVOLUME, MUSICON, EFFECTSON, HAPTICS, COLOURSAFE, REDUCEDMOTION}'

run_sim --settings "$store" --quiet <<'SCRIPT'
wait 1
press CheckLifeButton
wait 0.5
press SettingsButton
press MusicDown
press EffectsDown
press EffectsDown
press HapticsToggle
press PaletteToggle
press MotionToggle
tap 100 1700
wait 0.5
dump
press SettingsClose
tap
wait 0.5
dump
SCRIPT
expect_rc 0
expect_values error ''
got=$(values_of dump | jq -c '.game_state' | tr '\n' ' ')
[[ "$got" == '"ReadyStatus" "PlayerStatus" ' ]] || fail "a tap on the open panel started the run, or one after it did not: $got"
expect_dump "$keys" \
    '{"MUSICVOLUME":90,"EFFECTSVOLUME":80,"MUSICON":1,"EFFECTSON":1,"HAPTICS":0,"COLOURSAFE":1,"REDUCEDMOTION":1}'

# The next launch starts from them; levels stop at their ends.
run_sim --settings "$store" --quiet <<'SCRIPT'
wait 1
press SettingsButton
press MusicUp
press MusicUp
press EffectsUp
press HapticsToggle
dump
SCRIPT
expect_rc 0
expect_values error ''
expect_dump "$keys" \
    '{"MUSICVOLUME":100,"EFFECTSVOLUME":90,"MUSICON":1,"EFFECTSON":1,"HAPTICS":1,"COLOURSAFE":1,"REDUCEDMOTION":1}'

# The pause screen's switches; the panel is not reachable during a run.
run_sim --settings "$store" --quiet <<'SCRIPT'
wait 1
press CheckLifeButton
wait 0.5
press TitleButton
wait 0.5
press SettingsButton
press PauseButton
press MusicToggle
press EffectsToggle
press EffectsToggle
press MusicToggle
press MusicToggle
dump
SCRIPT
expect_rc 0
expect_values error '{"line":6,"text":"cannot press '"'SettingsButton'"': the button is not active in the hierarchy"}'
expect_dump "$keys | {MUSICON, EFFECTSON}" '{"MUSICON":0,"EFFECTSON":1}'

finish
