#!/usr/bin/env bash
# The real program's first start on Xvfb: the welcome sheet and the password prompt open together, and the
# password typed straight away, with no click, goes into the prompt and unlocks the program.
set -euo pipefail

binary=$1
first_start=1
source "$(dirname "$0")/../support/program-on-xvfb.sh"

password="first-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
start_program "$password"
# The sheet and the prompt are both titled "Quorvel"; the prompt, opened last, is the upper one.
both_open() { [ "$(titled Quorvel | wc -l)" -ge 2 ]; }
wait_for both_open || fail "the welcome sheet and the password prompt did not both open"
prompt=$(prompt_window)
prompt_focused() { [ "$(xdotool getwindowfocus -f)" = "$prompt" ]; }
wait_for prompt_focused || fail "the password prompt did not take the keyboard by itself"

xdotool type --delay 20 "$password"
xdotool key Return
metadata="$work/data/org.quorvel.Quorvel/vault-metadata.json"
wait_for test -s "$metadata" || fail "the password typed at first start did not unlock the program"
echo "first start prompt passed"
