#!/usr/bin/env bash
# Launches of the real program whose unlock waits for a stopped keyring (slow-keyring-unlock-test.sh), under
# an AT-SPI client that walks the tree and reads every showing label about every 50 ms. WORKERS run side
# by side, each with a private session bus, gnome-keyring and accessibility bus of its own, so that
# stopping one keyring holds up only its own launch. Fails when any launch fails.
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 BINARY LAUNCHES WORKERS" >&2
    exit 2
fi
binary=$1
launches=$2
workers=$3
here=$(cd "$(dirname "$0")" && pwd)
services=$here/../../../scripts/with-test-services.sh
if [ -z "${QUORVEL_TEST_BUS_ADDRESS:-}" ] || [ "${PAM_WRAPPER:-}" != 1 ]; then
    echo "[  SKIPPED ] needs the private Secret Service and pam_wrapper: run through ./test"
    exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-slow-keyring.XXXXXX")
pids=()
source "$here/../support/stop-processes.sh"
cleanup() {
    stop_processes "${pids[@]}"
    rm -rf "$work"
}
trap cleanup EXIT
# pam_wrapper picks its folder by a look and then a mkdir: the launches take turns until PAM has started,
# and only the launch script, which hands it on to the program alone, is started with it preloaded.
export QUORVEL_PAM_START_LOCK=$work/pam-start
preload=${LD_PRELOAD:-}
unset LD_PRELOAD

for ((worker = 0; worker < workers; ++worker)); do
    runs=$(((launches + workers - 1 - worker) / workers))
    "$services" "$here/with-accessibility-bus.sh" --poll "$runs" --labels 50 \
        env LD_PRELOAD="$preload" "$here/slow-keyring-unlock-test.sh" "$binary" >"$work/worker-$worker.log" 2>&1 &
    pids+=($!)
done
failed=0
for ((worker = 0; worker < workers; ++worker)); do
    if ! wait "${pids[$worker]}"; then
        failed=1
        echo "--- worker $worker" >&2
        tail -n 60 "$work/worker-$worker.log" >&2
    fi
    pids[$worker]=""
done
grep -h "slow keyring unlock passed" "$work"/worker-*.log | sed 's/.*held \([0-9]*\) ms.*/\1/' |
    sort -n | awk '{ held[NR] = $1 } END { if (NR) printf "%d launches passed, keyring held %d to %d ms\n", NR, held[1], held[NR] }'
[ "$failed" -eq 0 ]
