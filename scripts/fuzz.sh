#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz and fuzzes one of them: fuzz.sh [SECONDS] [TARGET] [WORKERS].
#
#   SECONDS  how long to fuzz (default 60)
#   TARGET   snapshot (default): damaged snapshots and images through the
#                      loader and every database walk (KORVEL_FUZZ_MODE=snapshot
#                      or =image pins one of its two modes);
#            game:     the whole program in the plain front end on fuzzed
#                      arguments and keys, over the demo and patched images;
#            saved-game: LOAD of a fuzzed saved game in the demo;
#            source:   the builder's source parser;
#            tape:     the tape reader on fuzzed tapes
#   WORKERS  parallel fuzzing processes (default 1; libFuzzer's -fork mode)
#
# The seeds come from the tests' fixtures (the demo, the transcripts' games
# and typed lines, the unit tests' adventure sources); each target's corpus
# grows in build-fuzz/corpus-TARGET, crashes land in build-fuzz/crashes-TARGET.
# Extra libFuzzer flags can come in $KORVEL_FUZZ_FLAGS.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
target=${2:-snapshot}
workers=${3:-1}
# Absolute, since the whole-program targets work in a folder of their own;
# $KORVEL_FUZZ_DIR names another build folder (a long run beside a rebuild).
dir=$(realpath -m "${KORVEL_FUZZ_DIR:-build-fuzz}")
jobs=${KORVEL_JOBS:-$(nproc)}

case $target in
  snapshot | game | saved-game | source | tape) ;;
  *) echo "fuzz.sh: TARGET is snapshot, game, saved-game, source or tape" >&2; exit 2 ;;
esac
binary=korvel_fuzz_${target//-/_}

cmake -S . -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEL_FUZZ=ON -DKORVEL_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target "$binary" korvel-build korvel >/dev/null

# (libFuzzer reads corpus folders recursively, so the plain files stay apart.)
seeds="$dir/seeds-$target" forms="$dir/seed-forms"
rm -rf "$seeds" "$forms" && mkdir -p "$seeds" "$forms" "$dir/corpus-$target" "$dir/crashes-$target"
for form in demo.sp demo.sna demo.raw demo.z80; do
  "$dir/korvel-build" games/demo.adv -o "$forms/$form"
done
"$dir/korvel-build" games/demo.adv -o "$forms/demo-145.z80" --z80-145
# A 128K game, its texts in the memory pages: a 128K SNA and Z80, and the same
# game as a 48K SP, which lacks its pages.
for form in pages.sna pages.z80 pages.sp; do
  "$dir/korvel-build" tests/transcripts/memory-pages/game.adv -o "$forms/$form" 2>/dev/null
done

# The adventure sources of the tests: every game.adv and the raw strings of
# the unit tests that hold a section (a line starting with "/").
source_seeds() {
  cp games/demo.adv "$1/demo.adv"
  for game in tests/transcripts/*/game.adv; do cp "$game" "$1/$(basename "$(dirname "$game")").adv"; done
  perl -0777 -ne 'my $n = 0; while (/R"\((.*?)\)"/sg) { my $s = $1; next unless $s =~ m{^/[A-Z]}m;
    open(my $f, ">", "'"$1"'/" . ($ARGV =~ s{.*/}{}r) . "-" . $n++); print $f $s; close $f }' tests/unit/*.cpp
}

