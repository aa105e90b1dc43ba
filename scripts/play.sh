#!/usr/bin/env bash
# Installs what is missing, builds korvel and starts it on the demo adventure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build >/dev/null
exec build/korvel "$@" build/demo.sna
