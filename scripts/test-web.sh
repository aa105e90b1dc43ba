#!/usr/bin/env bash
# Builds the web page (scripts/build-web.sh) and runs its tests in a real headless Chromium,
# installing what is missing: chromium-headless-shell from Debian (build-web.sh installs
# emscripten), and puppeteer-core from npm as web/package-lock.json pins it.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
apt_install() {
  echo "Installing: $*"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$@"
}
# Without --no-install-recommends the browser brings a desktop's worth of packages.
installed chromium-headless-shell || apt_install --no-install-recommends chromium-headless-shell
command -v npm >/dev/null || apt_install --no-install-recommends npm

if [ ! -d web/node_modules/puppeteer-core ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi

scripts/build-web.sh build-web >/dev/null
scripts/build.sh build >/dev/null  # korvel-build makes the test games
node tests/web/page.test.mjs --site build-web --builder build/korvel-build --work build-web/test \
  --chromium /usr/lib/chromium/chromium-headless-shell
