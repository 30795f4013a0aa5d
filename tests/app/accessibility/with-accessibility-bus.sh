#!/usr/bin/env bash
# Runs a command with the AT-SPI accessibility bus on the private session bus of with-test-services.sh:
# at-spi2-core's launcher is started here (the test bus activates nothing) in a private runtime folder,
# and ended with the command. Exits with the command's status.
set -euo pipefail

readonly launcher=/usr/libexec/at-spi-bus-launcher
if [ -z "${QUORVEL_TEST_BUS_ADDRESS:-}" ] || [ "${DBUS_SESSION_BUS_ADDRESS:-}" != "$QUORVEL_TEST_BUS_ADDRESS" ]; then
    echo "[  SKIPPED ] needs the private session bus: run through scripts/with-test-services.sh"
    exit 0
fi
if [ ! -x "$launcher" ]; then
    echo "[  SKIPPED ] needs at-spi2-core ($launcher)"
    exit 0
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-a11y.XXXXXX")
launcher_pid=""
cleanup() {
    # The launcher takes its accessibility bus and registry down with it.
    if [ -n "$launcher_pid" ]; then
        kill "$launcher_pid" 2>/dev/null || true
        wait "$launcher_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
# No display: the command starts its own Xvfb, and the launcher needs none.
env -u DISPLAY "$launcher" --launch-immediately --a11y=1 >"$work/launcher.log" 2>&1 &
launcher_pid=$!
deadline=$((SECONDS + 20))
until dbus-send --session --print-reply --reply-timeout=1000 --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress >/dev/null 2>&1; do
    if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$launcher_pid" 2>/dev/null; then
        echo "with-accessibility-bus: the accessibility bus did not answer" >&2
        cat "$work/launcher.log" >&2
        exit 1
    fi
    sleep 0.1
done

set +e
"$@"
status=$?
set -e
exit "$status"
