#!/usr/bin/env bash
# Serves the web build (build-web/, made by scripts/build-web.sh) at http://localhost:8000/ (or the port given as $1).
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8000}
[ -f build-web/index.html ] || { echo "serve-web: build-web/ is empty; run scripts/build-web.sh first" >&2; exit 1; }
echo "korvel: http://localhost:$port/"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web
