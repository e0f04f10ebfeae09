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
key m space             # several keys, one frame
dump
SCRIPT
expect_rc 0
expect_values frame '3
24'
expect_dump '.camera' '{"x":-5,"y":9,"z":-5}'

# A script error stops the script with the line number; only the press of a button that is
# there but inactive reports and goes on.
run_sim --scene "$MINI_SCENE" --host script <<'SCRIPT'
press Hidden
call Systems Signals setDoubleReward true
press PauseButton
host setEntries 250
host updateEntryUI

dump
press NoSuchButton
dump
SCRIPT
expect_rc 2
expect_values error '{"line":1,"text":"cannot press '"'"'Hidden'"'"': the button is not active in the hierarchy"}
{"line":8,"text":"cannot press '"'"'NoSuchButton'"'"': no button of that name"}'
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

for bad in "wait" "dt 0" "clock 5" "stroke 1 2 3" "swipe north" "tap 5" "unknown" "key" \
    "frames two" "call Systems Signals noSuchOperation" "call Nowhere Signals setPause" \
    "touch began 1" "touch down 1 2" "touch moved 1 2" "touch began 1 2 -1" "wait 1e10" "dt 1e-9"; do
    run_sim --scene "$MINI_SCENE" --host script <<<"$bad"
    expect_rc 2
    [[ $(values_of error | jq -r .line) == 1 ]] || fail "'$bad' gave no error on line 1"
done

# Bounds name their limit.
run_sim --scene "$MINI_SCENE" --host script <<<"wait 1e10"
expect_values error '{"line":1,"text":"wait: 6e+11 frames at this frame time; one command runs at most 10000000"}'

# Raw touches: a finger goes down, moves and lifts over frames; a second finger of its own id.
run_sim --scene "$MINI_SCENE" --host script --quiet <<'SCRIPT'
touch began 10 10
touch began 50 50 3
frames 2
touch moved 20 20
touch ended 50 50 3
frames 1
touch ended 20 20
frames 1
touch ended 20 20
SCRIPT
expect_rc 2
expect_values error '{"line":9,"text":"touch ended: finger 0 is not down"}'

# A #!sim first line gives options; the command line's win.
printf '#!sim --seed 7 --dt 0.5\nwait 1\ndump\n' >"$TMP/opts.sim"
run_sim --scene "$MINI_SCENE" --host script --quiet "$TMP/opts.sim"
expect_rc 0
expect_values frame '2'
run_sim --scene "$MINI_SCENE" --host script --quiet --dt 0.25 "$TMP/opts.sim"
expect_values frame '4'
printf '#!sim --bot\n' >"$TMP/bot.sim"
run_sim --scene "$MINI_SCENE" "$TMP/bot.sim"
expect_rc 2
expect_stderr "#!sim line asks for --bot"

finish
