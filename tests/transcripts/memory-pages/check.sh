# The saved game is the same 512 bytes as a 48K game's: the object positions,
# then the flags, flag 38 (the location) holding 2, where GUARDA was typed.
set -u
[ "$(wc -c < CASA.sav)" -eq 512 ] || { echo "CASA.sav is not 512 bytes"; exit 1; }
location=$(od -An -tu1 -j $((256 + 38)) -N1 CASA.sav | tr -d ' ')
[ "$location" -eq 2 ] || { echo "CASA.sav holds location $location, not 2"; exit 1; }
