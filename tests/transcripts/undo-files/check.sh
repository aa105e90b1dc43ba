# The saved game is the one made before any undo: the key carried, flag 200 at 0.
set -e
[ "$(stat -c %s PARTIDA.sav)" -eq 512 ]
[ "$(od -An -tu1 -j0 -N1 PARTIDA.sav | tr -d ' ')" -eq 254 ]
[ "$(od -An -tu1 -j456 -N1 PARTIDA.sav | tr -d ' ')" -eq 0 ]
