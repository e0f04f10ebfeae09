#!/usr/bin/env bash
# Fails when the include lines break the layering: src/platform includes only itself, src/game
# includes only itself and the engine layer (never a backend or a front end), and the folders of
# src/game form a directed graph (no folder reaches back into one that reaches it). Prints the
# folder graph; on failure names every offending line and every cycle with the lines behind it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

bad=0
fail() {
  echo "layers check: $*" >&2
  bad=1
}

# Every include line of the C++ files under a folder: "file:line:included path".
includes() {
  grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' "$1" |
    sed -E 's/^([^:]*):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*)[>"].*/\1:\2:\3/'
}

# Quoted includes name a file from src/ ("platform/...", "game/..."), never a relative path.
quoted() {
  grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$1" |
    sed -E 's/^([^:]*):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1:\2:\3/'
}

while IFS=: read -r file line path; do
  case "$path" in
    platform/*) ;;
    *) fail "$file:$line includes \"$path\": the engine layer includes nothing outside src/platform" ;;
  esac
done < <(quoted src/platform)
while IFS=: read -r file line path; do
  case "$path" in
    game/* | frontend/* | backends/* | apps/*)
      fail "$file:$line includes <$path>: the engine layer includes nothing outside src/platform" ;;
  esac
done < <(includes src/platform)

while IFS=: read -r file line path; do
  case "$path" in
    platform/* | game/*) ;;
    backends/*) fail "$file:$line includes \"$path\": the game never includes a backend" ;;
    frontend/*) fail "$file:$line includes \"$path\": the game never includes a front end" ;;
    *) fail "$file:$line includes \"$path\": name game and engine files from src/ (\"game/...\", \"platform/...\")" ;;
  esac
done < <(quoted src/game)

# Folder edges of the game: "from to file:line", one per include that crosses folders. Files
# directly in src/game (the list of every folder's kinds) include no folder and stay out.
edges=$(quoted src/game | awk -F: '
  {
    n = split($1, f, "/"); if (n < 4) next
    from = f[3]
    if ($3 !~ /^game\//) next
    m = split($3, t, "/"); if (m < 3) next
    to = t[2]
    if (from != to) print from, to, $1 ":" $2
  }')

# Transitive closure over the folders; a folder that reaches itself is on a cycle.
report=$(printf '%s\n' "$edges" | awk '
  NF == 3 {
    if (!(($1, $2) in edge)) { edge[$1, $2] = $3; order[++count] = $1 SUBSEP $2 }
    reach[$1, $2] = 1; node[$1] = 1; node[$2] = 1
  }
  END {
    for (k in node) for (i in node) for (j in node)
      if ((i, k) in reach && (k, j) in reach) reach[i, j] = 1
    cycles = 0
    for (e = 1; e <= count; e++) {
      split(order[e], p, SUBSEP)
      if ((p[2], p[1]) in reach) {
        printf "cycle: %s -> %s (%s) and %s reaches %s back\n", p[1], p[2], edge[p[1], p[2]], p[2], p[1]
        cycles++
      }
    }
    if (!cycles) {
      for (e = 1; e <= count; e++) { split(order[e], p, SUBSEP); out[p[1]] = out[p[1]] " " p[2] }
      for (k in node) printf "graph: %s ->%s\n", k, (k in out ? out[k] : " (nothing)")
    }
  }' | sort)

while IFS= read -r l; do
  case "$l" in
    cycle:*) fail "the game's folders are not a directed graph: ${l#cycle: }" ;;
  esac
done <<<"$report"

if [ "$bad" != 0 ]; then exit 1; fi
echo "layers check: platform includes only itself; the game's folders form a directed graph:"
grep '^graph:' <<<"$report" | sed 's/^graph: /  /'
