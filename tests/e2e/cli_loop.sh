#!/usr/bin/env bash
# The whole loop through the command-line client: each job type built, shown,
# submitted to a running test server and followed to its completion; an abort;
# the exit statuses scripts rely on.
set -euo pipefail

varnix="$VARNIX_BIN/cli/varnix"
testserver="$VARNIX_BIN/testserver/varnix-testserver"
work=$(mktemp -d)
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

export VARNIX_NETWORK_ROOT="$work/net" VARNIX_REGISTRY="$work/registry.ini"
export VARNIX_COMPUTERNAME=PC7 XDG_CONFIG_HOME="$work/config"
mkdir -p "$work/net" "$work/data" "$work/src/dir"
printf '[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix]\r\nDataPath=%s/data/\r\n' "$work" >"$VARNIX_REGISTRY"
cp "$VARNIX_SOURCE"/scripts/demo-data/VarnixSample.* "$work/data/"
echo a >"$work/src/a.txt"
echo b >"$work/src/dir/b.txt"
echo tune >"$work/src/track1.wav"
echo tune >"$work/src/track2.MP3"
echo image >"$work/src/disc.gi"
echo part >"$work/src/disc (1).gi"
echo label >"$work/src/label.prn"

. "$(dirname "$0")/lib/common.sh"

# Usage errors exit 2, before anything else.
expect_exit 2 "$varnix"
expect_exit 2 "$varnix" frobnicate
expect_exit 2 "$varnix" status --filter everything --server SRV
expect_exit 2 "$varnix" new --type data -o "$work/x.qjb"
expect_exit 0 "$varnix" submit --help
expect_exit 1 "$varnix" status   # no current server yet
grep -qF 'No server is chosen. Choose one with --server \\NAME' "$work/err" || fail "no-server text: $(cat "$work/err")"
# A job built before any server was chosen says how to choose one.
expect_exit 0 "$varnix" new --name NoServer --type data "$work/src/a.txt" -o "$work/NoServer.qjb"
expect_exit 1 "$varnix" submit "$work/NoServer.qjb"
grep -qF 'No server is chosen. Choose one with --server \\NAME' "$work/err" || fail "submit without a server: $(cat "$work/err")"

"$testserver" --name SRV --disc-seconds 0.05 --poll-ms 20 --quiet &
server_pid=$!
for _ in $(seq 100); do "$varnix" online --server SRV >/dev/null 2>&1 && break; sleep 0.05; done
expect_exit 0 "$varnix" online --server SRV
expect_exit 0 "$varnix" settings --server '\\SRV'
grep -qx 'Computer=\\\\SRV' "$work/out" || fail "settings did not store the server"

expect_exit 0 "$varnix" servers --json
grep -qF '"server": "\\\\SRV"' "$work/out" || fail "servers did not find SRV: $(cat "$work/out")"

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
    expect_exit 0 "$varnix" request "$work/$name.qjb"
    cp "$work/out" "$work/$name.jrq"
    expect_exit 0 "$varnix" submit "$work/$name.qjb"
    wait_for "PC7_$name" Completed
}

submit DataJob --type data --label-text "Hello" "$work/src/a.txt" "$work/src/dir"
grep -qF $'Data=\\\\SRV\\VarnixJobsNW\\PC7_DataJob\\Data\r' "$work/DataJob.jrq" || fail "data request"
submit AudioJob --type audio --copies 2 "$work/src/track1.wav" "$work/src/track2.MP3"
grep -qF $'AudioFile=\\\\SRV\\VarnixJobsNW\\PC7_AudioJob\\Data\\track2.MP3\r' "$work/AudioJob.jrq" || fail "audio request"
submit ImageJob --type image --image "$work/src/disc.gi"
submit PrintJob --type print --print-file "$work/src/label.prn"
grep -qF $'PrintLabel=\\\\SRV\\VarnixJobsNW\\PC7_PrintJob\\Print\\label.prn\r' "$work/PrintJob.jrq" || fail "print request"

# Accented names: the request holds them in the code page (0xE9 = é), the share
# and the server's log in UTF-8, and the job runs to its end like any other.
mkdir -p "$work/src/accents"
echo gruss >"$work/src/accents/Grüße €.txt"
echo tune >"$work/src/accents/Grüße €.wav"
submit Café --type data --label-text "Été" "$work/src/accents/Grüße €.txt"
grep -qF $'Data=\\\\SRV\\VarnixJobsNW\\PC7_Caf\xe9\\Data\r' "$work/Café.jrq" ||
    fail "accented request: $(cat -v "$work/Café.jrq")"
# An audio request names each file, which the server looks for.
submit Grüße --type audio "$work/src/accents/Grüße €.wav"
grep -qF $'AudioFile=\\\\SRV\\VarnixJobsNW\\PC7_Gr\xfc\xdfe\\Data\\Gr\xfc\xdfe \x80.wav\r' "$work/Grüße.jrq" ||
    fail "accented audio request: $(cat -v "$work/Grüße.jrq")"
grep -qF $'[PC7_Caf\xe9]\r' "$work/net/SRV/VarnixJobsNW/Status/QZSTATUS.TXT" ||
    fail "the status file does not list the accented job in the code page"
grep -qF 'Job PC7_Café Completed' "$work/net/SRV/VarnixJobsNW/Log/QZLog.txt" ||
    fail "log: $(cat "$work/net/SRV/VarnixJobsNW/Log/QZLog.txt")"

