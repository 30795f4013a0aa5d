#!/usr/bin/env bash
# One launch of the real program on Xvfb whose unlock waits for a slow keyring: the password is typed, and
# as it is answered the private gnome-keyring daemon is stopped (SIGSTOP) for a random 0.3 to 3 s, so the
# window waits on its lock gate with the prompt gone. The launch passes when the program unlocks, shows its
# main window and ends with status 0 at Ctrl+Q. Run under with-accessibility-bus.sh --poll, so that a
# client reads the tree over AT-SPI all the while.
set -euo pipefail

binary=$1
keyring_pid=""
pam_lock=""
release_pam_lock() {
    [ -z "$pam_lock" ] || rmdir "$pam_lock"
    pam_lock=""
}
# A stopped keyring would hang every later test on the bus.
on_cleanup='resume_keyring'
resume_keyring() {
    [ -z "$keyring_pid" ] || kill -CONT "$keyring_pid" 2>/dev/null || true
    release_pam_lock
}
source "$(dirname "$0")/../support/program-on-xvfb.sh"

# The process that owns the Secret Service's name on this bus: the private daemon of with-test-services.sh.
keyring_pid=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets | awk '{print $2}')
[ -n "$keyring_pid" ] || fail "no keyring daemon owns org.freedesktop.secrets"

password="slow-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
# Launches that run side by side start PAM one at a time (pam_wrapper's folder is picked racily): the
# lock is a folder, which no child inherits.
if [ -n "${QUORVEL_PAM_START_LOCK:-}" ]; then
    until mkdir "$QUORVEL_PAM_START_LOCK" 2>/dev/null; do sleep 0.1; done
    pam_lock=$QUORVEL_PAM_START_LOCK
fi
start_program "$password"
wait_for has_prompt || fail "no password prompt appeared"
release_pam_lock
focus_prompt
xdotool type --delay 20 "$password"
# The hold is this launch's input: from 300 to 3000 ms, drawn anew each time.
hold_ms=$((300 + $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 2701))
xdotool key Return
kill -STOP "$keyring_pid"
sleep "$(printf '%d.%03d' $((hold_ms / 1000)) $((hold_ms % 1000)))"
kill -CONT "$keyring_pid"

check_running() { fail_if_ended "$1 (keyring held for $hold_ms ms)"; }
metadata="$work/data/org.quorvel.Quorvel/vault-metadata.json"
unlocked() { test -s "$metadata" || app_ended; }
wait_for unlocked || fail "no unlock after the keyring was held for $hold_ms ms"
check_running "during the unlock"
main_window() { titled "No Vault" | head -n 1; }
has_main() { [ -n "$(main_window)" ] || app_ended; }
wait_for has_main || fail "no main window after the keyring was held for $hold_ms ms"
check_running "before its main window showed"
xdotool windowfocus --sync "$(main_window)"
xdotool key ctrl+q
expect_clean_exit "Ctrl+Q after an unlock that waited $hold_ms ms for the keyring"
echo "slow keyring unlock passed (held $hold_ms ms)"
