#!/usr/bin/env bash
# Builds the page and runs the browser tests (web.test.mjs) against it in headless Chromium.
#   run.sh TOOLS_DIR SANITIZED   TOOLS_DIR receives playwright-core; SANITIZED 1 skips.
# Exit 77 (a skip, which CTest shows as such) with the reason where the browser cannot run.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
tools="$(realpath -m "$1")" sanitized="${2:-0}"

skip() { echo "web tests SKIPPED: $*"; exit 77; }
if [ "$sanitized" = 1 ]; then
  skip "the sanitizer build does not run the browser tests; the ci preset runs them once per CI run"
fi
[ -x /usr/bin/chromium ] || skip "Debian's chromium is not installed (scripts/install-deps.sh installs it)"
command -v emcc >/dev/null || skip "emscripten is not installed (scripts/install-deps.sh installs it)"
command -v npm >/dev/null || skip "npm is not installed (scripts/install-deps.sh installs it)"

mkdir -p "$tools"
cp "$here/package.json" "$tools/package.json"
if ! node -e "process.exit(require('$tools/node_modules/playwright-core/package.json').version === require('$tools/package.json').dependencies['playwright-core'] ? 0 : 1)" 2>/dev/null; then
  echo "installing playwright-core into $tools"
  if ! (cd "$tools" && npm install --no-audit --no-fund --loglevel=error >npm.log 2>&1); then
    cat "$tools/npm.log"
    skip "playwright-core could not be installed from the npm registry (see above)"
  fi
fi

echo "building the page (scripts/web.sh --build-only)"
start=$(date +%s)
"$root/scripts/web.sh" --build-only >"$tools/web-build.log" 2>&1 || {
  tail -50 "$tools/web-build.log"; echo "FAILED: the browser build"; exit 1; }
echo "the browser build took $(( $(date +%s) - start )) s"

export FARMHOP_PAGE="$root/build/web/page" FARMHOP_NODE_MODULES="$tools/node_modules"
exec node --test --test-reporter=tap "$here/web.test.mjs"
