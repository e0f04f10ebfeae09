#!/usr/bin/env bash
# Runs every benchmark binary of a build folder (those matching FILTER, a Google Benchmark
# regular expression, when one is given), then the peer measurements under bench/peers/ whose
# own benchmark ran, each printed with the ratio against it. A FILTER that matches no benchmark
# is an error (exit 2), and nothing else runs.
#   run-bench.sh BUILD-FOLDER [FILTER]
# A peer folder names the benchmark it is compared with in its file `compares` (one line), and
# its run.sh prints "NAME: X us/frame" (or "NAME: skipped (why)"). The peers run only with
# FARMHOP_WITH_PEERS=1 (./farmhop bench --peers, which also installs them).
set -euo pipefail
build="$1"; filter="${2:-}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT

ran=0
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  name="$(basename "$b")"
  args=(--benchmark_out="$results/$name.json" --benchmark_out_format=json)
  [ -n "$filter" ] && args+=(--benchmark_filter="$filter")
  # A binary with nothing matching prints only its context; keep quiet about those.
  # The window's benchmark opens real windows: under a virtual screen where there is no display.
  run=()
  if [[ "$name" == window_bench && -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
    run=(xvfb-run -a -s '-screen 0 1280x720x24')
  fi
  "${run[@]}" "$b" "${args[@]}" >"$results/$name.txt" 2>&1 || { cat "$results/$name.txt"; exit 1; }
  count=$(jq '.benchmarks | length' "$results/$name.json" 2>/dev/null || true)
  count=${count:-0}
  if [ "$count" -gt 0 ]; then
    echo "== $name"
    cat "$results/$name.txt"
    ran=$((ran + count))
  fi
done
if [ "$ran" -eq 0 ]; then
  if [ -n "$filter" ]; then
    echo "farmhop: no benchmark matches '$filter' (list them with: $build/bench/NAME_bench --benchmark_list_tests)" >&2
  else
    echo "farmhop: no benchmark binaries in $build/bench" >&2
  fi
  exit 2
fi

# Mean real time per iteration of a benchmark that ran, in microseconds, or nothing.
our_time_us() {
  jq -r --arg n "$1" '.benchmarks[] | select(.name == $n and (.run_type // "iteration") == "iteration")
    | .real_time * ({"ns": 0.001, "us": 1, "ms": 1000, "s": 1000000}[.time_unit]) ' \
    "$results"/*.json 2>/dev/null | head -n 1
}

for p in "$root"/bench/peers/*/run.sh; do
  [ -x "$p" ] || continue
  dir="$(dirname "$p")"
  ours="$(head -n 1 "$dir/compares" 2>/dev/null || true)"
  [ -n "$ours" ] || { echo "== peer $(basename "$dir"): no compares file, skipped"; continue; }
  mine="$(our_time_us "$ours")"
  [ -n "$mine" ] || continue  # its benchmark did not run (filtered out)
  if [ "${FARMHOP_WITH_PEERS:-0}" != 1 ]; then
    echo "== peer $(basename "$dir") against $ours: skipped (./farmhop bench --peers installs and runs it)"
    continue
  fi
  echo "== peer $(basename "$dir") against $ours"
  line="$("$p" 2>&1 | tail -n 1)" || { echo "$line"; echo "(peer failed)"; continue; }
  theirs="$(sed -n 's/^[^:]*: \([0-9.][0-9.]*\) us\/frame.*/\1/p' <<<"$line")"
  if [ -z "$theirs" ]; then
    echo "$line"
    continue
  fi
  awk -v name="${line%%:*}" -v t="$theirs" -v o="$mine" -v ours="$ours" 'BEGIN {
    printf "%s: %.1f us/frame; %s: %.1f us/frame; ratio %.2fx (peer time / ours)\n", name, t, ours, o, t / o }'
done

# The page in headless Chromium against a blank WebGL page (bench/web/fps.mjs: frames per second;
# bench/web/first-frame.mjs: the cold first frame), when the browser build's tools are here and
# the filter asks for it (or there is none).
if [[ -z "$filter" || "web" =~ $filter ]] && [ -x /usr/bin/chromium ] && command -v emcc >/dev/null &&
   command -v npm >/dev/null; then
  tools="$build/web-tools"
  mkdir -p "$tools"
  cp "$root/tests/backends/web/package.json" "$tools/package.json"
  [ -d "$tools/node_modules/playwright-core" ] ||
    (cd "$tools" && npm install --no-audit --no-fund --loglevel=error >npm.log 2>&1) || true
  echo "== web (the page against a blank WebGL page: frames per second, the cold first frame)"
  if [ ! -d "$tools/node_modules/playwright-core" ]; then
    echo "web: skipped (playwright-core could not be installed; $tools/npm.log)"
  elif ! "$root/scripts/web.sh" --build-only >"$tools/web-build.log" 2>&1; then
    echo "web: skipped (the browser build failed; $tools/web-build.log)"
  else
    FARMHOP_PAGE="$root/build/web/page" FARMHOP_NODE_MODULES="$tools/node_modules" node "$root/bench/web/fps.mjs" ||
      echo "web: the measurement failed"
    FARMHOP_PAGE="$root/build/web/page" FARMHOP_NODE_MODULES="$tools/node_modules" node "$root/bench/web/first-frame.mjs" ||
      echo "web: the first-frame measurement failed"
  fi
fi
