#!/usr/bin/env bash
# The real program on Xvfb at its first start, with the welcome sheet and the password prompt open, quits
# with status 0: by Ctrl+Q typed in the sheet ($2 = key), or by the window manager's close button of the main
# window ($2 = close; $3 sends the close request as a window manager does).
set -euo pipefail

binary=$1
way=$2
closer=${3:-}
first_start=1
source "$(dirname "$0")/../support/program-on-xvfb.sh"

start_program "first-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
# The sheet and the prompt are both titled "Quorvel"; the prompt, opened last, is the upper one.
both_open() { [ "$(titled Quorvel | wc -l)" -ge 2 ]; }
wait_for both_open || fail "the welcome sheet and the password prompt did not both open"
prompt=$(prompt_window)
sheet=$(titled Quorvel | grep -vx "$prompt" | head -n 1)

if [ "$way" = key ]; then
    # Without a window manager a click is what gives the sheet the keyboard; its corner holds no control.
    sheet_focused() {
        eval "$(xdotool getwindowgeometry --shell "$sheet")"
        xdotool mousemove $((X + 8)) $((Y + 8)) click 1
        [ "$(xdotool getwindowfocus -f)" = "$sheet" ]
    }
    wait_for sheet_focused || fail "the welcome sheet never took the keyboard"
    xdotool key ctrl+q
else
    main=$(titled "No Vault" | head -n 1)
    [ -n "$main" ] || fail "no main window"
    "$closer" "$main" || fail "the close request could not be sent"
fi
expect_clean_exit "the quit from the welcome sheet ($way)"
echo "quit from the welcome sheet passed ($way)"
