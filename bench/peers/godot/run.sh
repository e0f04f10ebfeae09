#!/usr/bin/env bash
# The general-engine peer of the dispatcher benchmark's MoveZ_10000: the same workload as a
# headless GDScript project, at a fixed frame time, frames run as fast as they go. Prints
#   godot_move_z_10000: X us/frame
# or a "skipped" line (exit 0) when godot3-server is not installed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if ! command -v godot3-server >/dev/null 2>&1; then
  echo "godot_move_z_10000: skipped (godot3-server not installed)"
  exit 0
fi
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
export XDG_DATA_HOME="$data" LANG=en_US.UTF-8
godot3-server --path "$here" -s bench.gd --fixed-fps 60 2>&1 | grep -E '^godot_move_z_' || {
  echo "godot_move_z_10000: failed (no result line from godot3-server)"
  exit 1
}
