#!/usr/bin/env bash
# One start of the real program on Xvfb over a store that a save killed after writing a tracked file left
# behind (seed-interrupted-save): the typed password unlocks it, the start puts the file back and the window
# says so in its status, as an AT-SPI client reads it; the start passes when the file holds its old text
# again and Ctrl+Q then ends the program with status 0. Run under with-accessibility-bus.sh --poll, so that a
# client reads the tree over AT-SPI all the while.
#
# usage: interrupted-save-unlock-test.sh BINARY SEEDER
set -euo pipefail

binary=$1
seeder=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/program-on-xvfb.sh"

"$seeder" "$work/data" "$work/projects" >"$work/seed.log" 2>&1 || fail "the store could not be seeded"
password="settle-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
start_program "$password"
focus_prompt
xdotool type --delay 20 "$password"
xdotool key Return

# The status says so once the unlock has put the file back.
notice="put back to what the system keyring holds"
if ! "$here/wait-for-accessible-text.py" "$app_pid" "$notice" "$limit"; then
    fail_if_ended "while it unlocked and put the file back"
    fail "the status never said the file was put back"
fi
grep -qx "A=1" "$work/projects/shop/.env" || fail "shop/.env was not put back"
main_window() { titled shop | head -n 1; }
has_main() { [ -n "$(main_window)" ] || app_ended; }
wait_for has_main || fail "no main window over the vault"
fail_if_ended "before its main window showed"
xdotool windowfocus --sync "$(main_window)"
xdotool key ctrl+q
expect_clean_exit "Ctrl+Q after the start put the file back"
echo "interrupted save settled at unlock"
