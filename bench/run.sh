#!/usr/bin/env bash
# bench/run.sh - korvel's speed and memory figures, measured with public tools only.
#
# Builds korvel for speed (Release) in build-bench/ and prints, for the demo
# and for bench/monasterio.adv (a vocabulary of a few hundred words, texts
# with abbreviations):
#   - instructions per typed line in the plain front end (callgrind: the
#     difference between a 5,000-line and a 500-line run of the same
#     repeating walkthrough, divided by 4,500), and typed lines per second;
#   - start-up (korvel --plain with its input closed at once) against a bare
#     curses program, and against dfrotz when it is installed and
#     KORVEL_BENCH_STORY names a story file for it; peak resident memory;
#   - the curses front end's terminal bytes per byte of the plain transcript
#     for the demo's walkthrough on an 80x25 terminal, and where they go;
#   - heap allocations after start-up in both front ends (valgrind);
#   - the Google Benchmark of one whole typed turn (bench/bench_korvel.cpp).
# Options: --quick runs fewer timing rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=10
[ "${1:-}" = --quick ] && runs=3

# The tools, from Debian, installed when missing.
scripts/install-deps.sh
tools=(valgrind hyperfine time libbenchmark-dev)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dir=$root/build-bench
if ! { cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DKORVEL_BENCH=ON &&
       cmake --build "$dir" -j "${KORVEL_JOBS:-$(nproc)}" \
         --target korvel korvel-build demo korvel_bench bare_curses terminal_bytes; } >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  exit 1
fi
korvel=$dir/korvel

"$dir/korvel-build" --compress bench/monasterio.adv -o "$work/monasterio.sna"
cp "$dir/demo.sna" "$work/demo.sna"

# The demo's repeating walkthrough: the whole game without saving, then S to
# play again (the test walkthrough's last answer is N).
grep -v -x -e guarda -e carga -e casa -e 'deja todo' tests/transcripts/demo-walkthrough/input.txt |
  sed '$d' >"$work/demo.txt"
echo s >>"$work/demo.txt"
cp bench/monasterio.txt "$work/monasterio.txt"

# LINES lines of GAME's walkthrough, repeated as often as needed.
repeat_lines() {
  local game=$1 lines=$2
  yes "$(cat "$work/$game.txt")" | head -n "$lines" >"$work/$game-$lines.txt" || true
}

calc() { awk "BEGIN { print $1 }"; }

