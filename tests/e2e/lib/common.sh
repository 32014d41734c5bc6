# What the end-to-end scripts share. Each sets $work (a temporary folder) first.

fail() { echo "FAIL: $*"; exit 1; }

# Runs a command, its output in $work/out and $work/err; fails unless it exits with want.
expect_exit() {
    local want=$1; shift
    set +e; "$@" >"$work/out" 2>"$work/err"; local got=$?; set -e
    [ "$got" = "$want" ] || { cat "$work/out" "$work/err"; fail "'$*' exited $got, not $want"; }
}

# Submissions record their jobs for the notification agent: here, not in a home.
export XDG_STATE_HOME="$work/state"

# A test server for the rest of the script: serve NAME [OPTION...] serves NAME
# on $work/net, waits until it is online and stops it when the script exits
# (which then removes $work).
served=()
serve() {
    local name=$1; shift
    "$VARNIX_BIN/testserver/varnix-testserver" --name "$name" --root "$work/net" --quiet "$@" &
    served+=($!)
    trap 'for pid in "${served[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done; rm -rf "$work"' EXIT
    for _ in $(seq 200); do
        "$VARNIX_BIN/cli/varnix" online --server "$name" >/dev/null 2>&1 && return
        sleep 0.05
    done
    fail "the test server $name is not online"
}
