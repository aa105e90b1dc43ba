#!/usr/bin/env bash
# Installs what is missing, builds korvel and runs the whole test suite twice:
# in the normal build and in a build with AddressSanitizer and UndefinedBehaviorSanitizer;
# between them, the unit tests and transcripts once more with the portable byte helpers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs=${KORVEL_JOBS:-$(nproc)}

scripts/build.sh build -DKORVEL_TESTS=ON
(cd build && ctest --output-on-failure -j "$jobs")

# The byte helpers' portable forms, which the web build takes, checked here
# too: the unit tests and the transcripts in a build without SSE2's forms.
scripts/build.sh build-portable -DKORVEL_PORTABLE=ON -DKORVEL_TESTS=ON
(cd build-portable && ctest --output-on-failure -j "$jobs" -L 'unit|transcript')

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/build.sh build-asan -DKORVEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DKORVEL_TESTS=ON
(cd build-asan && ctest --output-on-failure -j "$jobs")

# The web page in a headless browser: a step of its own, with its own tools.
echo "== Browser tests of the web page"
scripts/test-web.sh
