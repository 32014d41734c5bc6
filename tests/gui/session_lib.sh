# What the throw-away desktop sessions share (x_session.sh, wayland_session.sh):
# a private folder, the helpers' clean-up on every way out, a watchdog for
# when this shell is killed outright, fail and wait_for. Sourced.

# session_begin NAME: makes SESSION_DIR and arms the clean-up. Helpers started
# later go into pids (and their process groups into $SESSION_DIR/pgids); the
# command, once started, into command_pid.
session_begin() {
    session_name=$1
    SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/$session_name.XXXXXX")
    chmod 700 "$SESSION_DIR"
    pids=()
    command_pid=""
    watchdog_pid=""
    trap session_cleanup EXIT
    # Should this script be killed outright (no trap runs), a watchdog ends the
    # helpers it had started: their process groups are listed in pgids.
    : >"$SESSION_DIR/pgids"
    local session_pid=$$
    setsid bash -c 'while kill -0 '"$session_pid"' 2>/dev/null; do sleep 1; done
        [ -f "$1" ] || exit 0
        while read -r g; do kill -TERM -- "-$g"; done <"$1"; sleep 1
        while read -r g; do kill -KILL -- "-$g"; done <"$1"; rm -rf "$2"' \
        watchdog "$SESSION_DIR/pgids" "$SESSION_DIR" >/dev/null 2>&1 </dev/null &
    watchdog_pid=$!
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP
}

# A child that has ended stays a zombie until waited for; that is not alive.
alive() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $state != Z* ]]
}

session_cleanup() {
    trap - EXIT INT TERM HUP
    if [ -n "$command_pid" ] && alive "$command_pid"; then
        kill -TERM "$command_pid" 2>/dev/null
        for _ in $(seq 100); do alive "$command_pid" || break; sleep 0.05; done
        kill -KILL -- "-$command_pid" 2>/dev/null
    fi
    # Each helper leads a process group of its own (setsid), so its children
    # (the accessibility bus's daemons, services the bus activated) go with it.
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill -TERM -- "-${pids[i]}" 2>/dev/null
    done
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        for _ in $(seq 50); do alive "${pids[i]}" || break; sleep 0.05; done
        kill -KILL -- "-${pids[i]}" 2>/dev/null
        wait "${pids[i]}" 2>/dev/null
    done
    rm -rf "$SESSION_DIR"
    [ -n "$watchdog_pid" ] && kill "$watchdog_pid" 2>/dev/null
}

fail() {
    echo "$session_name: $*" >&2
    for log in "$SESSION_DIR"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
    done
    exit 70
}

# Waits up to $1 seconds for the command in the remaining arguments to succeed.
wait_for() {
    local tries=$(($1 * 20))
    shift
    for _ in $(seq "$tries"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}
