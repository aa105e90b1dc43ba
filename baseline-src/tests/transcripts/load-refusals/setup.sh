# Saved games of the wrong size, one of the right size, and a folder in the way.
set -eu
bytes() {  # bytes COUNT VALUE FILE
    : > "$3"
    for ((i = 0; i < $1; i++)); do printf "\\$(printf '%03o' "$2")" >> "$3"; done
}
bytes 100 7 CORTO.sav
bytes 513 7 LARGO.sav
# BUENO.sav: the key carried (position 254), flag 1 = 1, flag 38 = 1, flag 200 = 42.
bytes 512 0 BUENO.sav
poke() { printf "\\$(printf '%03o' "$2")" | dd of=BUENO.sav bs=1 seek="$1" conv=notrunc status=none; }
poke 0 254
poke $((256 + 1)) 1
poke $((256 + 38)) 1
poke $((256 + 200)) 42
mkdir DIR.sav
echo "a folder, not a saved game" > DIR.sav/keep
