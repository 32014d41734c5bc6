#!/usr/bin/env bash
# The test server as a program: a job run to the end with --once, and clean
# stops on SIGTERM and SIGINT that leave the status file Offline.
set -euo pipefail

bin="$VARNIX_BIN/testserver/varnix-testserver"
work=$(mktemp -d)
server_pid=
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

share="$work/SRV/VarnixJobsNW"
status_file="$share/Status/QZSTATUS.TXT"

fail() {
    echo "FAIL: $*"
    [ -f "$status_file" ] && tr -d '\r' <"$status_file"
    exit 1
}

# Exact lines of the status file, CR LF ends removed.
has_line() { tr -d '\r' <"$status_file" 2>/dev/null | grep -qxF "$1"; }
expect_line() { has_line "$1" || fail "status file lacks '$1'"; }

wait_for_line() {
    for _ in $(seq 200); do
        has_line "$1" && return 0
        sleep 0.05
    done
    fail "status file never showed '$1'"
}

# Placed the way a client does it: written aside, then renamed into the share root.
place() {
    printf '%b' "$2" >"$share/.placing"
    mv "$share/.placing" "$share/$1"
}

# 1. A data job from request to completed, the network root taken from the environment.
mkdir -p "$share/PC7_Job0/Data"
echo hello >"$share/PC7_Job0/Data/a.txt"
place PC7_Job0.jrq 'DeleteFiles=YES\r\nClientID=PC7\r\nJobID=Job0\r\nCopies=2\r\nData=\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Data\r\n'
place PC7_Missing.jrq 'ClientID=PC7\r\nJobID=Missing\r\nImageFile=\\\\SRV\\VarnixJobsNW\\PC7_Missing\\Data\\disc.iso\r\n'
VARNIX_NETWORK_ROOT="$work" "$bin" --name SRV --disc-seconds 0.05 --poll-ms 10 --once --quiet \
    --description "E2E server" --drive-space 777 || fail "--once run exited with $?"

expect_line "SystemStatus=Offline"
expect_line "SystemDesc=E2E server"
expect_line "DriveSpace=777"
expect_line "GoodDiscsLife=2"
expect_line "CurrentStatus=Completed"
expect_line "GoodDiscs=2"
expect_line 'CurrentStatus=Failed: missing file ImageFile=\\SRV\VarnixJobsNW\PC7_Missing\Data\disc.iso'
[ ! -e "$share/PC7_Job0.jrq" ] || fail "request left in the share"
[ ! -e "$share/PC7_Job0" ] || fail "DeleteFiles=YES left the job folder"
grep -q "Job PC7_Job0 Completed" "$share/Log/QZLog.txt" || fail "log lacks the completion"

# 2. SIGTERM while a job records: exit 0, Offline, the unfinished job failed.
"$bin" --root "$work" --name SRV --disc-seconds 60 --poll-ms 10 >"$work/out" &
server_pid=$!
wait_for_line "SystemStatus=Idle"
place PC7_Long.jrq 'ClientID=PC7\r\nJobID=Long\r\nCopies=3\r\n'
wait_for_line "SystemStatus=Busy"
kill -TERM "$server_pid"
rc=0
wait "$server_pid" || rc=$?
server_pid=
[ "$rc" -eq 0 ] || fail "SIGTERM exit status $rc"
expect_line "SystemStatus=Offline"
expect_line "CurrentStatus=Failed: server stopped"
expect_line "GoodDiscsLife=2"
grep -q "Job PC7_Long started" "$work/out" || fail "events not printed to stdout"

# 3. SIGINT stops it the same way.
"$bin" --root "$work" --name SRV --poll-ms 10 --quiet &
server_pid=$!
wait_for_line "SystemStatus=Idle"
kill -INT "$server_pid"
rc=0
wait "$server_pid" || rc=$?
server_pid=
[ "$rc" -eq 0 ] || fail "SIGINT exit status $rc"
expect_line "SystemStatus=Offline"

# 4. A command line it cannot use.
rc=0
"$bin" --root "$work" 2>/dev/null || rc=$?
[ "$rc" -eq 2 ] || fail "missing --name gave exit status $rc"

echo "testserver e2e: ok"
