#!/usr/bin/env bash
# The loop over SMB, with no mount: a Samba server of the test's own shares the
# folder the test server serves, and the client reaches \\127.0.0.1 through
# smb://. Each job type submitted and completed, the status, an abort, the log.
set -euo pipefail

varnix="$VARNIX_BIN/cli/varnix"
testserver="$VARNIX_BIN/testserver/varnix-testserver"
work=$(mktemp -d)
. "$VARNIX_SOURCE/tests/e2e/lib/samba.sh"
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    samba_stop
    rm -rf "$work"
}
trap cleanup EXIT

. "$(dirname "$0")/lib/common.sh"

share="$work/net/127.0.0.1/VarnixJobsNW"
samba_start "$work" "$share" "$work/private" || fail "no Samba server"

# Samba answers as it should before the client is judged by it: a guest on
# the job share, only a user on the other.
echo probe >"$work/probe.txt"
smbclient -N -p "$SAMBA_PORT" //127.0.0.1/VarnixJobsNW -c "put $work/probe.txt probe.txt" >/dev/null 2>&1 ||
    fail "guest cannot write to VarnixJobsNW"
[ "$(cat "$share/probe.txt")" = probe ] || fail "the guest share is not the served folder"
rm -f "$share/probe.txt"
smbclient -N -p "$SAMBA_PORT" //127.0.0.1/VarnixPrivate -c ls >/dev/null 2>&1 && fail "guest reached the password share"

export VARNIX_NETWORK_ROOT=smb:// VARNIX_SMB_PORT=$SAMBA_PORT VARNIX_SMB_TIMEOUT=10
export VARNIX_REGISTRY="$work/registry.ini" VARNIX_COMPUTERNAME=PC7 XDG_CONFIG_HOME="$work/config"
export VARNIX_SMB_SERVERS="127.0.0.1 nosuch.invalid"
mkdir -p "$work/data" "$work/src/dir"
printf '[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix]\r\nDataPath=%s/data/\r\n' "$work" >"$VARNIX_REGISTRY"
cp "$VARNIX_SOURCE"/scripts/demo-data/VarnixSample.* "$work/data/"
echo a >"$work/src/a.txt"
echo b >"$work/src/dir/b.txt"
head -c 3000000 /dev/urandom >"$work/src/dir/big.bin"
echo tune >"$work/src/track1.wav"
echo tune >"$work/src/track2.MP3"
echo image >"$work/src/disc.gi"
echo part >"$work/src/disc (1).gi"
echo label >"$work/src/label.prn"

"$testserver" --name 127.0.0.1 --root "$work/net" --disc-seconds 0.05 --poll-ms 20 --quiet &
server_pid=$!
for _ in $(seq 100); do "$varnix" online --server 127.0.0.1 >/dev/null 2>&1 && break; sleep 0.05; done
expect_exit 0 "$varnix" online --server 127.0.0.1
expect_exit 0 "$varnix" settings --server '\\127.0.0.1'

# The server list probes the machines named by hand over SMB.
expect_exit 0 "$varnix" servers --json
grep -qF '"server": "\\\\127.0.0.1"' "$work/out" || fail "servers did not find 127.0.0.1: $(cat "$work/out")"
grep -qF 'nosuch' "$work/out" && fail "servers listed a machine without the share: $(cat "$work/out")"

wait_for() {  # job key, status text
    for _ in $(seq 200); do
        "$varnix" status --json | grep -qF "{\"id\": \"$1\", \"client\": \"PC7\", \"status\": \"$2\"}" && return 0
        sleep 0.05
    done
    "$varnix" status; fail "$1 never reached '$2'"
}

submit() {  # name, then the arguments of `varnix new`
    local name=$1; shift
    expect_exit 0 "$varnix" new --name "$name" "$@" -o "$work/$name.qjb"
    expect_exit 0 "$varnix" submit "$work/$name.qjb"
    wait_for "PC7_$name" Completed
}

submit DataJob --type data --keep-files --label-text "Hello over SMB" "$work/src/a.txt" "$work/src/dir"
cmp "$work/src/dir/big.bin" "$share/PC7_DataJob/Data/dir/big.bin" || fail "the data copy differs"
[ "$(cat "$share/PC7_DataJob/Data/a.txt")" = a ] || fail "data file a.txt"
[ "$(cat "$share/PC7_DataJob/Print/VarnixSample.txt")" = "Hello over SMB" ] || fail "label text"
submit AudioJob --type audio --copies 2 "$work/src/track1.wav" "$work/src/track2.MP3"
submit ImageJob --type image --keep-files --image "$work/src/disc.gi"
[ -f "$share/PC7_ImageJob/Data/disc (1).gi" ] || fail "the image's second part was not copied"
submit PrintJob --type print --keep-files --print-file "$work/src/label.prn"
[ "$(cat "$share/PC7_PrintJob/Print/label.prn")" = label ] || fail "print file"
# Accented names cross SMB as UTF-8 and reach the server's folder as such.
echo tune >"$work/src/Grüße €.wav"
submit Café --type audio --keep-files "$work/src/Grüße €.wav"
[ -f "$share/PC7_Café/Data/Grüße €.wav" ] || fail "accented names in the share: $(ls -R "$share")"
# A name in another encoding inside a data folder is named, with why, before
# anything is copied (the library alone would say "Cannot allocate memory").
mkdir -p "$work/src/latin"
echo x >"$work/src/latin/caf"$'\xe9'".txt"
expect_exit 0 "$varnix" new --name Latin --type data "$work/src/latin" -o "$work/Latin.qjb"
expect_exit 1 "$varnix" submit "$work/Latin.qjb"
grep -qF "$work/src/latin/caf" "$work/err" && grep -qF "its name is not UTF-8 text (byte 0xE9 at 4)" "$work/err" ||
    fail "a name that is not UTF-8: $(cat "$work/err")"
