#!/usr/bin/env bash
# Plays one transcript case through korvel's plain front end and compares what it printed.
#
# usage: run_transcript.sh KORVEL KORVEL_BUILD CASE_DIR
#
# The case's game (game.adv, or games/demo.adv when the case holds a file
# `uses-demo`) is built into a fresh scratch folder, korvel plays it there with
# input.txt on standard input, and its standard output must equal expected.txt
# byte for byte; korvel must end with status 0. The case is played a second
# time with --transcript, and the transcript must equal expected.txt too. An
# optional file `args` holds
# words for the command line after the snapshot name; an optional setup.sh runs
# in the scratch folder before korvel (to put files there), and an optional
# check.sh runs there afterwards (to look at saved games, for instance). An
# optional file `forms` names more forms of the same game, one a line: the
# output's extension and korvel-build's options (".tap --pages-at-8000");
# each is built and played in a folder of its own, and must print the same.
set -u

if [ $# -ne 3 ]; then
    echo "usage: $0 KORVEL KORVEL_BUILD CASE_DIR" >&2
    exit 2
fi
korvel=$(realpath "$1")
builder=$(realpath "$2")
case_dir=$(realpath "$3")
repo=$(realpath "$(dirname "$0")/..")
name=$(basename "$case_dir")

fail() {
    echo "transcript $name: $*" >&2
    exit 1
}

if [ -f "$case_dir/uses-demo" ]; then
    source="$repo/games/demo.adv"
else
    source="$case_dir/game.adv"
fi
[ -f "$source" ] || fail "no game.adv and no uses-demo in $case_dir"
[ -f "$case_dir/input.txt" ] || fail "no input.txt"
[ -f "$case_dir/expected.txt" ] || fail "no expected.txt"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvel-transcript.$name.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

if ! "$builder" "$source" -o "$scratch/game.sna" 2> "$scratch/build.err"; then
    cat "$scratch/build.err" >&2
    fail "korvel-build refused $source"
fi

if [ -f "$case_dir/setup.sh" ] && ! (cd "$scratch" && bash "$case_dir/setup.sh"); then
    fail "setup.sh failed"
fi

args=()
if [ -f "$case_dir/args" ]; then
    read -r -a args < "$case_dir/args"
fi

# A guard against a game that never stops reading; no case comes near it.
guard=()
command -v timeout > /dev/null && guard=(timeout 60)

(cd "$scratch" && "${guard[@]}" "$korvel" --plain game.sna ${args[@]+"${args[@]}"} \
    < "$case_dir/input.txt" > stdout.txt 2> stderr.txt)
status=$?

# The same game once more, in a folder of its own, with a transcript: the
# transcript holds exactly what the plain front end printed.
again=$(mktemp -d "${TMPDIR:-/tmp}/korvel-transcript.$name.XXXXXX")
trap 'rm -rf "$scratch" "$again"' EXIT
cp "$scratch/game.sna" "$again/"
if [ -f "$case_dir/setup.sh" ] && ! (cd "$again" && bash "$case_dir/setup.sh"); then
    fail "setup.sh failed"
fi
(cd "$again" && "${guard[@]}" "$korvel" --plain --transcript transcript.txt game.sna ${args[@]+"${args[@]}"} \
    < "$case_dir/input.txt" > stdout.txt 2> stderr.txt)
transcript_status=$?

# Shows the first line where what korvel printed differs from what was expected.
first_difference() {
    awk -v expected_file="$1" '
        FILENAME == expected_file { want[FNR] = $0; nwant = FNR; next }
        { got[FNR] = $0; ngot = FNR }
        END {
            n = nwant > ngot ? nwant : ngot
            for (i = 1; i <= n; i++) {
                if ((i in want) && (i in got) && want[i] == got[i]) continue
                printf "first difference at line %d\n", i
                printf "  expected: %s\n", (i in want) ? "\"" want[i] "\"" : "(end of output)"
                printf "  got:      %s\n", (i in got) ? "\"" got[i] "\"" : "(end of output)"
                exit
            }
            print "the lines agree; the outputs differ in the newline at the very end"
        }' "$1" "$2"
}

problems=0
if ! cmp -s "$case_dir/expected.txt" "$scratch/stdout.txt"; then
    echo "transcript $name: standard output differs from expected.txt" >&2
    first_difference "$case_dir/expected.txt" "$scratch/stdout.txt" >&2
    problems=1
fi
if [ "$status" -ne 0 ]; then
    echo "transcript $name: korvel ended with status $status, expected 0" >&2
    problems=1
fi
if ! cmp -s "$case_dir/expected.txt" "$again/transcript.txt"; then
    echo "transcript $name: the --transcript file differs from expected.txt" >&2
    first_difference "$case_dir/expected.txt" "$again/transcript.txt" >&2
    problems=1
fi
if [ "$transcript_status" -ne 0 ] || [ -s "$again/stderr.txt" ] || ! cmp -s "$scratch/stdout.txt" "$again/stdout.txt"; then
    echo "transcript $name: with --transcript korvel ended with status $transcript_status or printed otherwise:" >&2
    head -n 40 "$again/stderr.txt" >&2
    problems=1
fi
if [ -s "$scratch/stderr.txt" ]; then
    echo "transcript $name: korvel wrote to standard error:" >&2
    head -n 40 "$scratch/stderr.txt" >&2
    problems=1
fi
if [ "$problems" -eq 0 ] && [ -f "$case_dir/check.sh" ]; then
    if ! (cd "$scratch" && bash "$case_dir/check.sh"); then
        echo "transcript $name: check.sh failed" >&2
        problems=1
    fi
fi
# The same game in each further form.
if [ -f "$case_dir/forms" ]; then
    while read -r extension options; do
        [ -n "$extension" ] || continue
        form=$(mktemp -d "${TMPDIR:-/tmp}/korvel-transcript.$name.XXXXXX")
        trap 'rm -rf "$scratch" "$again" "$form"' EXIT
        read -r -a built_with <<< "${options:-}"
        if ! "$builder" "$source" -o "$form/game$extension" ${built_with[@]+"${built_with[@]}"} 2> "$form/build.err"; then
            cat "$form/build.err" >&2
            fail "korvel-build refused $source for $extension ${options:-}"
        fi
        if [ -f "$case_dir/setup.sh" ] && ! (cd "$form" && bash "$case_dir/setup.sh"); then
            fail "setup.sh failed"
        fi
        (cd "$form" && "${guard[@]}" "$korvel" --plain "game$extension" ${args[@]+"${args[@]}"} \
            < "$case_dir/input.txt" > stdout.txt 2> stderr.txt)
        form_status=$?
        if ! cmp -s "$case_dir/expected.txt" "$form/stdout.txt"; then
            echo "transcript $name: as game$extension ${options:-}, standard output differs from expected.txt" >&2
            first_difference "$case_dir/expected.txt" "$form/stdout.txt" >&2
            problems=1
        fi
        if [ "$form_status" -ne 0 ] || [ -s "$form/stderr.txt" ]; then
            echo "transcript $name: as game$extension ${options:-}, korvel ended with status $form_status or wrote to standard error:" >&2
            head -n 40 "$form/stderr.txt" >&2
            problems=1
        fi
        if [ "$problems" -eq 0 ] && [ -f "$case_dir/check.sh" ] && ! (cd "$form" && bash "$case_dir/check.sh"); then
            echo "transcript $name: as game$extension ${options:-}, check.sh failed" >&2
            problems=1
        fi
    done < "$case_dir/forms"
fi

if [ "$problems" -ne 0 ]; then
    if [ -n "${KORVEL_KEEP_OUTPUT:-}" ]; then
        cp "$scratch/stdout.txt" "$KORVEL_KEEP_OUTPUT"
        echo "transcript $name: the output is kept in $KORVEL_KEEP_OUTPUT" >&2
    fi
    exit 1
fi
exit 0
