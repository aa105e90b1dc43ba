#!/usr/bin/env bash
# Every test's name reads as words and stays the same from build to build:
# no dump of a parameter's bytes, no case known only by its number.
#
# usage: check_test_names.sh BUILD_DIR
set -u
cd "$1" || exit 2
names=$(ctest -N | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$names" ] || { echo "ctest lists no tests" >&2; exit 1; }
bad=$(printf '%s\n' "$names" | grep -Ev '^[A-Za-z][A-Za-z0-9_.-]*(/[A-Za-z][A-Za-z0-9_.-]*)*$')
if [ -n "$bad" ]; then
    echo "test names that do not read as words:" >&2
    printf '%s\n' "$bad" | cut -c1-120 >&2
    exit 1
fi