[ -e "$share/PC7_Latin.jrq" ] && fail "a request was placed for a job that could not be copied"
ls -a "$share" | grep -q '\.tmp' && fail "a temporary file was left in the share: $(ls -a "$share")"

expect_exit 0 "$varnix" status
grep -q "PC7_PrintJob" "$work/out" || fail "status: $(cat "$work/out")"

# The same name again is refused while the server lists it.
expect_exit 1 "$varnix" submit "$work/DataJob.qjb"
grep -qF "Another job of the same ID (PC7_DataJob) already exists" "$work/err" || fail "duplicate not refused"

# An abort: a long job, aborted while it records.
expect_exit 0 "$varnix" new --name Long --type data --copies 10000 "$work/src/a.txt" -o "$work/Long.qjb"
expect_exit 0 "$varnix" submit "$work/Long.qjb"
for _ in $(seq 100); do "$varnix" status | grep -q "PC7_Long.*Recording" && break; sleep 0.05; done
expect_exit 0 "$varnix" abort PC7_Long
wait_for PC7_Long Aborted

# The log, read through the share and shown by a viewer as a copy.
expect_exit 0 "$varnix" log --print
grep -q "PC7_Long" "$work/out" || fail "log --print: $(head -c 500 "$work/out")"
printf '#!/bin/sh\ncp "$1" "%s/viewed"\n' "$work" >"$work/viewer"
chmod +x "$work/viewer"
mkdir -p "$work/tmp"
TMPDIR="$work/tmp" VARNIX_VIEWER="$work/viewer" expect_exit 0 "$varnix" log
for _ in $(seq 100); do [ -s "$work/viewed" ] && break; sleep 0.05; done
grep -q "PC7_Long" "$work/viewed" || fail "the viewer was not shown the log"
# The viewer is given no descriptor of the program's, its connection to the
# share included (it would stay open as long as the viewer runs).
VARNIX_TEST_FDS="$work/viewer-fds" TMPDIR="$work/tmp" VARNIX_VIEWER="$VARNIX_SOURCE/tests/e2e/lib/list-fds" \
    expect_exit 0 "$varnix" log
[ -f "$work/viewer-fds" ] || fail "the descriptor lister did not run"
[ -s "$work/viewer-fds" ] && fail "the viewer was given descriptors: $(cat "$work/viewer-fds")"
# The copy stays for a viewer that may read it later; one that failed needs it no more.
compgen -G "$work/tmp/varnix-view-*" >/dev/null || fail "the copy of a viewer that started went at once"
rm -f "$work/tmp"/varnix-view-*
printf '#!/bin/sh\nexit 3\n' >"$work/failing-viewer"
chmod +x "$work/failing-viewer"
TMPDIR="$work/tmp" VARNIX_VIEWER="$work/failing-viewer" expect_exit 1 "$varnix" log
[[ $(cat "$work/err") == "varnix: The server log smb://127.0.0.1/VarnixJobsNW/Log/QZLog.txt could not be shown: the program $work/failing-viewer ended with status 3; varnix log --print writes the log to standard output" ]] ||
    fail "failing viewer: $(cat "$work/err")"
[ -z "$(ls "$work/tmp")" ] || fail "the copy of a failed viewer kept: $(ls "$work/tmp")"

# Offline: a request placed while the server is stopped waits, and a second
# one for the same job never replaces it.
kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=
expect_exit 0 "$varnix" new --name Late --type data "$work/src/a.txt" -o "$work/Late.qjb"
expect_exit 0 "$varnix" submit --yes "$work/Late.qjb"
[ -e "$share/PC7_Late.jrq" ] || fail "not submitted after Yes"
cp "$share/PC7_Late.jrq" "$work/Late.first"
expect_exit 1 "$varnix" submit --yes --overwrite "$work/Late.qjb"
grep -qF "A request for this job is already waiting on the server" "$work/err" || fail "waiting request: $(cat "$work/err")"
cmp "$work/Late.first" "$share/PC7_Late.jrq" || fail "the waiting request was replaced"

# A server without the share's SMB at all: a clear failure, exit 1.
VARNIX_SMB_PORT=1 expect_exit 1 "$varnix" status --server 127.0.0.1
grep -qF "cannot read the status file smb://127.0.0.1/VarnixJobsNW/Status/QZSTATUS.TXT" "$work/err" || fail "no server: $(cat "$work/err")"
echo "smb loop: ok"
