#!/usr/bin/env bash
# Two submissions of one job name started together, round after round, on a
# mounted share and over SMB: a request only ever names the data its own
# submission copied, and only a submission that placed its request says so.
# Then four submitters of unnamed jobs at once each find a name of their own.
set -euo pipefail

varnix="$VARNIX_BIN/cli/varnix"
. "$VARNIX_SOURCE/tests/e2e/lib/samba.sh"
samba_scratch
. "$(dirname "$0")/lib/common.sh"

export VARNIX_REGISTRY="$work/registry.ini" VARNIX_COMPUTERNAME=PC7
export XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp"
mkdir -p "$work/data" "$work/tmp" "$work/a" "$work/b"
printf '[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix]\r\nDataPath=%s/data/\r\n' "$work" >"$VARNIX_REGISTRY"
head -c 400000 /dev/urandom >"$work/a/payload.bin"
head -c 300000 /dev/urandom >"$work/b/payload.bin"

# rounds SHARE_FOLDER SERVER COUNT [left]: with "left", each round starts with
# the claim a killed submission of another computer left two days ago, which
# both judge left behind: one takes it over.
rounds() {
    local share=$1 server=$2 count=$3 left=${4:-} won=0
    rm -f "$work/a.qjb" "$work/b.qjb"
    "$varnix" new --server "$server" --name Race --copies 1 --type data "$work/a/payload.bin" -o "$work/a.qjb" 2>/dev/null
    "$varnix" new --server "$server" --name Race --copies 2 --type data "$work/b/payload.bin" -o "$work/b.qjb" 2>/dev/null
    for round in $(seq "$count"); do
        rm -rf "$share/PC7_Race" "$share/PC7_Race.jrq"
        if [ -n "$left" ]; then
            printf 'Computer=PC9\r\nProcess=1 2 3\r\n' >"$share/.PC7_Race.claim"
            touch -d '2 days ago' "$share/.PC7_Race.claim"
        fi
        set +e
        "$varnix" submit --yes --overwrite "$work/a.qjb" >"$work/a.out" 2>"$work/a.err" &
        local a=$!
        "$varnix" submit --yes --overwrite "$work/b.qjb" >"$work/b.out" 2>"$work/b.err" &
        local b=$!
        wait "$a"; local ca=$?
        wait "$b"; local cb=$?
        set -e
        local ok=""
        for side in a b; do
            local code=$ca copies=1
            [ "$side" = b ] && code=$cb copies=2
            if [ "$code" = 0 ]; then
                grep -qF "Submitted PC7_Race" "$work/$side.out" || fail "round $round: $side exited 0 without saying so"
                grep -qF "Copies=$copies"$'\r' "$share/PC7_Race.jrq" ||
                    fail "round $round: $side said Submitted but the request is another's"
                cmp -s "$work/$side/payload.bin" "$share/PC7_Race/Data/payload.bin" ||
                    fail "round $round: the request of $side names another's data"
                ok="$ok$side"
            else
                grep -qE "already waiting|another submission of this job|Another submission of this job" "$work/$side.err" ||
                    fail "round $round: $side failed with: $(cat "$work/$side.err")"
            fi
        done
        [ ${#ok} = 1 ] || fail "round $round: submitted by '$ok'"
        won=$((won + 1))
        ls -A "$share" | grep -q '^\.' && fail "round $round: left $(ls -A "$share" | grep '^\.')"
    done
    echo "$server: $won rounds${left:+ over a claim left behind}"
}

# A killed submission of an unnamed job left its claim and half its folder:
# the next unnamed submission names them once and takes their place.
leftovers() {
    local share=$1 server=$2
    rm -rf "$share"/PC7_Job* "$share"/.PC7_Job*
    mkdir -p "$share/PC7_Job0/Data"
    printf 'Computer=PC9\r\nProcess=1 2 3\r\n' >"$share/.PC7_Job0.claim"
    touch -d '2 days ago' "$share/.PC7_Job0.claim" "$share/PC7_Job0"
    expect_exit 0 "$varnix" submit --yes "$work/unnamed.qjb"
    grep -qF "Submitted PC7_Job0 to" "$work/out" || fail "leftovers: $(cat "$work/out" "$work/err")"
    [ "$(grep -c 'ended without finishing and left .*PC7_Job0.claim and the job folder .*PC7_Job0 behind' "$work/err")" = 1 ] ||
        fail "leftovers not named once: $(cat "$work/err")"
    cmp -s "$work/a/payload.bin" "$share/PC7_Job0/Data/payload.bin" || fail "leftovers: data not replaced"
    ls -A "$share" | grep -q '^\.' && fail "leftovers: left $(ls -A "$share" | grep '^\.')"
    true
}

# Unnamed jobs from four submitters at once: each gets a JobN of its own.
unnamed() {
    local share=$1 server=$2 each=$3
    rm -f "$work/unnamed.qjb"
    "$varnix" new --server "$server" --type data "$work/a/payload.bin" -o "$work/unnamed.qjb" 2>/dev/null
    local pids=()
    for s in 1 2 3 4; do
        (for _ in $(seq "$each"); do "$varnix" submit --yes "$work/unnamed.qjb" || echo FAILED; done) \
            >"$work/unnamed$s.out" 2>"$work/unnamed$s.err" &
        pids+=($!)
    done
    for p in "${pids[@]}"; do wait "$p"; done
    cat "$work"/unnamed?.out | grep -q FAILED && fail "an unnamed submission failed: $(cat "$work"/unnamed?.err)"
    local names
    names=$(cat "$work"/unnamed?.out | sed -n 's/^Submitted \(PC7_Job[0-9]*\) to.*/\1/p' | sort)
    [ "$(echo "$names" | wc -l)" = $((4 * each)) ] || fail "not every unnamed submission was told"
    [ -z "$(echo "$names" | uniq -d)" ] || fail "one name given twice: $(echo "$names" | uniq -d)"
    [ "$(ls "$share" | grep -c '^PC7_Job[0-9]*\.jrq$')" = $((4 * each)) ] || fail "requests missing: $(ls "$share")"
}

# A mounted share.
export VARNIX_NETWORK_ROOT="$work/net"
local_share="$work/net/SRV/VarnixJobsNW"
mkdir -p "$local_share/Status"
printf '[System]\r\nSystemStatus=Idle\r\n' >"$local_share/Status/QZSTATUS.TXT"
rounds "$local_share" SRV 40
rounds "$local_share" SRV 40 left
unnamed "$local_share" SRV 25
leftovers "$local_share" SRV

# The same share over SMB.
smb_share="$work/smbnet/127.0.0.1/VarnixJobsNW"
samba_start "$work" "$smb_share" "$work/private" || fail "no Samba server"
mkdir -p "$smb_share/Status"
printf '[System]\r\nSystemStatus=Idle\r\n' >"$smb_share/Status/QZSTATUS.TXT"
export VARNIX_NETWORK_ROOT=smb:// VARNIX_SMB_PORT=$SAMBA_PORT VARNIX_SMB_TIMEOUT=10
rounds "$smb_share" 127.0.0.1 15
rounds "$smb_share" 127.0.0.1 15 left
unnamed "$smb_share" 127.0.0.1 5
leftovers "$smb_share" 127.0.0.1
echo ok
