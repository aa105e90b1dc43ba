# The game saved half-way: the lamp lit and carried, the matches and the bag
# carried, the coat worn, the watch still in the bodega; 20 points, 15 turns,
# in the vestíbulo (location 2) with three objects carried.
set -u
[ -f CASA.sav ] || { echo "CASA.sav was not written"; exit 1; }
size=$(wc -c < CASA.sav)
[ "$size" -eq 512 ] || { echo "CASA.sav has $size bytes, not 512"; exit 1; }
byte_at() { od -An -tu1 -j "$1" -N1 CASA.sav | tr -d ' '; }
status=0
for want in 0=254 1=252 2=254 3=253 4=7 8=3 10=254 $((256+1))=3 $((256+30))=20 \
            $((256+32))=15 $((256+38))=2 $((256+37))=4 $((256+52))=100; do
    at=${want%=*} value=${want#*=}
    got=$(byte_at "$at")
    if [ "$got" != "$value" ]; then
        echo "CASA.sav byte $at is $got, expected $value"
        status=1
    fi
done
exit $status
