#!/usr/bin/env bash
# A job share that refuses guests, reached over SMB with the user name and
# password of the credentials file: used only when only its owner may read it,
# a wrong password is a clear failure, and the password is never shown.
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
never_shown() {  # the password, in nothing the client printed
    ! grep -qF -- "$1" "$work/out" "$work/err" || fail "the password was shown: $(cat "$work/err")"
}

share="$work/net/127.0.0.1/VarnixJobsNW"
# Here the job share is the one with a password.
samba_start "$work" "$work/public" "$share" Public VarnixJobsNW || fail "no Samba server"
mkdir -p "$share/Log"
printf 'first line\nsecond line\n' >"$share/Log/QZLog.txt"

export VARNIX_NETWORK_ROOT=smb:// VARNIX_SMB_PORT=$SAMBA_PORT VARNIX_SMB_TIMEOUT=10
export VARNIX_REGISTRY="$work/registry.ini" VARNIX_COMPUTERNAME=PC7 XDG_CONFIG_HOME="$work/config"
credentials="$work/config/varnix/smb-credentials"
mkdir -p "$work/config/varnix" "$work/data"
printf '[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix]\r\nDataPath=%s/data/\r\n' "$work" >"$VARNIX_REGISTRY"
cp "$VARNIX_SOURCE"/scripts/demo-data/VarnixSample.* "$work/data/"
echo a >"$work/a.txt"

# A server search lists the server whose share refuses guests.
VARNIX_SMB_SERVERS=127.0.0.1 expect_exit 0 "$varnix" servers
grep -qF '\\127.0.0.1' "$work/out" || fail "servers: $(cat "$work/out" "$work/err")"

# No credentials: the guest is refused, and the message says where they go.
expect_exit 1 "$varnix" log --print --server 127.0.0.1
grep -qF 'refused access to a guest' "$work/err" || fail "guest refused: $(cat "$work/err")"
grep -qF "$credentials" "$work/err" || fail "the credentials file is not named: $(cat "$work/err")"

# Others may read the file: it is not used.
printf 'username=%s\npassword=%s\n' "$SAMBA_USER" "$SAMBA_PASSWORD" >"$credentials"
chmod 0644 "$credentials"
expect_exit 1 "$varnix" log --print --server 127.0.0.1
grep -qF 'others may read it' "$work/err" || fail "a readable credentials file: $(cat "$work/err")"
never_shown "$SAMBA_PASSWORD"

# The right password.
chmod 0600 "$credentials"
expect_exit 0 "$varnix" log --print --server 127.0.0.1
[ "$(cat "$work/out")" = $'first line\nsecond line' ] || fail "log --print: $(cat "$work/out" "$work/err")"
never_shown "$SAMBA_PASSWORD"

# And the whole loop with it: a job submitted and completed.
"$testserver" --name 127.0.0.1 --root "$work/net" --disc-seconds 0.05 --poll-ms 20 --quiet &
server_pid=$!
for _ in $(seq 100); do "$varnix" online --server 127.0.0.1 >/dev/null 2>&1 && break; sleep 0.05; done
expect_exit 0 "$varnix" settings --server '\\127.0.0.1'
expect_exit 0 "$varnix" new --name Locked --type data --keep-files "$work/a.txt" -o "$work/Locked.qjb"
expect_exit 0 "$varnix" submit "$work/Locked.qjb"
for _ in $(seq 200); do
    "$varnix" status --json | grep -qF '{"id": "PC7_Locked", "client": "PC7", "status": "Completed"}' && break
    sleep 0.05
done
"$varnix" status --json | grep -qF '"PC7_Locked"' || fail "the job on the password share: $("$varnix" status)"
[ "$(cat "$share/PC7_Locked/Data/a.txt")" = a ] || fail "the data on the password share"

# A wrong password: a clear failure naming the user, exit 1, nothing placed.
printf 'username=%s\npassword=%s\n' "$SAMBA_USER" "Not-$SAMBA_PASSWORD" >"$credentials"
expect_exit 1 "$varnix" log --print --server 127.0.0.1
grep -qF "refused access to the user $SAMBA_USER" "$work/err" || fail "wrong password: $(cat "$work/err")"
never_shown "Not-$SAMBA_PASSWORD"
kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=
expect_exit 0 "$varnix" new --name Wrong --type data "$work/a.txt" -o "$work/Wrong.qjb"
expect_exit 1 "$varnix" submit --yes "$work/Wrong.qjb"
never_shown "Not-$SAMBA_PASSWORD"
[ ! -e "$share/PC7_Wrong.jrq" ] && [ ! -e "$share/PC7_Wrong" ] || fail "placed with a wrong password"
echo "smb credentials: ok"
