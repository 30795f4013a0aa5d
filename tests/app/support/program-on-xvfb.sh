# Sourced by the tests that run the real program on Xvfb, over the private Secret Service and PAM through
# pam_wrapper (both come from ./test's environment). Every wait is bounded; only the processes started here
# are ended. The sourcing script sets `binary` and may set `on_cleanup` (a command run first at exit).

readonly limit=30
# The program writes its keyring items, which these tests clear: only ever on the private bus of
# with-test-services.sh, never on a real keyring.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ "${DBUS_SESSION_BUS_ADDRESS}" != "${QUORVEL_TEST_BUS_ADDRESS:-}" ] ||
    [ "${PAM_WRAPPER:-}" != 1 ]; then
    echo "[  SKIPPED ] needs the private Secret Service and pam_wrapper: run through ./test"
    exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-program.XXXXXX")
# pam_wrapper is for the program only, not for Xvfb or xdotool.
preload=${LD_PRELOAD:-}
unset LD_PRELOAD
xvfb_pid=""
app_pid=""
on_cleanup=${on_cleanup:-true}
source "$(dirname "${BASH_SOURCE[0]}")/stop-processes.sh"

# The program's two items are the same for every test on the run's one private keyring: each test starts
# with none and leaves none behind, so that no vault another test left is found at a start.
clear_program_items() {
    local account errors status
    for account in vault-state authorization-grants; do
        status=0
        errors=$(timeout "$limit" secret-tool clear service org.quorvel.Quorvel account "$account" 2>&1) ||
            status=$?
        # secret-tool ends with 1, saying nothing, when there was no such item.
        if [ "$status" -ne 0 ] && { [ "$status" -ne 1 ] || [ -n "$errors" ]; }; then
            echo "secret-tool: status $status${errors:+: $errors}" >&2
            return 1
        fi
    done
}
cleanup() {
    $on_cleanup
    stop_processes "$app_pid" "$xvfb_pid"
    clear_program_items || echo "$(basename "$0"): the program's keyring items could not be cleared" >&2
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "$(basename "$0"): $1" >&2
    # Whether the program still ran, and which windows it showed, tells a crash from a window that never
    # came or came under another title.
    if [ -n "$app_pid" ]; then
        if app_ended; then
            local app_status=0
            wait "$app_pid" || app_status=$?
            app_pid=""
            echo "the program had ended with status $app_status" >&2
        else
            echo "the program runs; its visible windows: $(shown_windows)" >&2
        fi
    fi
    # Whether the display was still there tells a program fault from a lost X server.
    if [ -n "$xvfb_pid" ]; then
        if kill -0 "$xvfb_pid" 2>/dev/null; then
            echo "Xvfb on ${DISPLAY:-?} runs; a client $(display_answers && echo reaches || echo does not reach) it" >&2
        else
            local status=0
            wait "$xvfb_pid" || status=$?
            xvfb_pid=""
            echo "Xvfb on ${DISPLAY:-?} ended with status $status" >&2
        fi
    fi
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 40 "$log" >&2; }
    done
    exit 1
}

clear_program_items || fail "the keyring items of an earlier run could not be cleared"

# Runs the command until it succeeds, for at most `limit` seconds.
wait_for() {
    local deadline=$((SECONDS + limit))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}

display_answers() { xdotool getdisplaygeometry >/dev/null 2>&1; }

# Starts Xvfb, then the program for an account whose password is $1, in private HOME and XDG folders. With
# `first_start=1` the program starts as it does the first time, welcome sheet and all.
first_start=${first_start:-0}
start_program() {
    # -noreset: by default the server resets whenever its last client leaves, as each xdotool call here
    # does, and drops a client that connects meanwhile; the program would end at its start, unable to open
    # the display.
    Xvfb -displayfd 3 -noreset -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_for test -s "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$work/display")"

    printf '%s:%s:quorvel\n' "$(id -un)" "$1" >"$work/passdb"
    mkdir -p "$work/home" "$work/data" "$work/config/org.quorvel.Quorvel"
    # Seen before, unless asked otherwise: a first run would open the welcome sheet, which is window-modal,
    # and while it is open the main window takes neither keys nor a close.
    if [ "$first_start" != 1 ]; then
        printf '[General]\nhasSeenWelcomeTutorial=true\n' >"$work/config/org.quorvel.Quorvel/Quorvel.conf"
    fi
    env LD_PRELOAD="$preload" PAM_MATRIX_PASSWD="$work/passdb" HOME="$work/home" XDG_DATA_HOME="$work/data" \
        XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb "$binary" >"$work/quorvel.log" 2>&1 &
    app_pid=$!
}

# The program's visible windows with exactly this title. This xdotool's --name also matches the class
# ("Quorvel" for every window of the program), so each hit's own title is compared too.
titled() {
    local window
    for window in $(xdotool search --onlyvisible --pid "$app_pid" --name "^$1\$" 2>/dev/null); do
        if [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ]; then echo "$window"; fi
    done
}
# The titles of the program's visible windows, quoted, for a failure's report.
shown_windows() {
    local window titles=""
    for window in $(xdotool search --onlyvisible --pid "$app_pid" . 2>/dev/null); do
        titles+="\"$(xdotool getwindowname "$window" 2>/dev/null)\" "
    done
    titles=${titles% }
    echo "${titles:-none}"
}
# The prompt is the program's window titled "Quorvel"; the main window is titled by its vault.
prompt_window() { titled Quorvel | tail -n 1; }
has_prompt() { [ -n "$(prompt_window)" ]; }

# At a first start the welcome sheet and the password prompt open together, both titled "Quorvel"; the prompt,
# opened last, is the upper one. Sets $prompt and $sheet.
wait_for_sheet_and_prompt() {
    both_open() { [ "$(titled Quorvel | wc -l)" -ge 2 ]; }
    wait_for both_open || fail "the welcome sheet and the password prompt did not both open"
    prompt=$(prompt_window)
    sheet=$(titled Quorvel | grep -vx "$prompt" | head -n 1)
}

# Without a window manager a click is what gives the dialog the keyboard; its field has the focus inside.
# A click that comes before the dialog takes input is lost, so it clicks until the dialog has the focus.
focus_prompt() {
    wait_for has_prompt || fail "no password prompt appeared"
    prompt=$(prompt_window)
    prompt_focused() {
        eval "$(xdotool getwindowgeometry --shell "$prompt")"
        xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
        [ "$(xdotool getwindowfocus -f)" = "$prompt" ]
    }
    wait_for prompt_focused || fail "the password prompt never took the keyboard"
}

# Ended once it is gone or a zombie waiting to be reaped (kill -0 still reaches a zombie).
app_ended() {
    local state
    state=$(ps -o stat= -p "$app_pid") || return 0
    [[ $state == Z* ]]
}

# Fails with the program's status once it has ended on its own; $1 says when.
fail_if_ended() {
    app_ended || return 0
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    fail "the program ended with status $status $1"
}

# Waits up to `limit` for the program to end after $1 and requires status 0.
expect_clean_exit() {
    wait_for app_ended || fail "$1 did not end the program within ${limit} s"
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
}
