#!/usr/bin/env bash
# The real program on Xvfb quits from its open password prompt although PAM keeps running: the service's
# stack goes on after the password in a module that waits for a gate file, which this opens only once the
# program has ended.
set -euo pipefail

binary=$1
gate=$2
rm -f "$gate"
# Lets the module's command end by itself.
on_cleanup="touch $gate"
source "$(dirname "$0")/../support/program-on-xvfb.sh"

start_program right-password
focus_prompt
xdotool key ctrl+q
expect_clean_exit "Ctrl+Q in the prompt"
# The gate is still shut: the program ended while PAM was still running.
[ ! -e "$gate" ] || fail "the gate was opened before the program ended"
echo "quit during prompt passed"
