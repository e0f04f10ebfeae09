#!/usr/bin/env bash
# What a whole-game fuzz target's inputs reach in the game: runs every input of its working corpus
# (build/fuzz/corpus/TARGET, grown by ./farmhop fuzz) and its kept inputs once through the fuzz
# build, and counts the game's functions (src/game) they covered, naming whether the moments of
# play are among them: a hop, a death, a chest opening, the reward cover, a restart.
#   scripts/fuzz-reach.sh TARGET [CORPUS-FOLDER...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:?usage: scripts/fuzz-reach.sh TARGET [CORPUS-FOLDER...]}"
shift
# FARMHOP_FUZZER: another build of the fuzzer (an older one, to compare what each reaches).
fuzzer="${FARMHOP_FUZZER:-$root/build/fuzz/fuzz/farmhop_fuzz}"
[ -x "$fuzzer" ] || { echo "fuzz-reach: no $fuzzer (./farmhop fuzz builds it)" >&2; exit 1; }
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=("$root/build/fuzz/corpus/$target" "$root/fuzz/corpus/$target")
inputs=$(find "${folders[@]}" -type f 2>/dev/null | wc -l)
covered=$(mktemp)
trap 'rm -f "$covered"' EXIT
# -runs=0: each input once, then libFuzzer prints every function it saw covered.
FARMHOP_FUZZ_FORK=1 FARMHOP_FUZZ_TARGET="$target" "$fuzzer" -runs=0 -print_coverage=1 -entropic=0 \
  "${folders[@]}" 2>&1 | grep '^COVERED_FUNC' | grep '/src/game/' >"$covered" || true
echo "fuzz-reach $target: $inputs inputs reach $(wc -l <"$covered") functions of src/game"
for moment in "hop:PlayerMovement::CommandMove" "death:PlayerDead::SetDead" "chest opening:TreasureAni::Open" \
  "reward cover:GameSystemExample::ShowRewardCover" "restart:RestartButton::Load"; do
  name="${moment%%:*}" fn="${moment#*:}"
  if grep -qF "$fn(" "$covered"; then echo "  $name ($fn): reached"; else echo "  $name ($fn): not reached"; fi
done
