#!/usr/bin/env bash
# The real program on Xvfb at its first start quits with status 0 from its welcome sheet: by Ctrl+Q typed in
# the sheet once the password has unlocked ($2 = key), or by the window manager's close button of the main
# window while the sheet and the password prompt are both open ($2 = close; $3 sends the close request as a
# window manager does).
set -euo pipefail

binary=$1
way=$2
closer=${3:-}
first_start=1
source "$(dirname "$0")/../support/program-on-xvfb.sh"

password="first-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
start_program "$password"
wait_for_sheet_and_prompt

if [ "$way" = key ]; then
    # The password unlocks; the keyboard is then the welcome sheet's, where Ctrl+Q is typed.
    focused_on() { [ "$(xdotool getwindowfocus -f)" = "$1" ]; }
    wait_for focused_on "$prompt" || fail "the password prompt did not take the keyboard"
    xdotool type --delay 20 "$password"
    xdotool key Return
    wait_for test -s "$work/data/org.quorvel.Quorvel/vault-metadata.json" || fail "the password did not unlock"
    wait_for focused_on "$sheet" || fail "after the unlock the keyboard is not on the welcome sheet"
    xdotool key ctrl+q
else
    main=$(titled "No Vault" | head -n 1)
    [ -n "$main" ] || fail "no main window"
    "$closer" "$main" || fail "the close request could not be sent"
fi
expect_clean_exit "the quit from the welcome sheet ($way)"
echo "quit from the welcome sheet passed ($way)"
