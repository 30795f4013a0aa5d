#!/usr/bin/env bash
# Smoke test of the real program on Xvfb, over the private Secret Service and PAM through pam_wrapper (both
# come from ./test's environment): it starts, asks for the password, a typed password unlocks it (the
# metadata file appears), and the main window shows. Every wait is bounded; it ends only
# the processes it started.
set -euo pipefail

binary=$1
readonly limit=30
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ "${PAM_WRAPPER:-}" != 1 ]; then
    echo "[  SKIPPED ] needs the private Secret Service and pam_wrapper: run through ./test"
    exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-smoke.XXXXXX")
# pam_wrapper is for the program only, not for Xvfb or xdotool.
preload=${LD_PRELOAD:-}
unset LD_PRELOAD
xvfb_pid=""
app_pid=""
cleanup() {
    for pid in "$app_pid" "$xvfb_pid"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "smoke test: $1" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 40 "$log" >&2; }
    done
    exit 1
}

# Runs the command until it succeeds, for at most `limit` seconds.
wait_for() {
    local deadline=$((SECONDS + limit))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}

Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

password="smoke-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
printf '%s:%s:quorvel\n' "$(id -un)" "$password" >"$work/passdb"
mkdir -p "$work/home" "$work/data" "$work/config"
env LD_PRELOAD="$preload" PAM_MATRIX_PASSWD="$work/passdb" HOME="$work/home" XDG_DATA_HOME="$work/data" \
    XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb "$binary" >"$work/quorvel.log" 2>&1 &
app_pid=$!

# The prompt is the program's window titled "Quorvel"; the main window is titled by its vault.
prompt_window() { xdotool search --onlyvisible --pid "$app_pid" --name '^Quorvel$' 2>/dev/null | tail -n 1; }
has_prompt() { [ -n "$(prompt_window)" ]; }
wait_for has_prompt || fail "no password prompt appeared"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended before unlocking"
prompt=$(prompt_window)
sleep 0.5
# Without a window manager a click is what gives the dialog the keyboard; its field has the focus inside.
eval "$(xdotool getwindowgeometry --shell "$prompt")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
sleep 0.3
xdotool type --delay 20 "$password"
xdotool key Return

metadata="$work/data/org.quorvel.Quorvel/vault-metadata.json"
wait_for test -s "$metadata" || fail "the typed password did not unlock the program"

main=$(xdotool search --onlyvisible --pid "$app_pid" --name '^No Vault$' | head -n 1)
[ -n "$main" ] || fail "no main window"
# Quitting from the keyboard does not yet end the program within the limit on a server without a window
# manager; the cleanup ends it until that step is checked here again.
echo "smoke test passed"
