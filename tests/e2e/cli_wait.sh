#!/usr/bin/env bash
# `varnix wait` and `varnix submit --wait` against running test servers: each
# way a job can end, a job that is not there, a time-out and usage errors, as a
# table of exit statuses and printed ends.
set -euo pipefail

varnix="$VARNIX_BIN/cli/varnix"
testserver="$VARNIX_BIN/testserver/varnix-testserver"
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

export VARNIX_NETWORK_ROOT="$work/net" VARNIX_REGISTRY="$work/registry.ini"
export VARNIX_COMPUTERNAME=PC7 XDG_CONFIG_HOME="$work/config"
mkdir -p "$work/net" "$work/data" "$work/src"
printf '[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix]\r\nDataPath=%s/data/\r\n' "$work" >"$VARNIX_REGISTRY"
cp "$VARNIX_SOURCE"/scripts/demo-data/VarnixSample.* "$work/data/"
echo a >"$work/src/a.txt"
. "$(dirname "$0")/lib/common.sh"

# SRV ends its jobs at once; SLOW takes a minute a disc, so its jobs stay running.
"$testserver" --name SLOW --disc-seconds 60 --poll-ms 20 --quiet &
pids+=($!)
mkdir -p "$work/net/SRV/VarnixJobsNW"
expect_exit 0 "$varnix" settings --server SRV

new() {  # name, server
    expect_exit 0 "$varnix" new --name "$1" --server "$2" --type data "$work/src/a.txt" -o "$work/$1.qjb"
}

# Failed: sent while SRV is not running, and its data folder gone when it takes the request.
new Broken SRV
expect_exit 0 "$varnix" submit "$work/Broken.qjb" --yes
rm -rf "$work/net/SRV/VarnixJobsNW/PC7_Broken"
"$testserver" --name SRV --disc-seconds 0.05 --poll-ms 20 --quiet &
pids+=($!)
for server in SRV SLOW; do
    for _ in $(seq 100); do "$varnix" online --server $server >/dev/null 2>&1 && break; sleep 0.05; done
done
# Completed, and submitted with --wait.
new Done SRV
expect_exit 0 "$varnix" submit "$work/Done.qjb" --wait --timeout 60
grep -qx 'PC7_Done: Completed' "$work/out" || fail "submit --wait: $(cat "$work/out")"
# Aborted: queued behind a running job on SLOW, then aborted.
new Long SLOW
new Stopped SLOW
expect_exit 0 "$varnix" submit "$work/Long.qjb"
expect_exit 0 "$varnix" submit "$work/Stopped.qjb"
expect_exit 0 "$varnix" abort PC7_Stopped --server SLOW

# arguments | exit status | standard output (lines joined by ';')
while IFS='|' read -r args want lines; do
    read -r -a words <<<"$args"
    expect_exit "$want" "$varnix" wait "${words[@]}"
    got=$(paste -sd ';' "$work/out")
    [ "$got" = "$lines" ] || fail "wait $args printed '$got', not '$lines'"
done <<'CASES'
PC7_Done|0|PC7_Done: Completed
pc7_done --server \\SRV|0|pc7_done: Completed
PC7_Broken --timeout 60|1|PC7_Broken: Failed: missing file Data=\\SRV\VarnixJobsNW\PC7_Broken\Data
PC7_Stopped --server SLOW|1|PC7_Stopped: Aborted
PC7_Nothing --timeout 60|1|PC7_Nothing: No longer listed
PC7_Done PC7_Nothing PC7_Broken|1|PC7_Done: Completed;PC7_Broken: Failed: missing file Data=\\SRV\VarnixJobsNW\PC7_Broken\Data;PC7_Nothing: No longer listed
PC7_Long --server SLOW --timeout 1|124|
|2|
PC7_Done --timeout soon|2|
PC7_Done --frobnicate|2|
CASES
"$varnix" wait PC7_Long --server SLOW --timeout 1 >/dev/null 2>"$work/err" || true
grep -qF 'timed out after 1 s; not ended yet: PC7_Long' "$work/err" || fail "time-out message: $(cat "$work/err")"
expect_exit 2 "$varnix" submit "$work/Done.qjb" --timeout 5

# A status file that cannot be read is said once; the waiting goes on.
expect_exit 124 "$varnix" wait PC7_X --server NOSUCH --timeout 2
[ "$(grep -c 'cannot read the status file' "$work/err")" = 1 ] || fail "unreadable: $(cat "$work/err")"

# The agent without a session bus says so.
expect_exit 1 env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY XDG_RUNTIME_DIR="$work/none" "$varnix" notify
grep -qF 'varnix: cannot reach the session bus' "$work/err" || fail "no bus: $(cat "$work/err")"

# Each submission with notification on was recorded for the agent.
for key in PC7_Done PC7_Broken PC7_Long PC7_Stopped; do
    grep -qP "^\d+\t\\\\\\\\(SRV|SLOW)\t$key\t" "$XDG_STATE_HOME/varnix/pending-jobs" ||
        fail "$key not recorded: $(cat "$XDG_STATE_HOME/varnix/pending-jobs")"
done
echo "PASS"
