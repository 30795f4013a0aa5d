#!/usr/bin/env bash
# Runs a command with the AT-SPI accessibility bus on the private session bus of with-test-services.sh:
# at-spi2-core's launcher is started here (the test bus activates nothing) in a private runtime folder,
# and ended with the command. Exits with the command's status.
#
# With --poll TIMES, the command runs TIMES times with Qt's bridge forced on, while
# poll-accessible-tree.py reads the whole tree over the bus the whole time, as a screen reader would; it
# fails at the first run that fails, or when the client read no node at all. With --labels MS as well, the
# client also reads every showing label about every MS milliseconds.
set -euo pipefail

runs=""
client_options=()
if [ "${1:-}" = --poll ]; then
    runs=$2
    shift 2
    if [ "${1:-}" = --labels ]; then
        client_options=(--labels "$2")
        shift 2
    fi
fi
if [ $# -eq 0 ]; then
    echo "usage: $0 [--poll TIMES [--labels MS]] COMMAND [ARGUMENT...]" >&2
    exit 2
fi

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
client_pid=""
source "$(dirname "$0")/../support/stop-processes.sh"
cleanup() {
    # The launcher takes its accessibility bus and registry down with it.
    stop_processes "$client_pid" "$launcher_pid"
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
# The bus must be this launcher's own: a launcher started while another one holds its name on the session
# bus ends at once, and its programs and client would then share that other bus with another test.
own_bus() {
    dbus-send --session --print-reply --reply-timeout=1000 --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress 2>/dev/null | grep -qF "$XDG_RUNTIME_DIR/"
}
deadline=$((SECONDS + 20))
until own_bus; do
    if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$launcher_pid" 2>/dev/null; then
        echo "with-accessibility-bus: no accessibility bus of its own answered (another launcher may hold" \
            "org.a11y.Bus on this session bus)" >&2
        cat "$work/launcher.log" >&2
        exit 1
    fi
    sleep 0.1
done

if [ -z "$runs" ]; then
    set +e
    "$@"
    status=$?
    set -e
    exit "$status"
fi

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# The client reads until its input closes: this script holds the pipe open on fd 4. It prints "pass N" after
# each whole walk, which a command may wait on.
mkfifo "$work/hold"
export QUORVEL_ACCESSIBILITY_CLIENT_OUTPUT="$work/client.out"
"$(dirname "$0")/poll-accessible-tree.py" "${client_options[@]}" <"$work/hold" >"$work/client.out" 2>"$work/client.log" &
client_pid=$!
exec 4>"$work/hold"
for ((run = 1; run <= runs; ++run)); do
    if ! "$@"; then
        echo "with-accessibility-bus: run $run of $runs failed while the client read the tree" >&2
        exit 1
    fi
done
exec 4>&-
wait "$client_pid" || { cat "$work/client.log" >&2; exit 1; }
client_pid=""
nodes=$(grep -v '^pass ' "$work/client.out" | head -n 1)
if [ "${nodes:-0}" -le 0 ]; then
    echo "with-accessibility-bus: the client read no node" >&2
    exit 1
fi
echo "the client read $nodes nodes over $runs runs"
