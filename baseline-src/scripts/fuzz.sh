#!/usr/bin/env bash
# Builds the libFuzzer target in build-fuzz and fuzzes korvel's loader and walks: fuzz.sh [SECONDS] [MODE] [WORKERS].
#
#   SECONDS  how long to fuzz (default 60)
#   MODE     both (default: the first input byte chooses), snapshot or image
#   WORKERS  parallel fuzzing processes (default 1; libFuzzer's -fork mode)
#
# The seed corpus is the demo adventure in every snapshot form, made by
# korvel-build; the corpus grows in build-fuzz/corpus, crashes land in
# build-fuzz/crashes. Extra libFuzzer flags can come in $KORVEL_FUZZ_FLAGS.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
mode=${2:-both}
workers=${3:-1}
dir=build-fuzz

cmake -S . -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEL_FUZZ=ON -DKORVEL_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target korvel_fuzz_snapshot korvel-build >/dev/null

# Seeds: a mode byte, then the data (0: a snapshot file, 1: the image itself).
# (libFuzzer reads corpus folders recursively, so the plain files stay apart.)
seeds="$dir/seeds" forms="$dir/seed-forms"
rm -rf "$seeds" "$forms" && mkdir -p "$seeds" "$forms" "$dir/corpus" "$dir/crashes"
for form in demo.sp demo.sna demo.raw demo.z80; do
  "$dir/korvel-build" games/demo.adv -o "$forms/$form"
done
"$dir/korvel-build" games/demo.adv -o "$forms/demo-145.z80" --z80-145
for file in "$forms"/*; do
  { printf '\x00'; cat "$file"; } >"$seeds/snapshot-$(basename "$file")"
done
{ printf '\x01'; cat "$forms/demo.raw"; } >"$seeds/image-demo"

case $mode in
  both) unset KORVEL_FUZZ_MODE ;;
  snapshot | image) export KORVEL_FUZZ_MODE=$mode ;;
  *) echo "fuzz.sh: MODE is both, snapshot or image" >&2; exit 2 ;;
esac
parallel=()
if [ "$workers" -gt 1 ]; then parallel=(-fork="$workers"); fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# shellcheck disable=SC2086
"$dir/fuzz/korvel_fuzz_snapshot" -max_total_time="$seconds" -max_len=65600 -timeout=20 -print_final_stats=1 \
  -artifact_prefix="$dir/crashes/" "${parallel[@]}" ${KORVEL_FUZZ_FLAGS:-} "$dir/corpus" "$seeds"
