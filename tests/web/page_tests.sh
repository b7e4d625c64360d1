#!/usr/bin/env bash
# The page's tests, in two steps that CTest runs as a fixture and a test:
#
#   page_tests.sh build SOURCE_DIR WEB_BUILD
#       builds the page (scripts/build-web) into WEB_BUILD/site
#   page_tests.sh run SOURCE_DIR WEB_BUILD CONVERTER PREVIEW_TOOL CORPUS
#       drives it in headless Chromium (web/tests/page_test.mjs)
#
# Without emscripten, Chromium or npm: skipped (exit 77) with the reason, or
# failed under CI (CI=true), where scripts/install-deps --tests installs them.
set -euo pipefail
step=$1
source_dir=$2
web_build=$3

missing=()
for tool in emcmake npm node; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
chromium=${VELLUMARK_CHROMIUM:-/usr/bin/chromium}
[ -x "$chromium" ] || missing+=("$chromium")
if [ ${#missing[@]} -gt 0 ]; then
  echo "the page's tests need ${missing[*]} (Debian: emscripten, chromium, npm; scripts/install-deps --tests)"
  if [ "${CI:-}" = true ]; then
    exit 1
  fi
  exit 77
fi

case "$step" in
  build)
    exec "$source_dir/scripts/build-web" "$web_build"
    ;;
  run)
    if [ ! -e "$web_build/site/vellumark.js" ]; then
      echo "the page was not built (web.page_build)"
      exit 1
    fi
    export VELLUMARK_SITE=$web_build/site VELLUMARK_CONVERTER=$4 VELLUMARK_PREVIEW_TOOL=$5
    export VELLUMARK_CORPUS=$6 VELLUMARK_SOURCE_DIR=$source_dir VELLUMARK_CHROMIUM=$chromium
    if [ ! -d "$VELLUMARK_CORPUS" ]; then
      echo "note: no corpus at $VELLUMARK_CORPUS: its cases are skipped"
    fi
    exec node --test-reporter=spec "$source_dir/web/tests/page_test.mjs"
    ;;
  *)
    echo "usage: page_tests.sh build|run ..." >&2
    exit 2
    ;;
esac
