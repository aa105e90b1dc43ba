# The refused files are as they were, the folder is still there, and the
# failed SAVE left no temporary file.
set -u
status=0
[ "$(wc -c < CORTO.sav)" -eq 100 ] || { echo "CORTO.sav changed"; status=1; }
[ "$(wc -c < LARGO.sav)" -eq 513 ] || { echo "LARGO.sav changed"; status=1; }
[ -d DIR.sav ] && [ -f DIR.sav/keep ] || { echo "DIR.sav is no longer the folder it was"; status=1; }
others=$(ls -A | grep -v -x -e game.sna -e stdout.txt -e stderr.txt -e build.err \
                          -e CORTO.sav -e LARGO.sav -e BUENO.sav -e DIR.sav)
if [ -n "$others" ]; then
    echo "unexpected files in the game's folder: $others"
    status=1
fi
exit $status
