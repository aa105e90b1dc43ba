# The saved games: exactly the files the names give, each 512 bytes holding the
# 256 object positions and then the 256 flags as they were at SAVE.
set -u

# Writes 512 bytes: all 0 but the "offset=value" pairs given.
write_state() {
    local out=$1; shift
    local -a b
    for ((i = 0; i < 512; i++)); do b[i]=0; done
    for pair in "$@"; do b[${pair%=*}]=${pair#*=}; done
    : > "$out"
    for ((i = 0; i < 512; i++)); do printf "\\$(printf '%03o' "${b[i]}")" >> "$out"; done
}

# At the first SAVE: the key (object 0) carried; flag 1 = 1 carried, the
# GUARDA sentence in flags 33 to 36 and 43 to 47 (verb 22, the rest 255), flag
# 37 = 4, flag 38 = 1 (the patio), flag 52 = 10, flag 55 = 1 (the key's weight,
# from GET), flag 200 = 77; and the turn counter (flags 31 and 32) at 4, for
# the four sentences up to GUARDA.
f=256
common=(0=254 $((f+1))=1 $((f+33))=22 $((f+34))=255 $((f+35))=255 $((f+36))=255
        $((f+37))=4 $((f+38))=1 $((f+43))=255 $((f+44))=255 $((f+45))=255
        $((f+46))=255 $((f+47))=255 $((f+52))=10 $((f+55))=1 $((f+200))=77)
write_state want-partida "${common[@]}" $((f+32))=4
# Later saves: the same, but the counter goes on from what LOAD brought back
# and VER wrote into it: VER left the key's position (254) in flag 32 and 0 in
# flag 31; three sentences later (CARGA, GUARDA, GUARDA) it is 257, one more
# at the last save.
write_state want-nombrela "${common[@]}" $((f+31))=1 $((f+32))=1
write_state want-oculto "${common[@]}" $((f+31))=1 $((f+32))=2

status=0
expect_file() {
    if [ ! -f "$1" ]; then echo "missing saved game $1"; status=1; return; fi
    size=$(wc -c < "$1")
    if [ "$size" -ne 512 ]; then echo "$1 has $size bytes, not 512"; status=1; return; fi
    if ! cmp "$2" "$1"; then
        echo "$1 differs from the expected state:"
        cmp -l "$2" "$1" | head -n 10
        status=1
    fi
}
expect_file PARTIDA.sav want-partida
expect_file NOMBRELA.sav want-nombrela
expect_file .sav want-oculto
rm -f want-partida want-nombrela want-oculto

# No other file: not PARTIDA.TXT.sav, nothing for "un/dos", no temporary file left.
others=$(ls -A | grep -v -x -e game.sna -e stdout.txt -e stderr.txt -e build.err \
                          -e PARTIDA.sav -e NOMBRELA.sav -e .sav)
if [ -n "$others" ]; then
    echo "unexpected files in the game's folder: $others"
    status=1
fi
exit $status
