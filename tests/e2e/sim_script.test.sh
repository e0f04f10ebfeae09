# The script language: frames and time, errors with their line numbers, presses, calls and
# host messages, against the front end's small scene.
source "$(dirname "$0")/lib.sh"

run_sim --scene "$MINI_SCENE" --host script --quiet <<'SCRIPT'
dt 0.1
wait 0.25          # three frames
dump
frames 2
tap
swipe left          # four frames each
stroke 10 10 20 20 5    # six
cancel                  # three
key m                   # one
dump
SCRIPT
expect_rc 0
expect_values frame '3
23'
expect_dump '.camera' '{"x":-5,"y":9,"z":-5}'

# A script error stops the script with the line number; press and call problems do not.
run_sim --scene "$MINI_SCENE" --host script <<'SCRIPT'
press Hidden
call Systems Signals setDoubleReward true
call Systems Signals noSuchOperation
press PauseButton
host setEntries 250
host updateEntryUI

dump
frames two
dump
SCRIPT
expect_rc 2
expect_values error '{"line":1,"text":"cannot press '"'"'Hidden'"'"': the button is not active in the hierarchy"}
{"line":3,"text":"'"'"'Signals'"'"' has no operation '"'"'noSuchOperation'"'"'"}
{"line":9,"text":"frames needs a whole number of frames (frames N)"}'
expect_line '{"t":0.0,"frame":0,"message":{"method":"setEntries","arg":"250"}}'
expect_dump '.signals' '{"pause":true,"rewarded_video":false,"double_reward":true}'
expect_dump '.coins' '{"num":250,"panel":"250"}'
[[ $(values_of dump | wc -l) == 1 ]] || fail "a dump ran after the script error"

# Host calls are printed and answered by nobody with --host script.
run_sim --scene "$MINI_SCENE" --host script <<'SCRIPT'
frames 1
SCRIPT
expect_rc 0
expect_values message ''

# Sounds that play: the music and its stop (a second stop of silent music is no sound).
run_sim --scene "$MINI_SCENE" --host script <<'SCRIPT'
press PlayMusic
frames 1
press StopMusic
press StopMusic
SCRIPT
expect_rc 0
expect_line '{"t":0.0,"frame":0,"sound":{"name":"farm_theme","kind":"music"}}'
expect_values sound '{"name":"farm_theme","kind":"music"}
{"name":"farm_theme","kind":"stop_music"}'

for bad in "wait" "dt 0" "clock 5" "stroke 1 2 3" "swipe north" "tap 5" "unknown"; do
    run_sim --scene "$MINI_SCENE" --host script <<<"$bad"
    expect_rc 2
    [[ $(values_of error | jq -r .line) == 1 ]] || fail "'$bad' gave no error on line 1"
done

finish
