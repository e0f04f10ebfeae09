#!/usr/bin/env bash
# Runs the libFuzzer targets (fuzz/): ./farmhop fuzz [TARGET|all] [SECONDS]
# Each target starts from its kept inputs (fuzz/corpus/TARGET, fuzz/regressions/TARGET, and the
# real assets it reads) and grows a working corpus in build/fuzz/corpus/TARGET. A fault stops
# the run with the input that found it and the command that replays it (in one process, without
# the fork server). FARMHOP_FUZZ_WORKERS=N runs N fuzzer processes per target (default 1).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

fuzzer="$root/build/fuzz/fuzz/farmhop_fuzz"
case "${1:-}" in
  -h|--help)
    # The header comment, then the targets when the fuzz build is there to name them.
    awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"
    if [ -x "$fuzzer" ]; then
      echo "The targets:"
      FARMHOP_FUZZ_LIST=1 "$fuzzer" | awk -F '\t' '{ printf "  %-14s %s\n", $1, $2 }'
    else
      echo "The targets are listed here once the fuzz build exists (./farmhop build fuzz)."
    fi
    exit 0 ;;
esac
if [ $# -gt 2 ]; then
  echo "farmhop fuzz: at most TARGET and SECONDS, not '$*'" >&2
  echo "(./farmhop fuzz --help lists its options)" >&2
  exit 2
fi
target="${1:-all}"
seconds="${2:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ] || [ "$seconds" -gt 86400 ]; then
  echo "farmhop fuzz: SECONDS must be a whole number from 1 to 86400, not '$seconds'" >&2
  exit 2
fi

jobs="${FARMHOP_JOBS:-$(nproc 2>/dev/null || echo 2)}"
workers="${FARMHOP_FUZZ_WORKERS:-1}"
if ! [[ "$workers" =~ ^[0-9]+$ ]] || [ "$workers" -lt 1 ] || [ "$workers" -gt 64 ]; then
  echo "farmhop fuzz: FARMHOP_FUZZ_WORKERS must be a whole number from 1 to 64, not '$workers'" >&2
  exit 2
fi
"$root/scripts/install-deps.sh"
echo "farmhop fuzz: building the fuzz targets with clang (build/fuzz)" >&2
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target farmhop_fuzz -j "$jobs" | grep -E 'error|warning|FAILED' || true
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

# The whole-game targets run each input in a child of a game started once (fuzz/README.md, "Fork
# mode"), and without the entropic schedule, whose bookkeeping over the thousands of features a
# game input touches costs more than the input itself.
mode_args() {
  case "$1" in
    host_messages | sim_script) echo "-entropic=0" ;;
  esac
}
fork_env() {
  case "$1" in
    host_messages | sim_script) echo 1 ;;
    *) echo 0 ;;
  esac
}

failed=0
for t in "${chosen[@]}"; do
  work="$root/build/fuzz/corpus/$t"
  artifacts="$root/build/fuzz/artifacts/$t"
  mkdir -p "$work" "$artifacts" "fuzz/regressions/$t"
  seed_assets "$t" "$work"
  log="$root/build/fuzz/$t.log"
  args=("$work" "$root/fuzz/corpus/$t" "$root/fuzz/regressions/$t" -max_total_time="$seconds" -timeout=20
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/")
  read -r -a extra <<<"$(mode_args "$t")"
  # The words of its input (commands, messages, names), where the target has a dictionary.
  [ -f "$root/fuzz/dictionaries/$t.dict" ] && extra+=(-dict="$root/fuzz/dictionaries/$t.dict")
  set +e
  if [ "$workers" -eq 1 ]; then
    FARMHOP_FUZZ_FORK="$(fork_env "$t")" FARMHOP_FUZZ_TARGET="$t" "$fuzzer" "${args[@]}" "${extra[@]}" \
      >"$log" 2>&1
    rc=$?
  else
    # Each worker writes fuzz-N.log in the folder it runs in; their counts are summed below.
    jobdir="$root/build/fuzz/$t.workers"
    rm -rf "$jobdir"
    mkdir -p "$jobdir"
    (cd "$jobdir" && FARMHOP_FUZZ_FORK="$(fork_env "$t")" FARMHOP_FUZZ_TARGET="$t" "$fuzzer" "${args[@]}" \
      "${extra[@]}" -jobs="$workers" -workers="$workers" >"$log" 2>&1)
    rc=$?
    cat "$jobdir"/fuzz-*.log >>"$log" 2>/dev/null
    if grep -qE '^==[0-9]+==ERROR|^SUMMARY|runtime error|Test unit written' "$jobdir"/fuzz-*.log 2>/dev/null; then
      rc=1
    fi
  fi
  set -e
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | awk '{s += $2} END {print s + 0}')
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | awk '{s += $2} END {print s + 0}')
  if [ "$rc" -eq 0 ]; then
    echo "fuzz $t: ${runs:-0} executions in ${seconds} s (${rate:-0}/s over $workers worker(s)), no fault"
  else
    failed=1
    artifact=$(grep -o "Test unit written to [^ ]*" "$log" | tail -1 | sed 's/Test unit written to //')
    echo "fuzz $t: FAULT after ${runs:-?} executions (exit $rc); log: $log" >&2
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|farmhop fuzz: )' "$log" | head -5 >&2 || true
    if [ -n "$artifact" ]; then
      echo "  input: $artifact" >&2
      echo "  replay: FARMHOP_FUZZ_TARGET=$t $fuzzer $artifact" >&2
      echo "  keep it as a regression case: cp $artifact fuzz/regressions/$t/" >&2
    fi
  fi
done
exit "$failed"
