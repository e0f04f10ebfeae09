#!/usr/bin/env bash
# Makes the README's screenshots with the window's screenshot mode (under a virtual screen when
# there is no display): the title with the check-life view, a run a few hops in, and the title in
# a wide window.
#   docs/make-screenshots.sh            writes them to build/screenshots/ to look at
#   docs/make-screenshots.sh --update   replaces docs/screenshot-title.png, docs/screenshot-run.png
#                                       and docs/screenshot-wide.png
# Each shot starts from the same state: a fresh settings file, a fixed seed, clock and country,
# so the same code draws the same pixels, whoever runs it. FARMHOP_BIN=PATH takes that binary
# instead of the release build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build/screenshots"
case "${1:-}" in
  "") ;;
  --update) out="$root/docs" ;;
  -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
  *) echo "make-screenshots.sh: unknown option '$1' (--update, --help)" >&2; exit 2 ;;
esac
bin="${FARMHOP_BIN:-$root/build/release/farmhop}"
[[ -x "$bin" ]] || "$root/farmhop" build release >/dev/null
run=(xvfb-run -a -s '-screen 0 1280x1024x24')
[[ -n "${DISPLAY:-}" ]] && run=()
export MESA_SHADER_CACHE_DISABLE=true
state="$(mktemp -d)"
trap 'rm -rf "$state"' EXIT
mkdir -p "$out"
same=(--quiet --size 540x960 --clock 2026-01-31T12:00:00 --country US)
"${run[@]}" "$bin" play "${same[@]}" --seed 1 --settings "$state/title.json" \
  --screenshot "$out/screenshot-title.png" --script <(printf 'wait 1.2\n') >/dev/null
"${run[@]}" "$bin" play "${same[@]}" --seed 4 --double-reward --settings "$state/run.json" \
  --screenshot "$out/screenshot-run.png" --script <(printf '%s\n' 'wait 1.2' 'press CheckLifeButton' \
  'wait 0.5' 'press TitleButton' 'wait 0.6' 'swipe up' 'wait 0.35' 'swipe up' 'wait 0.35' 'swipe up' \
  'wait 0.35' 'swipe left' 'wait 0.35' 'swipe up' 'wait 0.4') >/dev/null
wide=("${same[@]/540x960/1280x720}")
"${run[@]}" "$bin" play "${wide[@]}" --seed 2 --settings "$state/wide.json" \
  --screenshot "$out/screenshot-wide.png" --script <(printf 'wait 1.2\n') >/dev/null
echo "wrote ${out#"$root/"}/screenshot-title.png, screenshot-run.png and screenshot-wide.png"
