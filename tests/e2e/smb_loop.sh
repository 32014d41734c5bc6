#!/usr/bin/env bash
# The loop over SMB, with no mount: a Samba server of the test's own shares the
# folder the test server serves, and the client reaches it through smb://.
set -euo pipefail

work=$(mktemp -d)
. "$VARNIX_SOURCE/tests/e2e/lib/samba.sh"
cleanup() {
    samba_stop
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

samba_start "$work" "$work/net/127.0.0.1/VarnixJobsNW" "$work/private" || fail "no Samba server"

# The server answers on both shares, as guest on the one and only with the password on the other.
echo probe >"$work/probe.txt"
smbclient -N -p "$SAMBA_PORT" //127.0.0.1/VarnixJobsNW -c "put $work/probe.txt probe.txt" >/dev/null 2>&1 ||
    fail "guest cannot write to VarnixJobsNW"
[ "$(cat "$work/net/127.0.0.1/VarnixJobsNW/probe.txt")" = probe ] || fail "the guest share is not the served folder"
smbclient -N -p "$SAMBA_PORT" //127.0.0.1/VarnixPrivate -c ls >/dev/null 2>&1 && fail "guest reached the password share"
echo "smb loop: ok"
