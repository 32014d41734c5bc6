#!/usr/bin/env bash
# A server that lists tens of thousands of jobs is read whole; a status file
# too big to read is an error naming its size, never "Unknown" or offline.
set -euo pipefail

varnix="$VARNIX_BIN/cli/varnix"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/lib/common.sh"
export VARNIX_NETWORK_ROOT="$work/net" VARNIX_REGISTRY="$work/registry.ini"
export VARNIX_COMPUTERNAME=PC7 XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp"
share="$work/net/SRV/VarnixJobsNW"
status_file="$share/Status/QZSTATUS.TXT"
mkdir -p "$share/Status" "$work/tmp" "$work/src"
printf 'data' >"$work/src/a.txt"

# The test server's layout: 100 queued and 39,900 completed jobs of PC7.
awk -v current=100 -v total=40000 'BEGIN {
    ORS = "\r\n"
    print "[System]"; print "SystemDesc=Test server"; print "SystemStatus=Busy"; print "DriveSpace=2048"
    print ""; print "[JobList]"
    for (i = 0; i < current; i++) print "Job" i "=PC7_Job" i
    print ""; print "[CompletedJobs]"
    for (i = current; i < total; i++) print "Job" (i - current) "=PC7_Job" i
    for (i = 0; i < total; i++) {
        done = i >= current
        print ""; print "[PC7_Job" i "]"; print "JobID=Job" i; print "ClientID=PC7"
        print "CurrentStatus=" (done ? "Completed" : "Queued")
        print "TimeCreated=2026-03-01 10:00:00"
        print "TimeStarted=" (done ? "2026-03-01 10:00:05" : "")
        print "TimeCompleted=" (done ? "2026-03-01 10:04:05" : "")
        print "JobsAhead=" (done ? 0 : i); print "DiscsAhead=" (done ? 0 : i)
        print "DiscsRemaining=" (done ? 0 : 1); print "GoodDiscs=" (done ? 1 : 0); print "BadDiscs=0"
    }
}' >"$status_file"
[ "$(stat -c %s "$status_file")" -gt 8388608 ] || fail "the status file is smaller than intended"

expect_exit 0 "$varnix" status --server SRV
grep -qx 'Status: Busy' "$work/out" || fail "status: $(head -5 "$work/out")"
grep -qx 'Drive Space: 2048 MB' "$work/out" || fail "drive space: $(head -5 "$work/out")"
grep -qx 'Jobs (all): 99' "$work/out" || fail "job count: $(head -5 "$work/out")"
expect_exit 0 "$varnix" online --server SRV
grep -qx '\\\\SRV is online' "$work/out" || fail "online: $(cat "$work/out")"

# A default name is never one the server lists, however long its list.
"$varnix" new --server SRV --type data "$work/src/a.txt" -o "$work/j.qjb" 2>/dev/null
expect_exit 0 "$varnix" submit "$work/j.qjb"
grep -qF 'Submitted PC7_Job40000 to' "$work/out" || fail "default name: $(cat "$work/out")"
[ -e "$share/PC7_Job40000.jrq" ] || fail "no request for PC7_Job40000"
rm -rf "$share/PC7_Job40000" "$share/PC7_Job40000.jrq"

# Absurdly big (sparse, nothing written): every command says so and fails.
truncate -s 300M "$status_file"
want="is 314572800 bytes (300.0 MiB), too big to read"
expect_exit 1 "$varnix" status --server SRV
grep -qF "$want" "$work/err" || fail "status: $(cat "$work/err")"
[ "$(grep -c 'too big' "$work/err")" = 1 ] || fail "status said it more than once: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "status printed values: $(cat "$work/out")"
expect_exit 1 "$varnix" status --server SRV --json
grep -qF "$want" "$work/err" || fail "status --json: $(cat "$work/err")"
expect_exit 1 "$varnix" online --server SRV
grep -qF "$want" "$work/err" || fail "online: $(cat "$work/err")"
grep -q offline "$work/out" && fail "online called it offline"
for name in "" "--name Named"; do
    # shellcheck disable=SC2086
    "$varnix" new --server SRV --type data $name "$work/src/a.txt" -o "$work/j.qjb" --force 2>/dev/null
    expect_exit 1 "$varnix" submit --yes "$work/j.qjb"
    grep -qF "$want" "$work/err" || fail "submit $name: $(cat "$work/err")"
    [ "$(grep -c 'too big' "$work/err")" = 1 ] || fail "submit $name said it twice: $(cat "$work/err")"
    [ -z "$(ls "$share" | grep -v '^Status$')" ] || fail "submit $name left $(ls "$share")"
done
expect_exit 1 "$varnix" abort PC7_Job1 --server SRV --yes
grep -qF "$want" "$work/err" || fail "abort: $(cat "$work/err")"
[ ! -e "$share/PC7_Job1.qzm" ] || fail "abort wrote its message"
echo "OK"
