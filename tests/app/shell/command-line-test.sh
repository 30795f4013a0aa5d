#!/usr/bin/env bash
# The program's options answer without a display or a session bus: --help and --version print and end with
# 0, an argument it does not take prints the error and the usage and ends with 2, and Qt's own options reach
# QApplication. The xcb platform without DISPLAY would end any run that built the application object.
set -euo pipefail

binary=$1
version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-command-line.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
# Runs the program with the arguments after the expected status, keeping what it printed.
run() {
    local expected=$1 status=0
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM=xcb \
        "$binary" "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
    if [ "$status" -ne "$expected" ]; then
        echo "quorvel $*: ended with $status, not $expected; it printed: $(cat "$work/out" "$work/err")" >&2
        failures=$((failures + 1))
        return 1
    fi
}
# Whether the file is exactly the text.
is() {
    [ "$(cat "$work/$2")" = "$3" ] && return 0
    echo "quorvel $1: $2 is \"$(cat "$work/$2")\", not \"$3\"" >&2
    failures=$((failures + 1))
}
# Whether the file's first line is the text and it names both options.
is_usage() {
    if [ "$(sed -n "${3}p" "$work/$2")" = "Usage: $binary [options]" ] && grep -q -- '-h, --help' "$work/$2" &&
        grep -q -- '-v, --version' "$work/$2"; then
        return 0
    fi
    echo "quorvel $1: $2 holds no usage at line $3: $(cat "$work/$2")" >&2
    failures=$((failures + 1))
}

for option in --version -v; do
    if run 0 "$option"; then
        is "$option" out "Quorvel $version"
        is "$option" err ""
    fi
done
for option in --help -h; do
    if run 0 "$option"; then
        is_usage "$option" out 1
        is "$option" err ""
    fi
done
# Each wrong argument, and the error line it gets.
while IFS='|' read -r argument error; do
    if run 2 "$argument"; then
        is "$argument" out ""
        [ "$(head -n 1 "$work/err")" = "$error" ] ||
            { echo "quorvel $argument: the error is \"$(head -n 1 "$work/err")\", not \"$error\"" >&2; failures=$((failures + 1)); }
        is_usage "$argument" err 2
    fi
done <<'CASES'
--bogus|Unknown option 'bogus'.
--help-all|Unknown option 'help-all'.
extra|Unexpected argument 'extra'.
CASES

# -platform goes through to QApplication, which cannot find such a plugin and ends the program.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u QT_QPA_PLATFORM \
    "$binary" -platform no-such-platform >"$work/out" 2>"$work/err" </dev/null || status=$?
if [ "$status" -eq 0 ] || [ "$status" -eq 2 ] || ! grep -q 'no-such-platform' "$work/err"; then
    echo "quorvel -platform no-such-platform: ended with $status, having printed: $(cat "$work/err")" >&2
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || exit 1
echo "command-line test passed"
