#!/usr/bin/env bash
# Instructions per frame of Scene::frame under callgrind, for the autopilot's two runs on seed 3
# and for a scripted run with hops (bench/sim/hops.sim, seed 7), each at the same wall clock.
#   bench/frame-instructions.sh FARMHOP-BINARY...
# Prints one line per binary and run: total instructions in Scene::frame, frames, per frame.
# Instruction counts do not depend on the machine's load, so binaries of two commits can be
# compared run against run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
command -v valgrind >/dev/null || { echo "frame-instructions: valgrind is not installed" >&2; exit 2; }
[ $# -gt 0 ] || { echo "usage: bench/frame-instructions.sh FARMHOP-BINARY..." >&2; exit 2; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
measure() {  # NAME BINARY ARGS...
  local name="$1" bin="$2"
  shift 2
  valgrind --tool=callgrind --callgrind-out-file="$out/cg" --toggle-collect='platform::Scene::frame(float)' \
    "$bin" "$@" >"$out/stdout" 2>"$out/valgrind" || { cat "$out/valgrind" >&2; exit 1; }
  local total frames
  total=$(callgrind_annotate "$out/cg" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
  frames=$(tail -n 1 "$out/stdout" | sed -n 's/.*"frame":\([0-9]*\).*/\1/p')
  printf '%s %s: %s instructions in %s frames, %.0f per frame\n' "$bin" "$name" "$total" "$frames" \
    "$(echo "$total / $frames" | bc -l)"
}
for bin in "$@"; do
  measure bot "$bin" sim --bot --runs 2 --seed 3 --quiet --clock 2026-01-31T12:00:00
  measure hops "$bin" sim --seed 7 --quiet --clock 2026-01-31T12:00:00 "$here/sim/hops.sim"
done
