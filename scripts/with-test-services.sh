#!/usr/bin/env bash
# Runs a command against a private session bus with an unlocked gnome-keyring (secrets only) on it, in
# private HOME and XDG folders with a throwaway password, then ends exactly the processes it started.
# The command sees DBUS_SESSION_BUS_ADDRESS, the same address in QUORVEL_TEST_BUS_ADDRESS (the keyring tests
# run only where the two agree, so never against a real keyring) and, for tests that lock the keyring and
# unlock it again, QUORVEL_TEST_KEYRING_PASSWORD. Exits with the command's status.
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGUMENT...]" >&2
    exit 2
fi

readonly startup_seconds=20
readonly stop_seconds=5
script_dir=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-services.XXXXXX")
bus_pid=""
keyring_pid=""

# Whether the child with this pid has ended (a child that ended stays a zombie until it is waited for).
ended() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    [ "${stat%% *}" = Z ]
}

# Asks one process this script started to end, waits up to stop_seconds, then kills it.
stop() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || true
    local deadline=$((SECONDS + stop_seconds))
    until ended "$pid"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "with-test-services: process $pid did not end within ${stop_seconds} s; killing it" >&2
            kill -KILL "$pid" 2>/dev/null || true
            break
        fi
        sleep 0.1
    done
    wait "$pid" 2>/dev/null || true
}
cleanup() {
    stop "$keyring_pid"
    stop "$bus_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
    echo "with-test-services: $1" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; cat "$log" >&2; }
    done
    exit 1
}

# Waits up to startup_seconds until the command after the pid succeeds; gives up at once when that
# process has ended.
wait_for() {
    local pid=$1
    shift
    local deadline=$((SECONDS + startup_seconds))
    until "$@" >/dev/null 2>&1; do
        kill -0 "$pid" 2>/dev/null || return 1
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

dbus-daemon --config-file="$script_dir/test-session-bus.conf" --address="unix:path=$work/bus" \
    --nofork --print-address=3 3>"$work/bus-address" >"$work/bus.log" 2>&1 &
bus_pid=$!
wait_for "$bus_pid" test -s "$work/bus-address" || fail "the private session bus ended or took over ${startup_seconds} s to start"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus-address")
QUORVEL_TEST_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS
export DBUS_SESSION_BUS_ADDRESS QUORVEL_TEST_BUS_ADDRESS

mkdir -p "$work/home" "$work/data" "$work/config" "$work/cache" "$work/runtime"
chmod 700 "$work/runtime"
QUORVEL_TEST_KEYRING_PASSWORD=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
export QUORVEL_TEST_KEYRING_PASSWORD
printf '%s' "$QUORVEL_TEST_KEYRING_PASSWORD" |
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
        XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" \
        gnome-keyring-daemon --foreground --unlock --components=secrets >"$work/keyring.log" 2>&1 &
keyring_pid=$!

wait_for "$keyring_pid" dbus-send --session --print-reply --reply-timeout=1000 --dest=org.freedesktop.secrets \
    /org/freedesktop/secrets org.freedesktop.DBus.Peer.Ping ||
    fail "org.freedesktop.secrets did not answer on the private bus: gnome-keyring ended or took over ${startup_seconds} s"

set +e
"$@"
status=$?
set -e
exit "$status"
