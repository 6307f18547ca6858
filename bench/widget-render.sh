#!/usr/bin/env bash
# Prints the widget's answer-rendering figures (node, jsdom and chromium).
# Usage: bench/widget-render.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d tests/widget/node_modules ] || (cd tests/widget && npm ci --no-audit --no-fund)
exec node bench/widget-render.js "$@"
