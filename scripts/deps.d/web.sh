#!/usr/bin/env bash
# npm for the page's packages (web/package-lock.json). Debian's npm goes with
# Debian's nodejs; a Node.js installed from elsewhere brings its own npm,
# which Debian's package would conflict with: install it only when there is
# no npm at all.
set -euo pipefail
if ! command -v npm >/dev/null; then
  echo "installing npm for the browser page"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q npm 2>&1 | grep --line-buffered -E '^(Setting up|E:)' || true
fi
