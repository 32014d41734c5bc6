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
