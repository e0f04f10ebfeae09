#!/usr/bin/env bash
# Fails when a header under src/ that another folder includes brings in the full JSON library
# (<nlohmann/json.hpp>, directly or through a header of src/ that does). Shared headers name JSON
# values through <nlohmann/json_fwd.hpp>; the full header belongs in .cpp files and in headers
# private to one folder. Names every offending include line.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

# "file:line:included path" for the quoted includes of src/ and apps/.
quoted() {
  grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src apps |
    sed -E 's/^([^:]*):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1:\2:\3/'
}
edges=$(quoted)

# Headers that bring in the full library: those that include it, then, until nothing changes,
# those that include one of them. Paths as src/ names them ("platform/scene/SceneJson.h").
declare -A full=()
while IFS= read -r f; do full[${f#src/}]=1; done < <(
  grep -rlE --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*<nlohmann/json\.hpp>' src || true)
changed=1
while [ "$changed" = 1 ]; do
  changed=0
  while IFS=: read -r file _ path; do
    [[ "$file" == src/*.h ]] || continue
    if [ -n "${full[$path]:-}" ] && [ -z "${full[${file#src/}]:-}" ]; then
      full[${file#src/}]=1
      changed=1
    fi
  done <<<"$edges"
done

bad=0
while IFS=: read -r file line path; do
  [ -n "${full[$path]:-}" ] || continue
  if [ "$(dirname "$file")" != "src/$(dirname "$path")" ]; then
    echo "json headers check: $file:$line includes \"$path\", which brings in <nlohmann/json.hpp>;" \
      "a header shared between folders uses <nlohmann/json_fwd.hpp>" >&2
    bad=1
  fi
done <<<"$edges"
[ "$bad" = 0 ] || exit 1
echo "json headers check: the full JSON header stays in .cpp files and folder-private headers (${#full[@]} of them)"