# A name the server would refuse is refused by name before anything is written.
for name in 'a]b' ' Lead' 'Trail.'; do
    expect_exit 2 "$varnix" new --name "$name" --type data "$work/src/a.txt" -o "$work/refused.qjb"
    grep -qF "The job name \"$name\" cannot be used as a file name in the share." "$work/err" ||
        fail "$name: $(cat "$work/err")"
    grep -qF '| ] or control characters.' "$work/err" || fail "$name: $(cat "$work/err")"
    [ ! -e "$work/refused.qjb" ] || fail "$name: a job file was written"
done

# The same name again is refused while the server lists it.
expect_exit 1 "$varnix" submit "$work/DataJob.qjb"
grep -qF "Another job of the same ID (PC7_DataJob) already exists" "$work/err" || fail "duplicate not refused"

# An abort: a long job, aborted while it records.
expect_exit 0 "$varnix" new --name Long --type data --copies 10000 "$work/src/a.txt" -o "$work/Long.qjb"
expect_exit 0 "$varnix" submit "$work/Long.qjb"
for _ in $(seq 100); do "$varnix" status | grep -q "PC7_Long.*Recording" && break; sleep 0.05; done
expect_exit 0 "$varnix" abort PC7_Long
wait_for PC7_Long Aborted

# A job file whose share folder leads outside the share is refused before
# anything is made or deleted, even with the overwrite question answered.
mkdir -p "$work/victim/PC7_Evil"
echo keep >"$work/victim/PC7_Evil/keep.txt"
expect_exit 0 "$varnix" new --name Evil --type data "$work/src/a.txt" -o "$work/Evil.qjb"
printf '%s\0' '\..\..\victim\' | dd of="$work/Evil.qjb" bs=1 seek=1234 conv=notrunc status=none
expect_exit 1 "$varnix" submit "$work/Evil.qjb" --overwrite --yes
grep -qF "leads outside the server's share" "$work/err" || fail "submit: $(cat "$work/err")"
expect_exit 1 "$varnix" request "$work/Evil.qjb"
grep -qF "leads outside the server's share" "$work/err" || fail "request: $(cat "$work/err")"
[ -e "$work/victim/PC7_Evil/keep.txt" ] || fail "the crafted job file deleted a folder outside the share"
[ ! -e "$work/victim/PC7_Evil.jrq" ] || fail "the crafted job file placed a request outside the share"

# show --json carries every field.
expect_exit 0 "$varnix" show --json "$work/AudioJob.qjb"
for key in LeadMarker JobType JobID DataSizeLow DataSizeHigh DataSizeText ImageFile FileCount \
    LabelText MergeFile PrintLabel UseLabelText PrintEnabled Importance Copies Server ShareFolder \
    ClientID VolumeName BurnSpeed DVD CloseDisc DeleteFolder RejectNotBlank VerifyDisc SetNow Mode2 \
    SessionAtOnce FileSystem ClientNotify UseMergeFile Reserved TrailMarker Files; do
    grep -qF "\"$key\": " "$work/out" || fail "show --json lacks $key"
done
grep -qF '"Copies": 2,' "$work/out" || fail "show --json copies"

# Offline: the server stops, submit asks and is refused without --yes.
kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=
expect_exit 1 "$varnix" online --server SRV
expect_exit 0 "$varnix" new --name Late --type data "$work/src/a.txt" -o "$work/Late.qjb"
expect_exit 1 "$varnix" submit "$work/Late.qjb"
[ "$(cat "$work/err")" = 'varnix: the server \\SRV is offline (--yes submits the job all the same)' ] ||
    fail "offline: $(cat "$work/err")"
[ ! -e "$work/net/SRV/VarnixJobsNW/PC7_Late.jrq" ] || fail "submitted after No"
expect_exit 0 "$varnix" submit --yes "$work/Late.qjb"
[ -e "$work/net/SRV/VarnixJobsNW/PC7_Late.jrq" ] || fail "not submitted after Yes"
# Its request is still waiting: a second one is not placed, and that is a failure.
expect_exit 1 "$varnix" submit --yes --overwrite "$work/Late.qjb"
grep -qF "A request for this job is already waiting on the server" "$work/err" || fail "waiting request: $(cat "$work/err")"

# Two entries of the same name: --overwrite is no licence to drop one.
mkdir -p "$work/src/other"
echo other >"$work/src/other/a.txt"
expect_exit 0 "$varnix" new --name Twins --type data "$work/src/a.txt" "$work/src/other/a.txt" -o "$work/Twins.qjb"
expect_exit 1 "$varnix" submit --yes --overwrite "$work/Twins.qjb"
[ ! -e "$work/net/SRV/VarnixJobsNW/PC7_Twins.jrq" ] || fail "submitted with an entry lost"
expect_exit 0 "$varnix" submit --yes --overwrite --replace-same-name "$work/Twins.qjb"
[ "$(cat "$work/net/SRV/VarnixJobsNW/PC7_Twins/Data/a.txt")" = other ] || fail "the later entry was not kept"

# A settings file that cannot be written: the failure is told, not the new server.
chmod 0444 "$work/data/VarnixClient.ini"
expect_exit 1 "$varnix" settings --server '\\OTHER'
grep -qF 'OTHER' "$work/out" && fail "settings printed a server it did not store"
grep -qF 'cannot write the settings file' "$work/err" || fail "settings: $(cat "$work/err")"
chmod 0644 "$work/data/VarnixClient.ini"
echo "cli loop: ok"
