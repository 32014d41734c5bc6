#!/usr/bin/env bash
# Machines that accept a connection at the SMB port and never answer (ten
# listeners on other loopback addresses), named before a live server: the
# search still finds the live one, as each silent machine costs only its own
# wait, not a wait for the Samba library held by the probe of another.
set -euo pipefail

varnix="$VARNIX_BIN/cli/varnix"
work=$(mktemp -d)
. "$VARNIX_SOURCE/tests/e2e/lib/samba.sh"
. "$VARNIX_SOURCE/tests/e2e/lib/common.sh"
listener_pid=
cleanup() {
    [ -n "$listener_pid" ] && kill "$listener_pid" 2>/dev/null && wait "$listener_pid" 2>/dev/null || true
    samba_stop
    rm -rf "$work"
}
trap cleanup EXIT

share="$work/net/127.0.0.1/VarnixJobsNW"
samba_start "$work" "$share" "$work/private" || fail "no Samba server"
mkdir -p "$share/Status"
printf '[System]\r\nSystemStatus=Online\r\n' >"$share/Status/QZSTATUS.TXT"

silent=()
for i in $(seq 2 11); do silent+=("127.0.0.$i"); done
python3 - "$SAMBA_PORT" "${silent[@]}" >"$work/listener" 2>&1 <<'PY' &
import select, socket, sys
port, hosts = int(sys.argv[1]), sys.argv[2:]
listening = []
for host in hosts:
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((host, port))
    s.listen(64)
    listening.append(s)
print("ready", flush=True)
held = []  # accepted and never answered
while True:
    ready, _, _ = select.select(listening, [], [])
    for s in ready:
        held.append(s.accept()[0])
PY
listener_pid=$!
for _ in $(seq 100); do grep -q ready "$work/listener" && break; sleep 0.05; done
grep -q ready "$work/listener" || fail "no silent listeners: $(cat "$work/listener")"

export VARNIX_NETWORK_ROOT=smb:// VARNIX_SMB_PORT=$SAMBA_PORT VARNIX_SMB_TIMEOUT=30
export VARNIX_SMB_BROWSE_MS=0 XDG_CONFIG_HOME="$work/config"
export VARNIX_SMB_SERVERS="${silent[*]} 127.0.0.1"

# A bound that only a search waiting for the silent machines in turn, or for
# the library they hold, misses (the wait for each is far beyond it).
start=$SECONDS
expect_exit 0 timeout 120 "$varnix" servers
took=$((SECONDS - start))
grep -qF '\\127.0.0.1' "$work/out" || fail "the live server was not found: $(cat "$work/out" "$work/err")"
grep -qF 'Online' "$work/out" || fail "the live server's status: $(cat "$work/out")"
for host in "${silent[@]}"; do
    grep -qF "\\\\$host" "$work/out" && fail "a silent machine was listed: $(cat "$work/out")"
done
[ "$took" -lt 10 ] || fail "the search took $took s behind ten silent machines"
echo "found behind ten silent machines in $took s: $(tr '\n' ' ' <"$work/out")"

# Named after the live one, they change nothing it found.
VARNIX_SMB_SERVERS="127.0.0.1 ${silent[*]}" expect_exit 0 timeout 120 "$varnix" servers
grep -qF '\\127.0.0.1' "$work/out" || fail "the live server first: $(cat "$work/out" "$work/err")"
echo "smb silent: ok"
