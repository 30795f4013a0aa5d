#!/usr/bin/env bash
# The real program's first start on Xvfb, by keys alone: the welcome sheet and the password prompt open
# together, and the keys, with no click, go into the prompt. The prompt is first cancelled with Escape
# ($2 = cancel) or answered with a wrong password ($2 = wrong); Return on the alert that says so leaves the
# keyboard on the welcome sheet, Tab stays in it and Return ("Later") closes it; the keyboard is then on the
# main window, whose unlock button Space presses, and the password typed into the new prompt unlocks.
set -euo pipefail

binary=$1
way=$2
first_start=1
source "$(dirname "$0")/../support/program-on-xvfb.sh"

password="first-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
start_program "$password"
wait_for_sheet_and_prompt
focused_on() { [ "$(xdotool getwindowfocus -f)" = "$1" ]; }
wait_for focused_on "$prompt" || fail "the password prompt did not take the keyboard by itself"

if [ "$way" = cancel ]; then
    xdotool key Escape
else
    xdotool type --delay 20 "wrong-$password"
    xdotool key Return
fi
# The alert is titled "Quorvel" too, and is neither the sheet nor the prompt, which is gone.
alert_window() { titled Quorvel | grep -vx -e "$sheet" -e "$prompt" | tail -n 1; }
alert_focused() { alert=$(alert_window) && [ -n "$alert" ] && focused_on "$alert"; }
wait_for alert_focused || fail "the alert after the $way prompt did not take the keyboard"
xdotool key Return
wait_for focused_on "$sheet" || fail "after the alert the keyboard is not on the welcome sheet"
xdotool key Tab
focused_on "$sheet" || fail "Tab left the welcome sheet"
xdotool key Return
sheet_gone() { ! titled Quorvel | grep -qx "$sheet"; }
wait_for sheet_gone || fail "Return on the welcome sheet did not choose Later"
main=$(titled "No Vault")
wait_for focused_on "$main" || fail "once the sheet closed the keyboard is not on the main window"

xdotool key space
wait_for has_prompt || fail "Space on the main window did not press its unlock button"
prompt=$(prompt_window)
wait_for focused_on "$prompt" || fail "the second password prompt did not take the keyboard"
xdotool type --delay 20 "$password"
xdotool key Return
metadata="$work/data/org.quorvel.Quorvel/vault-metadata.json"
wait_for test -s "$metadata" || fail "the password typed after the $way prompt did not unlock the program"
echo "first start by keys passed after a $way prompt"
