#!/usr/bin/env bash
# Where servers come from over SMB, and a server the client cannot speak to:
# with no machine named and no look through Avahi the search says where it
# looks and how to name machines; the quiet listing for completion gives the
# named machines at once; a Samba server that speaks only SMB1 is named with
# how its administrator allows SMB2, by the search and by a status read.
set -euo pipefail

varnix="$VARNIX_BIN/cli/varnix"
. "$VARNIX_SOURCE/tests/e2e/lib/samba.sh"
samba_scratch
. "$VARNIX_SOURCE/tests/e2e/lib/common.sh"

export VARNIX_NETWORK_ROOT=smb:// VARNIX_SMB_TIMEOUT=10 XDG_CONFIG_HOME="$work/config"
sentence='An error occured trying to enumerate the servers, please try again.'

# No source of machines: the system's sentence, then where it looked.
for args in "servers" "servers --all"; do
    # shellcheck disable=SC2086
    VARNIX_SMB_SERVERS= VARNIX_SMB_BROWSE_MS=0 expect_exit 1 "$varnix" $args
    grep -qF "$sentence" "$work/err" || fail "$args: the sentence: $(cat "$work/err")"
    grep -A1 -F "$sentence" "$work/err" | tail -n 1 | grep -q 'VARNIX_SMB_SERVERS.*SmbServers.*\[NETWORK\]' ||
        fail "$args: where it looked, on the next line: $(cat "$work/err")"
done
# The same from the settings file's [NETWORK] section alone.
mkdir -p "$XDG_CONFIG_HOME/varnix"
printf '[NETWORK]\r\nNetworkRoot=smb://\r\n' >"$XDG_CONFIG_HOME/varnix/VarnixClient.ini"
VARNIX_SMB_BROWSE_MS=0 VARNIX_SMB_SERVERS= expect_exit 1 env -u VARNIX_NETWORK_ROOT "$varnix" servers
grep -q 'VARNIX_SMB_SERVERS' "$work/err" || fail "settings' smb://: $(cat "$work/err")"

# The quiet listing for completion: the named machines, no probe, no wait.
VARNIX_SMB_SERVERS="SRV1 192.0.2.7,SRV2" expect_exit 0 timeout 5 "$varnix" servers --names
[ "$(tr '\n' ' ' <"$work/out")" = "SRV1 192.0.2.7 SRV2 " ] || fail "servers --names: $(cat "$work/out" "$work/err")"

# A server that speaks only SMB1.
share="$work/share"
SAMBA_MAX_PROTOCOL=NT1 samba_start "$work" "$share" "$work/private" || fail "no Samba server"
mkdir -p "$share/Status"
printf '[System]\r\nSystemStatus=Online\r\n' >"$share/Status/QZSTATUS.TXT"
export VARNIX_SMB_PORT=$SAMBA_PORT VARNIX_SMB_BROWSE_MS=0 VARNIX_SMB_SERVERS=127.0.0.1
expect_exit 1 timeout 60 "$varnix" status --server 127.0.0.1
grep -q '\\\\127.0.0.1 speaks only the old protocol SMB1' "$work/err" ||
    fail "status: SMB1 not named: $(cat "$work/err")"
grep -qF '"server max protocol"' "$work/err" || fail "status: how to allow SMB2: $(cat "$work/err")"
expect_exit 0 timeout 60 "$varnix" servers
grep -q 'speaks only the old protocol SMB1' "$work/err" || fail "servers: SMB1 not named: $(cat "$work/err")"
echo "smb sources: ok"
