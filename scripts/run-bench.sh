#!/usr/bin/env bash
# Runs every benchmark binary of a build folder, then the peer measurements under bench/peers/.
set -euo pipefail
build="$1"; filter="${2:-}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  if [ -n "$filter" ]; then "$b" --benchmark_filter="$filter"; else "$b"; fi
done
for p in "$root"/bench/peers/*/run.sh; do
  [ -x "$p" ] || continue
  echo "== peer $(basename "$(dirname "$p")")"
  "$p" || echo "(peer skipped: $?)"
done
