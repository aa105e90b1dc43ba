#!/usr/bin/env bash
# Installs what is missing, builds korvel and starts it on the demo adventure.
# Options (--plain) go before the snapshot name and words (debug) after it,
# as korvel expects: scripts/play.sh --plain debug
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build >/dev/null
options=() words=()
for arg in "$@"; do
  case $arg in
    --*) options+=("$arg") ;;
    *) words+=("$arg") ;;
  esac
done
exec build/korvel "${options[@]}" build/demo.sna "${words[@]}"
