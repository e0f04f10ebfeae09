#!/usr/bin/env bash
# Remakes the README's screenshots with the window's screenshot mode (under a virtual screen when
# there is no display): the title with the check-life view, and a run a few hops in.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$root/build/release/farmhop"
[[ -x "$bin" ]] || "$root/farmhop" build release >/dev/null
run=(xvfb-run -a -s '-screen 0 1280x720x24')
[[ -n "${DISPLAY:-}" ]] && run=()
export MESA_SHADER_CACHE_DISABLE=true
"${run[@]}" "$bin" play --quiet --size 540x960 --screenshot "$root/docs/screenshot-title.png" \
  --script <(printf 'wait 1.2\n') >/dev/null
"${run[@]}" "$bin" play --quiet --size 540x960 --seed 4 --double-reward \
  --screenshot "$root/docs/screenshot-run.png" --script <(printf '%s\n' 'wait 1.2' 'press CheckLifeButton' \
  'wait 0.5' 'press TitleButton' 'wait 0.6' 'swipe up' 'wait 0.35' 'swipe up' 'wait 0.35' 'swipe up' \
  'wait 0.35' 'swipe left' 'wait 0.35' 'swipe up' 'wait 0.4') >/dev/null
echo "wrote docs/screenshot-title.png and docs/screenshot-run.png"
