#!/usr/bin/env bash
# Installs a built tree into scratch folders, once by --prefix and once by
# DESTDIR, and checks that what is installed is complete and plays the demo.
#
# usage: install_check.sh BUILD_DIR SOURCE_DIR
set -u
build=$(realpath "$1")
source=$(realpath "$2")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvel-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
    echo "install: $*" >&2
    failures=$((failures + 1))
}

# The lines typed in the demo, and what the built korvel prints for them.
printf 'mira\ni\n' > "$scratch/input.txt"
"$build/korvel" --plain "$build/demo.sna" < "$scratch/input.txt" > "$scratch/expected.txt" 2>&1
grep -q '^>MIRA$' "$scratch/expected.txt" || fail "the built korvel does not play the demo"

check_tree() {  # ROOT: the folder that stands for the prefix
    local root=$1
    for file in bin/korvel bin/korvel-build; do
        [ -x "$root/$file" ] || fail "$file is not installed as a program under $root"
    done
    cmp -s "$root/share/man/man1/korvel.1" "$source/docs/korvel.1" || fail "share/man/man1/korvel.1 missing or different"
    cmp -s "$root/share/man/man1/korvel-build.1" "$source/docs/korvel-build.1" ||
        fail "share/man/man1/korvel-build.1 missing or different"
    cmp -s "$root/share/korvel/demo.sna" "$build/demo.sna" || fail "share/korvel/demo.sna missing or different"
    "$root/bin/korvel-build" --version > /dev/null || fail "the installed korvel-build does not run"
    "$root/bin/korvel" --plain "$root/share/korvel/demo.sna" < "$scratch/input.txt" > "$scratch/got.txt" 2>&1
    cmp -s "$scratch/expected.txt" "$scratch/got.txt" || fail "the installed korvel plays the installed demo differently"
}

cmake --install "$build" --prefix "$scratch/prefix" > "$scratch/log" 2>&1 || fail "cmake --install --prefix failed: $(cat "$scratch/log")"
check_tree "$scratch/prefix"

DESTDIR="$scratch/stage" cmake --install "$build" --prefix /opt/korvel > "$scratch/log" 2>&1 ||
    fail "DESTDIR install failed: $(cat "$scratch/log")"
check_tree "$scratch/stage/opt/korvel"

[ "$failures" -eq 0 ]
