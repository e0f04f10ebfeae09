#!/usr/bin/env bash
# Runs the libFuzzer targets (fuzz/): ./farmhop fuzz [TARGET|all] [SECONDS]
# Each target starts from its kept inputs (fuzz/corpus/TARGET, fuzz/regressions/TARGET, and the
# real assets it reads) and grows a working corpus in build/fuzz/corpus/TARGET. A fault stops
# the run with the input that found it and the command that replays it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

target="${1:-all}"
seconds="${2:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ] || [ "$seconds" -gt 86400 ]; then
  echo "farmhop fuzz: SECONDS must be a whole number from 1 to 86400, not '$seconds'" >&2
  exit 2
fi

jobs="${FARMHOP_JOBS:-$(nproc 2>/dev/null || echo 2)}"
"$root/scripts/install-deps.sh"
echo "farmhop fuzz: building the fuzz targets with clang (build/fuzz)" >&2
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target farmhop_fuzz -j "$jobs" | grep -E 'error|warning|FAILED' || true
fuzzer="$root/build/fuzz/fuzz/farmhop_fuzz"
[ -x "$fuzzer" ] || { echo "farmhop fuzz: the build failed (see above)" >&2; exit 1; }

mapfile -t all < <(FARMHOP_FUZZ_LIST=1 "$fuzzer" | cut -f1)
if [ "$target" = all ]; then
  chosen=("${all[@]}")
elif printf '%s\n' "${all[@]}" | grep -Fxq -- "$target"; then
  chosen=("$target")
else
  echo "farmhop fuzz: no target '$target'; the targets are: all ${all[*]}" >&2
  exit 2
fi

# The real assets each target reads, copied into its working corpus as seeds.
seed_assets() {
  case "$1" in
    scene) cp assets/scenes/*.json assets/templates/*.json "$2/" ;;
    catalogue) cp assets/GameAssets.json "$2/" ;;
  esac
}

failed=0
for t in "${chosen[@]}"; do
  work="$root/build/fuzz/corpus/$t"
  artifacts="$root/build/fuzz/artifacts/$t"
  mkdir -p "$work" "$artifacts" "fuzz/regressions/$t"
  seed_assets "$t" "$work"
  log="$root/build/fuzz/$t.log"
  set +e
  FARMHOP_FUZZ_TARGET="$t" "$fuzzer" "$work" "fuzz/corpus/$t" "fuzz/regressions/$t" \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" >"$log" 2>&1
  rc=$?
  set -e
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  if [ "$rc" -eq 0 ]; then
    echo "fuzz $t: ${runs:-0} executions in ${seconds} s (${rate:-0}/s), no fault"
  else
    failed=1
    artifact=$(grep -o "Test unit written to [^ ]*" "$log" | tail -1 | sed 's/Test unit written to //')
    echo "fuzz $t: FAULT after ${runs:-?} executions (exit $rc); log: $log" >&2
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | head -5 >&2 || true
    if [ -n "$artifact" ]; then
      echo "  input: $artifact" >&2
      echo "  replay: FARMHOP_FUZZ_TARGET=$t $fuzzer $artifact" >&2
      echo "  keep it as a regression case: cp $artifact fuzz/regressions/$t/" >&2
    fi
  fi
done
exit "$failed"
