#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what the repository's .clang-format makes of it,
# naming the files; `clang-format-14 -i FILE` puts one right.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
if ! command -v clang-format-14 >/dev/null; then
  echo "format check: clang-format-14 is not installed" >&2
  exit 1
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "format check: not a git checkout, nothing to compare" >&2
  exit 0
fi
bad=()
while IFS= read -r -d '' f; do
  [ -f "$f" ] || continue
  if ! clang-format-14 --dry-run -Werror "$f" >/dev/null 2>&1; then bad+=("$f"); fi
done < <(git ls-files -z '*.cpp' '*.h' '*.cc' '*.hpp')
if [ ${#bad[@]} -gt 0 ]; then
  echo "format check: ${#bad[@]} file(s) not formatted (run clang-format-14 -i on them):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "format check: every C++ file is formatted"
