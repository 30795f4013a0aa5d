#!/usr/bin/env bash
# One start of the real program on Xvfb over a store that a save killed after writing a tracked file left
# behind (seed-interrupted-save), left as KIND says: the typed password unlocks it, the start settles the
# note and the window says how in its status, as an AT-SPI client reads it; the start passes when the file
# holds what that settlement leaves and Ctrl+Q then ends the program with status 0. Run under
# with-accessibility-bus.sh --poll, so that a client reads the tree over AT-SPI all the while, and three whole
# walks more once the status has said so.
#
# KIND is one of
#   put-back   the file holds what the save wrote: it is put back
#   edited     a line was added to the file by hand after the kill: only the save's key is set back
#   no-copy    the kept old text is gone: only the save's key is set back
#   kept       the note was edited by hand to name another file: it is kept and nothing is changed
#
# usage: interrupted-save-unlock-test.sh BINARY SEEDER KIND
set -euo pipefail

binary=$1
seeder=$2
kind=$3
: "${QUORVEL_ACCESSIBILITY_CLIENT_OUTPUT:?run it under with-accessibility-bus.sh --poll}"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/program-on-xvfb.sh"

"$seeder" "$work/data" "$work/projects" >"$work/seed.log" 2>&1 || fail "the store could not be seeded"
dotenv="$work/projects/shop/.env"
metadata="$work/data/org.quorvel.Quorvel/vault-metadata.json"
case $kind in
put-back)
    notice="put back to what the system keyring holds"
    expected=$'# keep me\nA=1\nB=b' ;;
edited)
    printf '# added by hand\n' >>"$dotenv"
    notice="was edited after a save that did not finish"
    expected=$'# keep me\nA=1\nB=b\n# added by hand' ;;
no-copy)
    rm -f "$work/data/org.quorvel.Quorvel/unfinished-saves/"*.kept
    notice="missing or changed"
    expected=$'# keep me\nA=1\nB=b' ;;
kept)
    python3 - "$metadata" <<'PY'
import json, sys
path = sys.argv[1]
with open(path) as file:
    metadata = json.load(file)
metadata['saveNotes'][0]['files'][0]['name'] = '../elsewhere.env'
with open(path, 'w') as file:
    json.dump(metadata, file)
PY
    notice="it was kept as it is, and nothing it names was changed"
    expected=$'# keep me\nA=2\nB=b' ;;
*) fail "unknown kind $kind" ;;
esac
password="settle-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
start_program "$password"
focus_prompt
xdotool type --delay 20 "$password"
xdotool key Return

# The status says so once the unlock has settled the note.
if ! "$here/wait-for-accessible-text.py" "$app_pid" "$notice" "$limit"; then
    fail_if_ended "while it unlocked and settled the note"
    fail "the status never said \"$notice\""
fi
[ "$(cat "$dotenv")" = "$expected" ] || fail "shop/.env holds \"$(cat "$dotenv")\", not \"$expected\""
# The window stays as the settlement left it while the client walks the whole tree three more times.
walks() { grep -c '^pass ' "$QUORVEL_ACCESSIBILITY_CLIENT_OUTPUT" || true; }
walked=$(walks)
walked_on() { app_ended || [ "$(walks)" -ge $((walked + 3)) ]; }
wait_for walked_on || fail "the client did not walk the tree three more times"
fail_if_ended "while the client read the settled window"
main_window() { titled shop | head -n 1; }
has_main() { [ -n "$(main_window)" ] || app_ended; }
wait_for has_main || fail "no main window over the vault"
fail_if_ended "before its main window showed"
xdotool windowfocus --sync "$(main_window)"
xdotool key ctrl+q
expect_clean_exit "Ctrl+Q after the start settled the note"
echo "interrupted save settled at unlock ($kind)"