# Typed lines: every transcript's input, over the demo (mode byte 0) and over
# the demo's image with no patch (mode byte 1, patch count 0), with the
# arguments on the first line.
game_seeds() {
  for input in tests/transcripts/*/input.txt; do
    case=$(basename "$(dirname "$input")")
    args="--plain @"
    [ -f "tests/transcripts/$case/args" ] && args="@ $(cat "tests/transcripts/$case/args")"
    { printf '\x00%s\n' "$args"; cat "$input"; } >"$1/demo-$case"
    { printf '\x01\x00%s\n' "$args"; cat "$input"; } >"$1/image-$case"
  done
  # The editor's keys of the plain front end: Ctrl-A, Ctrl-F, backspace, Escape, "$".
  printf '\x00@\ncoge la l\x01\x06\x7fampara\nxx\x1bmira\nn$ basura\nmenu\nMENU\ni\n' >"$1/demo-editor-keys"
  printf '\x00@ debug\n\n38\na\n\nn\ng\nmira\ndebug\n\n\n' >"$1/demo-debugger"
  printf '\x00--version\n' >"$1/version"
  printf '\x00--help @\n' >"$1/help"
  printf '\x00--nada @\n' >"$1/unknown-option"
  printf '\x00--transcript partida.txt --no-pause --no-color @\nn\ncoge todo\n\\undo\n\\u\n\\help\ni\n' >"$1/options-and-undo"
  printf '\x00--database 1 @ DEBUG\n\n\n' >"$1/database-option"
  printf '\x00--databases @\n' >"$1/databases-option"
}

# Saved games of the demo, taken at a few points of its walkthrough.
saved_game_seeds() {
  local walk=tests/transcripts/demo-walkthrough/input.txt lines
  lines=$(wc -l <"$walk")
  local play="$dir/seed-play"
  mkdir -p "$play"
  for cut in 0 3 7 12 "$lines"; do
    (cd "$play" && { head -n "$cut" "$OLDPWD/$walk"; printf 'guarda\nsemilla\n'; } |
      "../korvel" --plain ../seed-forms/demo.sna >/dev/null 2>&1 || true)
    [ -f "$play/SEMILLA.sav" ] && mv "$play/SEMILLA.sav" "$1/demo-after-$cut.sav"
  done
  rm -rf "$play"
  head -c 511 /dev/zero >"$1/short.sav"
  head -c 513 /dev/zero >"$1/long.sav"
}

# Tapes made by the builder: the demo and the transcripts' games, alone and
# two on one tape; a mode byte first (bit 0: named .tap; bits 1-2: the
# database asked for).
tape_seeds() {
  local tapes="$dir/seed-tapes"
  rm -rf "$tapes" && mkdir -p "$tapes"
  "$dir/korvel-build" games/demo.adv -o "$tapes/demo.tap"
  "$dir/korvel-build" games/demo.adv -o "$tapes/demo.tzx"
  for game in tests/transcripts/*/game.adv; do
    "$dir/korvel-build" "$game" -o "$tapes/$(basename "$(dirname "$game")").tap" 2>/dev/null || true
  done
  for tape in "$tapes"/*.tap; do { printf '\x01'; cat "$tape"; } >"$1/$(basename "$tape")"; done
  { printf '\x00'; cat "$tapes/demo.tzx"; } >"$1/demo.tzx"
  { printf '\x05'; cat "$tapes/demo.tap" "$tapes/doall.tap"; } >"$1/two-databases-second.tap"
  { printf '\x03'; cat "$tapes/ramsave.tap" "$tapes/demo.tap"; } >"$1/two-databases-first.tap"
  # The 128K game (memory-pages.tap above, its pages as pairs at 0xC000) with
  # its pages as 16 KB blocks at 0x8000, and with a page left out.
  "$dir/korvel-build" tests/transcripts/memory-pages/game.adv -o "$tapes/pages-8000.tzx" --pages-at-8000
  "$dir/korvel-build" tests/transcripts/memory-pages/game.adv -o "$tapes/pages-cut.tap" --leave-out-page 3
  { printf '\x00'; cat "$tapes/pages-8000.tzx"; } >"$1/pages-8000.tzx"
  { printf '\x01'; cat "$tapes/pages-cut.tap"; } >"$1/pages-cut.tap"
}

case $target in
  snapshot)
    # A mode byte, then the data (0: a snapshot file, 1: the image itself).
    for file in "$forms"/*; do
      { printf '\x00'; cat "$file"; } >"$seeds/snapshot-$(basename "$file")"
    done
    { printf '\x01'; cat "$forms/demo.raw"; } >"$seeds/image-demo"
    max_len=147600 ;;
  game) game_seeds "$seeds"; max_len=4096 ;;
  saved-game) saved_game_seeds "$seeds"; max_len=1024 ;;
  source) source_seeds "$seeds"; max_len=16384 ;;
  tape) tape_seeds "$seeds"; max_len=140000 ;;
esac

parallel=()
if [ "$workers" -gt 1 ]; then parallel=(-fork="$workers"); fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# shellcheck disable=SC2086
"$dir/fuzz/$binary" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 -print_final_stats=1 \
  -artifact_prefix="$dir/crashes-$target/" "${parallel[@]}" ${KORVEL_FUZZ_FLAGS:-} "$dir/corpus-$target" "$seeds"
