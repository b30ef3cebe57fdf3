# What the tests of the real window on X share, sourced by each after
# `set -euo pipefail`: an X server of their own, the tools they need, and
# the program started with an environment of its own and stopped before its
# server, which it would otherwise report gone.

# x_window_own_server SIZE SCRIPT [ARG...]: runs SCRIPT again on an X server
# of its own (tests/support/x_server.sh), unless this is that run.
x_window_own_server() {
    local size=$1
    shift
    if [ "${REGULATION_X_SERVER:-none}" != "${DISPLAY:-}" ]; then
        exec bash "$(dirname "${BASH_SOURCE[0]}")/x_server.sh" "$size" bash "$@"
    fi
}

# x_window_need STATUS COMMAND...: exits with STATUS (1 fails, 77 skips)
# where a COMMAND is not installed.
x_window_need() {
    local status=$1 needed
    shift
    for needed; do
        command -v "$needed" >/dev/null || {
            echo "missing $needed: run scripts/setup/install-deps test"
            exit "$status"
        }
    done
}

# A scratch folder, the program's runtime folder too; removed at exit, after
# the program is stopped.
x_window_scratch=$(mktemp -d)
x_window_pid=""
x_window_stop() {
    { [ -z "$x_window_pid" ] || { kill "$x_window_pid" && wait "$x_window_pid"; }; } 2>/dev/null || true
    x_window_pid=""
}
trap 'x_window_stop; rm -rf "$x_window_scratch"' EXIT

# x_window_start PROGRAM [VAR=VALUE...]: the program on the X server, in the
# C locale, with the given environment on top.
x_window_start() {
    local program=$1
    shift
    env QT_QPA_PLATFORM=xcb LC_ALL=C XDG_RUNTIME_DIR="$x_window_scratch" "$@" "$program" &
    x_window_pid=$!
}

# x_window_id: the id of the window titled Regulation, or nothing after 10 s.
x_window_id() {
    local window
    for _ in $(seq 100); do
        window=$(xwininfo -root -tree 2>/dev/null | awk '/"Regulation"/ { print $1; exit }')
        [ -n "$window" ] && { echo "$window"; return 0; }
        sleep 0.1
    done
}