instructions() {  # command... < input: the instructions callgrind counts
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

allocations() {  # command... < input: the heap blocks allocated in the whole run
  valgrind --tool=memcheck --leak-check=no "$@" 2>&1 >/dev/null |
    sed -n 's/.*total heap usage: \([0-9,]*\) allocs.*/\1/p' | tr -d ,
}

peak_kb() {  # command... < input: the peak resident set size in kB
  /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
}

mean_seconds() {  # hyperfine arguments...: the mean of the first command
  hyperfine --style none --warmup 2 --runs "$runs" --export-csv "$work/times.csv" "$@" >/dev/null
  sed -n '2p' "$work/times.csv" | cut -d, -f2
}

echo "== Typed lines in the plain front end (Release build)"
for game in demo monasterio; do
  for lines in 500 5000 50000; do repeat_lines "$game" "$lines"; done
  small=$(instructions "$korvel" --plain "$work/$game.sna" <"$work/$game-500.txt")
  large=$(instructions "$korvel" --plain "$work/$game.sna" <"$work/$game-5000.txt")
  bytes=$("$korvel" --plain "$work/$game.sna" <"$work/$game-5000.txt" | wc -c)
  seconds=$(mean_seconds "$korvel --plain $work/$game.sna < $work/$game-50000.txt > /dev/null")
  printf '%-11s %8d instructions per line  %10.0f lines per second  %5d bytes written per line\n' \
    "$game" $(((large - small) / 4500)) "$(calc "50000 / $seconds")" $((bytes / 5000))
done

echo
echo "== How the cost grows with the game (bench/make_games.sh)"
# One line repeated: instructions per line, from a 3,000-line and a 500-line run.
per_line() {  # snapshot line
  yes "$2" | head -n 500 >"$work/grow-500.txt" || true
  yes "$2" | head -n 3000 >"$work/grow-3000.txt" || true
  local small large
  small=$(instructions "$korvel" --plain "$1" <"$work/grow-500.txt")
  large=$(instructions "$korvel" --plain "$1" <"$work/grow-3000.txt")
  echo $(((large - small) / 2500))
}
for entries in 7 100 500 1700; do
  bench/make_games.sh table "$entries" "$work/table-$entries.adv"
  "$dir/korvel-build" "$work/table-$entries.adv" -o "$work/table-$entries.sna" 2>/dev/null
  last=$(grep '^> ' "$work/table-$entries.adv" | tail -n 1 | awk '{ print $2 " " $3 }')
  first=$(per_line "$work/table-$entries.sna" "va naa")
  final=$(per_line "$work/table-$entries.sna" "$last")
  printf 'table 0 of %4d entries: %6d instructions for a line its first entry answers, %6d for its last (%+.1f %%)\n' \
    "$entries" "$first" "$final" "$(calc "($final - $first) * 100 / $first")"
done
for objects in 25 200; do
  bench/make_games.sh objects "$objects" "$work/objects-$objects.adv"
  "$dir/korvel-build" "$work/objects-$objects.adv" -o "$work/objects-$objects.sna" 2>/dev/null
  printf 'coge todo\ndeja todo\n' >"$work/all.txt"
  yes "$(cat "$work/all.txt")" | head -n 100 >"$work/all-100.txt" || true
  yes "$(cat "$work/all.txt")" | head -n 300 >"$work/all-300.txt" || true
  small=$(instructions "$korvel" --plain "$work/objects-$objects.sna" <"$work/all-100.txt")
  large=$(instructions "$korvel" --plain "$work/objects-$objects.sna" <"$work/all-300.txt")
  printf 'COGE TODO and DEJA TODO over %3d objects: %5d instructions per object\n' \
    "$objects" $(((large - small) / 100 / objects))
done

echo
echo "== Google Benchmark: one whole typed turn through the line editor (AYUDA in the demo)"
"$dir/bench/korvel_bench" --benchmark_filter=BM_typed_turn 2>/dev/null | grep BM_typed_turn

echo
echo "== Start-up beside dfrotz: the demo, the peers' cave, and a Spanish game without ESTÁ"
# The cave's story for the peers, when Debian's inform6 and frotz are installed.
"$dir/korvel-build" bench/cave.adv -o "$work/cave.sna" 2>/dev/null
sed 's/está/se halla/g; s/Está/Se halla/g; s/ESTÁ/SE HALLA/g' bench/monasterio.adv >"$work/sin-esta.adv"
"$dir/korvel-build" --compress "$work/sin-esta.adv" -o "$work/sin-esta.sna" 2>/dev/null
dfrotz=/usr/games/dfrotz
if [ -x "$dfrotz" ] && command -v inform6 >/dev/null && [ -d /usr/share/inform6/library ] &&
   inform6 -q +/usr/share/inform6/library "$root/../shared/peers/cave.inf" "$work/cave.z5" >/dev/null 2>&1; then
  peer_ms=$(calc "$(mean_seconds -N "$dfrotz -m -q $work/cave.z5") * 1000")
  printf '%-24s %9d instructions  %7.2f ms\n' "dfrotz cave.z5" \
    "$(instructions "$dfrotz" -m -q "$work/cave.z5" </dev/null)" "$peer_ms"
else
  peer_ms=
  echo "(dfrotz is not compared: install frotz, inform6-compiler and inform6-library, with shared/ beside the checkout)"
fi
for game in demo cave sin-esta; do
  ms=$(calc "$(mean_seconds -N "$korvel --plain $work/$game.sna") * 1000")
  printf '%-24s %9d instructions  %7.2f ms  %6d kB peak resident' "korvel $game" \
    "$(instructions "$korvel" --plain "$work/$game.sna" </dev/null)" "$ms" \
    "$(peak_kb "$korvel" --plain "$work/$game.sna" </dev/null)"
  if [ -n "$peer_ms" ]; then printf '  (%.2f times dfrotz)' "$(calc "$ms / $peer_ms")"; fi
  echo
done
if [ -n "$peer_ms" ]; then
  head -n 42 "$root/../shared/peers/cave.cmds" >"$work/cave-42.txt"
  printf 'quit\nn\n' >>"$work/cave-42.txt"
  mkdir -p "$work/cave-play" && (cd "$work/cave-play" &&
    "$dir/bench/terminal_bytes" "$korvel" "$work/cave.sna" "$work/cave-42.txt" 25 80 >"$work/cave-terminal.txt")
  cave_terminal=$(sed -n 's/^terminal bytes: \([0-9]*\).*/\1/p' "$work/cave-terminal.txt")
  cave_plain=$("$korvel" --plain "$work/cave.sna" <"$work/cave-42.txt" | wc -c)
  printf "the peers' 42 commands at 80x25 in curses: %d terminal bytes, %.2f per plain byte\n" \
    "$cave_terminal" "$(calc "$cave_terminal / $cave_plain")"
fi

echo
echo "== Start-up: korvel --plain demo.sna with its input closed at once"
startup=$(instructions "$korvel" --plain "$work/demo.sna" </dev/null)
bare=$(instructions "$dir/bench/bare_curses" </dev/null)
printf '%-22s %9d instructions  %6d kB peak resident\n' korvel "$startup" \
  "$(peak_kb "$korvel" --plain "$work/demo.sna" </dev/null)"
printf '%-22s %9d instructions  %6d kB peak resident\n' "bare curses program" "$bare" \
  "$(peak_kb "$dir/bench/bare_curses" </dev/null)"
compare=("$dir/bench/bare_curses")
names=("bare curses program")
if command -v dfrotz >/dev/null && [ -n "${KORVEL_BENCH_STORY:-}" ]; then
  compare+=("dfrotz $KORVEL_BENCH_STORY")
  names+=(dfrotz)
  printf '%-22s %9s instructions  %6d kB peak resident\n' dfrotz - \
    "$(peak_kb dfrotz "$KORVEL_BENCH_STORY" </dev/null)"
else
  echo "(dfrotz is not compared: it is not installed, or KORVEL_BENCH_STORY names no story file)"
fi
korvel_ms=$(calc "$(mean_seconds -N "$korvel --plain $work/demo.sna") * 1000")
printf '%-22s %7.2f ms\n' korvel "$korvel_ms"
for i in "${!compare[@]}"; do
  ms=$(calc "$(mean_seconds -N "${compare[$i]}") * 1000")
  printf '%-22s %7.2f ms  (korvel takes %.2f times as long)\n' "${names[$i]}" "$ms" \
    "$(calc "$korvel_ms / $ms")"
done
printf 'peak resident over 5,000 lines: %d kB (demo), %d kB (monasterio)\n' \
  "$(peak_kb "$korvel" --plain "$work/demo.sna" <"$work/demo-5000.txt")" \
  "$(peak_kb "$korvel" --plain "$work/monasterio.sna" <"$work/monasterio-5000.txt")"

echo
echo "== The curses front end: the demo's walkthrough on an 80x25 terminal"
mkdir -p "$work/play" && cd "$work/play"
walk=$root/tests/transcripts/demo-walkthrough/input.txt
plain=$("$korvel" --plain "$work/demo.sna" <"$walk" | wc -c)
rm -f ./*.sav
"$dir/bench/terminal_bytes" "$korvel" "$work/demo.sna" "$walk" 25 80 | tee "$work/terminal.txt"
terminal=$(sed -n 's/^terminal bytes: \([0-9]*\).*/\1/p' "$work/terminal.txt")
printf 'plain transcript: %d bytes; %.2f terminal bytes per plain byte\n' "$plain" \
  "$(calc "$terminal / $plain")"
cd "$root"

echo
echo "== Heap allocations after start-up (valgrind memcheck)"
for game in demo monasterio; do
  head -n 17 "$work/$game-500.txt" >"$work/$game-17.txt"
  few=$(allocations "$korvel" --plain "$work/$game.sna" <"$work/$game-17.txt")
  many=$(allocations "$korvel" --plain "$work/$game.sna" <"$work/$game-5000.txt")
  printf 'plain, %-11s %d blocks for 17 lines, %d for 5,000: %d allocated during play\n' \
    "$game" "$few" "$many" $((many - few))
done
# The curses front end plays two rounds of the repeating walkthrough and
# then quits, against quitting at once.
printf 'fin\ns\nn\n' >"$work/quit.txt"
{ head -n 34 "$work/demo-500.txt"; cat "$work/quit.txt"; } >"$work/rounds.txt"
cat >"$work/memcheck" <<EOF
#!/bin/sh
exec valgrind --tool=memcheck --leak-check=no --log-file="$work/memcheck.\$\$.log" "$korvel" "\$@"
EOF
chmod +x "$work/memcheck"
curses_allocations() {
  rm -f "$work"/memcheck.*.log
  "$dir/bench/terminal_bytes" "$work/memcheck" "$work/demo.sna" "$1" 25 80 >/dev/null
  sed -n 's/.*total heap usage: \([0-9,]*\) allocs.*/\1/p' "$work"/memcheck.*.log | tr -d ,
}
few=$(curses_allocations "$work/quit.txt")
many=$(curses_allocations "$work/rounds.txt")
printf 'curses, demo      %d blocks for 3 lines, %d for 37: %d allocated during play\n' \
  "$few" "$many" $((many - few))
