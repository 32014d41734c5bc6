#!/usr/bin/env bash
# Faults under stress: a file-size limit mid-copy, temporaries a killed run
# left behind, default names that must not take a name still in the share.
set -euo pipefail

varnix="$VARNIX_BIN/cli/varnix"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VARNIX_NETWORK_ROOT="$work/net" VARNIX_REGISTRY="$work/registry.ini"
export VARNIX_COMPUTERNAME=PC7 XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp"
share="$work/net/SRV/VarnixJobsNW"
mkdir -p "$share/Status" "$work/data" "$work/src" "$work/tmp"
printf '[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix]\r\nDataPath=%s/data/\r\n' "$work" >"$VARNIX_REGISTRY"
status() { printf '[System]\r\nSystemStatus=Idle\r\n[JobList]\r\n%s' "$1" >"$share/Status/QZSTATUS.TXT"; }
status ""
fail() { echo "FAIL: $*"; exit 1; }
head -c 1048576 /dev/zero >"$work/src/big.bin"

# Temporaries of a killed run, and copies of a log shown to a viewer: old ones
# of ours go, fresh and foreign ones stay.
touch "$work/data/.VarnixClient.ini.tmpOLD12345" "$work/data/.VarnixClient.ini.tmpNEW12345"
# A request temporary is stale once no live submission holds it.
touch "$work/tmp/NEWold123" "$work/tmp/NEWmin123" "$work/tmp/NEWnew123" "$work/tmp/NEWheld12" \
    "$work/tmp/NEWold_other" "$work/tmp/other"
touch "$work/tmp/varnix-view-old123" "$work/tmp/varnix-view-new123" "$work/tmp/varnix-view-old_other"
touch -d '2 days ago' "$work/data/.VarnixClient.ini.tmpOLD12345" "$work/tmp/NEWold123" \
    "$work/tmp/NEWheld12" "$work/tmp/NEWold_other" "$work/tmp/other" "$work/tmp/varnix-view-old_other"
touch -d '2 minutes ago' "$work/tmp/NEWmin123"
touch -d '31 minutes ago' "$work/tmp/varnix-view-old123"
touch -d '20 minutes ago' "$work/tmp/varnix-view-new123"
flock -s "$work/tmp/NEWheld12" sleep 60 &
holder=$!
for _ in $(seq 50); do flock -n -x "$work/tmp/NEWheld12" true || break; sleep 0.1; done
"$varnix" settings >/dev/null
kill "$holder"
for gone in data/.VarnixClient.ini.tmpOLD12345 tmp/NEWold123 tmp/NEWmin123 tmp/varnix-view-old123; do
    [ ! -e "$work/$gone" ] || fail "stale $gone kept"
done
for kept in data/.VarnixClient.ini.tmpNEW12345 tmp/NEWnew123 tmp/NEWheld12 tmp/NEWold_other tmp/other \
    tmp/varnix-view-new123 tmp/varnix-view-old_other; do
    [ -e "$work/$kept" ] || fail "$kept removed"
done
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then
    # Another user's copy stays, however old.
    touch -d '2 days ago' "$work/tmp/varnix-view-nobody"
    chown nobody "$work/tmp/varnix-view-nobody"
    "$varnix" settings >/dev/null
    [ -e "$work/tmp/varnix-view-nobody" ] || fail "another user's copy removed"
fi
rm -f "$work/tmp/NEWnew123" "$work/tmp/NEWheld12"

# A submission killed while it copies leaves its folder and claim; the next
# submission of the job takes the claim over, says so, and replaces the folder.
# Many files, so that the copy is still under way when the signal comes.
mkdir -p "$work/src/many"
for i in $(seq 3000); do head -c 65536 /dev/zero >"$work/src/many/f$i.bin"; done
mid_copy() {  # waits until the copy has begun and is far from done
    for _ in $(seq 500); do
        [ "$(ls "$share/PC7_Killed/Data/many" 2>/dev/null | wc -l)" -gt 20 ] && return 0
        sleep 0.01
    done
    fail "the copy did not start"
}
"$varnix" new --server SRV --name Killed --type data "$work/src/many" -o "$work/killed.qjb" 2>/dev/null
"$varnix" submit --yes "$work/killed.qjb" >/dev/null 2>&1 &
victim=$!
mid_copy
kill -9 "$victim"
wait "$victim" 2>/dev/null || true
[ -e "$share/.PC7_Killed.claim" ] || fail "the killed submission held no claim"
"$varnix" submit --yes --overwrite "$work/killed.qjb" >"$work/out" 2>"$work/err" ||
    fail "resubmit after a kill: $(cat "$work/err")"
grep -qF "ended without finishing and left" "$work/err" || fail "the claim taken over was not told: $(cat "$work/err")"
[ ! -e "$share/.PC7_Killed.claim" ] || fail "the claim was kept"
diff -r "$work/src/many" "$share/PC7_Killed/Data/many" >/dev/null || fail "the job's data is not whole"
rm -rf "$share/PC7_Killed" "$share/PC7_Killed.jrq"

# Ctrl+C while the data is copied takes back the job folder and the claim.
"$varnix" submit --yes "$work/killed.qjb" >"$work/out" 2>"$work/err" &
victim=$!
mid_copy
kill -INT "$victim"
set +e; wait "$victim"; code=$?; set -e
[ "$code" = 1 ] || fail "an interrupted submission exited $code"
[ -z "$(ls -A "$share" | grep -v '^Status$')" ] || fail "an interrupted submission left $(ls -A "$share")"
rm -rf "$work/src/many"

# A file-size limit mid-copy: the write fails, the copy is reported and undone.
"$varnix" new --server SRV --name Big --type data "$work/src/big.bin" -o "$work/big.qjb" 2>/dev/null
set +e
(ulimit -f 64; exec "$varnix" submit --yes "$work/big.qjb") >"$work/out" 2>"$work/err"
code=$?
set -e
[ "$code" = 1 ] || fail "submit under a file-size limit exited $code: $(cat "$work/err")"
grep -qF "Failed to copy $work/src/big.bin to the server: File too large." "$work/err" ||
    fail "no message: $(cat "$work/err")"
[ ! -e "$share/PC7_Big" ] || fail "the half-copied job folder was left in the share"
[ ! -e "$share/PC7_Big.jrq" ] || fail "a request was placed"

# Default names: listed, a folder left in the share, a request not yet taken.
status $'Job0=PC7_Job0\r\n'
mkdir "$share/PC7_Job1"
touch "$share/PC7_Job2.jrq"
"$varnix" new --server SRV --type data "$work/src/big.bin" -o "$work/unnamed.qjb" 2>/dev/null
"$varnix" submit --yes --overwrite "$work/unnamed.qjb" >"$work/out" 2>"$work/err" ||
    fail "unnamed submit: $(cat "$work/err")"
grep -qF "Submitted PC7_Job3 to" "$work/out" || fail "default name: $(cat "$work/out")"
[ -z "$(ls -A "$share/PC7_Job1")" ] || fail "the folder of another job was written"
[ ! -s "$share/PC7_Job2.jrq" ] || fail "the request of another job was replaced"
echo ok
