#!/usr/bin/env bash
# Server search, machine list, abort and log through the command-line client,
# on a hand-made network root (no server running).
set -euo pipefail

varnix="$VARNIX_BIN/cli/varnix"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VARNIX_NETWORK_ROOT="$work/net" VARNIX_REGISTRY="$work/registry.ini"
export VARNIX_COMPUTERNAME=PC5 XDG_CONFIG_HOME="$work/config"

. "$(dirname "$0")/lib/common.sh"

# No network root yet: nothing found, not an error.
expect_exit 0 "$varnix" servers --json
[ "$(cat "$work/out")" = "[]" ] || fail "servers on an empty network: $(cat "$work/out")"

share="$work/net/SRV1/VarnixJobsNW"
mkdir -p "$share/Status" "$share/Log" "$work/net/PC2" "$work/net/SRV3/VarnixJobsNW"
printf '[System]\r\nSystemStatus=Idle\r\nDriveSpace=2048\r\n[JobList]\r\nJob0=PC5_Job1\r\n' >"$share/Status/QZSTATUS.TXT"
printf 'first line\nsecond line\n' >"$share/Log/QZLog.txt"

expect_exit 0 "$varnix" servers
[ "$(cat "$work/out")" = $'\\\\SRV1\tIdle\t2048\n\\\\SRV3\tUnknown\t0' ] || fail "servers: $(cat "$work/out")"
expect_exit 0 "$varnix" servers --all
[ "$(cat "$work/out")" = $'PC2\nSRV1 (server)\nSRV3' ] || fail "servers --all: $(cat "$work/out")"
expect_exit 0 "$varnix" servers --all --json
grep -qF '{"machine": "SRV1", "server": "\\\\SRV1", "has_status_file": true}' "$work/out" ||
    fail "servers --all --json: $(cat "$work/out")"

# An abort, then the same again while the first is waiting.
expect_exit 0 "$varnix" abort PC5_Job1 --server '\\SRV1'
[ "$(cat "$share/PC5_Job1.qzm")" = $'Message=Abort\r\nClientID=PC5\r' ] || fail "abort file"
expect_exit 1 "$varnix" abort PC5_Job1 --server SRV1
[ "$(cat "$work/err")" = "varnix: This job is already in the process of being aborted." ] || fail "already"

# Offline server: refused without --yes, placed with it.
expect_exit 1 "$varnix" abort PC5_Job2 --server SRV3
grep -qF "varnix: the server \\\\SRV3 is offline (--yes sends" "$work/err" || fail "offline: $(cat "$work/err")"
[ ! -e "$work/net/SRV3/VarnixJobsNW/PC5_Job2.qzm" ] || fail "abort placed after No"
expect_exit 0 "$varnix" abort PC5_Job2 --server SRV3 --yes
[ -e "$work/net/SRV3/VarnixJobsNW/PC5_Job2.qzm" ] || fail "abort not placed after Yes"

# Identifiers that would leave the share, and usage errors.
expect_exit 1 "$varnix" abort ../PC5_Job3 --server SRV1 --yes
[ ! -e "$work/net/SRV1/PC5_Job3.qzm" ] || fail "abort file outside the share"
expect_exit 2 "$varnix" abort --server SRV1
expect_exit 2 "$varnix" abort A B --server SRV1

# The log.
expect_exit 0 "$varnix" log --server SRV1 --print
[ "$(cat "$work/out")" = $'first line\nsecond line' ] || fail "log --print"
expect_exit 1 "$varnix" log --server SRV3 --print
VARNIX_VIEWER="$work/no-viewer" expect_exit 1 "$varnix" log --server SRV1
grep -qF "The server log $share/Log/QZLog.txt could not be shown: the program $work/no-viewer could not be started (No such file or directory); varnix log --print" "$work/err" ||
    fail "viewer failure: $(cat "$work/err")"
# A viewer that starts and fails at once: reported once, with its status.
printf '#!/bin/sh\nexit 1\n' >"$work/failing-viewer"
chmod +x "$work/failing-viewer"
VARNIX_VIEWER="$work/failing-viewer" expect_exit 1 "$varnix" log --server SRV1
[ "$(cat "$work/err")" = "varnix: The server log $share/Log/QZLog.txt could not be shown: the program $work/failing-viewer ended with status 1; varnix log --print writes the log to standard output" ] ||
    fail "failing viewer: $(cat "$work/err")"
VARNIX_VIEWER=true expect_exit 0 "$varnix" log --server SRV1
echo "cli discovery: ok"
