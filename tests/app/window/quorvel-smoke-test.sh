#!/usr/bin/env bash
# Smoke test of the real program on Xvfb, over the private Secret Service and PAM through pam_wrapper (both
# come from ./test's environment): it starts, ps shows it by its name, it asks for the password, a typed
# password unlocks it (the metadata file appears), the main window shows, and its Quit shortcut ends the
# process with status 0.
# Every wait is bounded; it ends only the processes it started.
set -euo pipefail

binary=$1
source "$(dirname "$0")/../support/program-on-xvfb.sh"

password="smoke-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
start_program "$password"
wait_for has_prompt || fail "no password prompt appeared"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended before unlocking"
# Restarted onto its large-page heap by then, and still shown by ps under its own name.
command=$(cat "/proc/$app_pid/comm")
[ "$command" = "$(basename "$binary" | cut -c 1-15)" ] || fail "ps shows the program as \"$command\""
focus_prompt
xdotool type --delay 20 "$password"
xdotool key Return

metadata="$work/data/org.quorvel.Quorvel/vault-metadata.json"
wait_for test -s "$metadata" || fail "the typed password did not unlock the program"

main_window() { titled "No Vault" | head -n 1; }
has_main() { [ -n "$(main_window)" ]; }
wait_for has_main || fail "no main window"
main=$(main_window)
# The prompt has gone, and no alert or sheet (titled "Quorvel" too) is open over the window.
no_dialog() { [ -z "$(prompt_window)" ]; }
wait_for no_dialog || fail "a dialog stays open over the main window"

# Without a window manager nothing hands the window the keyboard: give it the input focus, then quit.
xdotool windowfocus --sync "$main"
xdotool key ctrl+q
expect_clean_exit "Ctrl+Q"
echo "smoke test passed"
