#!/usr/bin/env bash
# Fails when the include lines break the layering: src/platform includes only itself, src/game
# includes only itself and the engine layer (never a backend or a front end), and the folders of
# src/game, of src/platform and of src/backends each form a directed graph (no folder reaches back
# into one that reaches it). Prints the folder graphs; on failure names every offending line and
# every cycle with the lines behind it.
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

# The folder graph of src/ROOT, one line per fact: "cycle: FROM -> TO (file:line) and TO reaches
# FROM back" for every include that closes a cycle, else "graph: FOLDER -> FOLDERS" for each
# folder. An edge is a quoted include from one folder of src/ROOT into another; files directly in
# src/ROOT (the list of every folder's kinds) belong to no folder and stay out.
folderGraph() {
  quoted "src/$1" | awk -F: -v root="$1" '
    {
      n = split($1, f, "/"); if (n < 4) next
      from = f[3]
      if (index($3, root "/") != 1) next
      m = split($3, t, "/"); if (m < 3) next
      to = t[2]
      if (from != to) print from, to, $1 ":" $2
    }' | awk '
    NF == 3 {
      if (!(($1, $2) in edge)) { edge[$1, $2] = $3; order[++count] = $1 SUBSEP $2 }
      reach[$1, $2] = 1; node[$1] = 1; node[$2] = 1
    }
    END {
      # Transitive closure over the folders; a folder that reaches itself is on a cycle.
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
    }' | sort
}

graphs=""
for layer in "game:the game's folders" "platform:the engine layer's folders" "backends:the backends' folders"; do
  root=${layer%%:*}
  what=${layer#*:}
  report=$(folderGraph "$root" || true)
  while IFS= read -r l; do
    case "$l" in
      cycle:*) fail "$what are not a directed graph: ${l#cycle: }" ;;
    esac
  done <<<"$report"
  graphs+="  src/$root:"$'\n'"$(grep "^graph:" <<<"$report" | sed "s/^graph: /    /" || true)"$'\n'
done

if [ "$bad" != 0 ]; then exit 1; fi
echo "layers check: platform includes only itself; the folders of the game, the engine layer and"
echo "the backends each form a directed graph:"
printf '%s' "$graphs"
