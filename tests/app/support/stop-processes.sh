# Sourced by the test scripts that start processes of their own: ends each one it is given (empty pids are
# skipped) and waits for it, so that nothing the script started outlives it.
stop_processes() {
    local pid
    for pid in "$@"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
