#!/usr/bin/env bash
# What a share reached over SMB refuses, told as it is: a read-only share is
# not taken for a wrong password, and names a Windows share cannot carry stop a
# submission before anything is copied, naming the entry.
set -euo pipefail

varnix="$VARNIX_BIN/cli/varnix"
. "$VARNIX_SOURCE/tests/e2e/lib/samba.sh"
samba_scratch

. "$(dirname "$0")/lib/common.sh"

share="$work/net/127.0.0.1/VarnixJobsNW"
export VARNIX_NETWORK_ROOT=smb:// VARNIX_SMB_TIMEOUT=10
export VARNIX_REGISTRY="$work/registry.ini" VARNIX_COMPUTERNAME=PC7 XDG_CONFIG_HOME="$work/config"
credentials="$work/config/varnix/smb-credentials"
mkdir -p "$work/config/varnix" "$work/data" "$work/src/dir" "$share/Status"
printf '[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix]\r\nDataPath=%s/data/\r\n' "$work" >"$VARNIX_REGISTRY"
cp "$VARNIX_SOURCE"/scripts/demo-data/VarnixSample.* "$work/data/"
printf '[System]\r\nSystemStatus=Idle\r\n[JobList]\r\nJob0=PC7_Queued\r\n' >"$share/Status/QZSTATUS.TXT"
echo a >"$work/src/a.txt"
echo b >"$work/src/dir/b.txt"
share_is_empty() {  # but for the status file the test put there
    [ "$(cd "$share" && find . -mindepth 1 ! -path ./Status ! -path ./Status/QZSTATUS.TXT)" = "" ] ||
        fail "$1 left: $(cd "$share" && find . -mindepth 1)"
}
refused_writing() {  # what the message must say, what it must not
    grep -qF -- "$1" "$work/err" || fail "not told that writing is refused: $(cat "$work/err")"
    ! grep -qE 'refused access|wrong password' "$work/err" || fail "told a wrong reason: $(cat "$work/err")"
}
expect_exit 0 "$varnix" new --server 127.0.0.1 --name Job --type data "$work/src/a.txt" -o "$work/Job.qjb"

# A read-only share: read, but each write refused as a refused write. The share
# is named as the client writes it.
SAMBA_READ_ONLY=yes samba_start "$work" "$share" "$work/private" || fail "no Samba server"
export VARNIX_SMB_PORT=$SAMBA_PORT
expect_exit 0 "$varnix" status --server 127.0.0.1
expect_exit 1 "$varnix" abort PC7_Queued --server 127.0.0.1 --yes
refused_writing '\\127.0.0.1\VarnixJobsNW does not allow a guest to write there'
grep -qF "$credentials" "$work/err" || fail "where credentials go is not said: $(cat "$work/err")"
expect_exit 1 "$varnix" submit --yes "$work/Job.qjb"
refused_writing '\\127.0.0.1\VarnixJobsNW does not allow a guest to write there'
share_is_empty "a submission to a read-only share"
samba_stop

# The same share for a user alone: the user's password was right.
SAMBA_READ_ONLY=yes samba_start "$work" "$work/public" "$share" Public VarnixJobsNW || fail "no Samba server"
export VARNIX_SMB_PORT=$SAMBA_PORT
printf 'username=%s\npassword=%s\n' "$SAMBA_USER" "$SAMBA_PASSWORD" >"$credentials"
chmod 0600 "$credentials"
expect_exit 0 "$varnix" status --server 127.0.0.1
expect_exit 1 "$varnix" abort PC7_Queued --server 127.0.0.1 --yes
refused_writing "\\\\127.0.0.1\\VarnixJobsNW does not allow the user $SAMBA_USER of $credentials to write there"
share_is_empty "an abort on a read-only share"
samba_stop
rm -f "$credentials"

# Names a Windows share cannot carry: refused before anything is copied, with
# the entry and why.
samba_start "$work" "$share" "$work/private" || fail "no Samba server"
export VARNIX_SMB_PORT=$SAMBA_PORT
# Each case: the name, then why it is refused.
cases=(
    'a:b.txt' 'its name holds ":", which a Windows share cannot carry'
    'why?' 'its name holds "?", which a Windows share cannot carry'
    'star*' 'its name holds "*", which a Windows share cannot carry'
    '<tag>' 'its name holds "<", which a Windows share cannot carry'
    'pipe|x' 'its name holds "|", which a Windows share cannot carry'
    'say "hi"' 'its name holds """, which a Windows share cannot carry'
    'back\slash' 'its name holds "\", which a Windows share cannot carry'
    'trailing.' 'its name ends with a dot, which a Windows share cannot carry'
    'trailing ' 'its name ends with a blank, which a Windows share cannot carry'
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    name=${cases[i]} why=${cases[i + 1]}
    rm -rf "$work/src/dir" && mkdir -p "$work/src/dir"
    echo b >"$work/src/dir/b.txt"
    echo bad >"$work/src/dir/$name"
    expect_exit 0 "$varnix" new --force --server 127.0.0.1 --name Bad --type data "$work/src" -o "$work/Bad.qjb"
    expect_exit 1 "$varnix" submit --yes "$work/Bad.qjb"
    grep -qF "Failed to copy $work/src/dir/$name to the server: $why." "$work/err" ||
        fail "name $name: $(cat "$work/err")"
    ! grep -qF 'Invalid argument' "$work/err" || fail "name $name: $(cat "$work/err")"
    share_is_empty "a submission with the name $name"
done
# A print file so named is found before anything is made.
echo label >"$work/lab:el.prn"
expect_exit 0 "$varnix" new --server 127.0.0.1 --name Print --type print --print-file "$work/lab:el.prn" -o "$work/Print.qjb"
expect_exit 1 "$varnix" submit --yes "$work/Print.qjb"
grep -qF "Failed to copy $work/lab:el.prn to the server: its name holds \":\"" "$work/err" ||
    fail "print file: $(cat "$work/err")"
share_is_empty "a print job with the name lab:el.prn"
# And a good tree still goes.
rm -rf "$work/src/dir" && mkdir -p "$work/src/dir" && echo b >"$work/src/dir/b.txt"
expect_exit 0 "$varnix" new --server 127.0.0.1 --name Good --type data "$work/src" -o "$work/Good.qjb"
expect_exit 0 "$varnix" submit --yes "$work/Good.qjb"
[ "$(cat "$share/PC7_Good/Data/src/dir/b.txt")" = b ] || fail "a good tree was not copied"
echo "smb refusals: ok"
