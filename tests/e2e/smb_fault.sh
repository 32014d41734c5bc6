#!/usr/bin/env bash
# A share that stops answering (its smbd stopped with SIGSTOP) in the middle of
# the data copy: the submission ends with a clear error once the time-out has
# passed, removes its own temporary request and places no request; a status
# read from the silent share ends the same way.
set -euo pipefail

varnix="$VARNIX_BIN/cli/varnix"
work=$(mktemp -d)
. "$VARNIX_SOURCE/tests/e2e/lib/samba.sh"
submit_pid=
cleanup() {
    [ -n "$submit_pid" ] && kill "$submit_pid" 2>/dev/null
    samba_stop
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

share="$work/net/127.0.0.1/VarnixJobsNW"
samba_start "$work" "$share" "$work/private" || fail "no Samba server"

timeout=2
export VARNIX_NETWORK_ROOT=smb:// VARNIX_SMB_PORT=$SAMBA_PORT VARNIX_SMB_TIMEOUT=$timeout
export VARNIX_REGISTRY="$work/registry.ini" VARNIX_COMPUTERNAME=PC7 XDG_CONFIG_HOME="$work/config"
export TMPDIR="$work/tmp"
mkdir -p "$work/data" "$work/src" "$TMPDIR" "$share/Status"
printf '[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix]\r\nDataPath=%s/data/\r\n' "$work" >"$VARNIX_REGISTRY"
printf '[System]\r\nSystemStatus=Online\r\n' >"$share/Status/QZSTATUS.TXT"
cp "$VARNIX_SOURCE"/scripts/demo-data/VarnixSample.* "$work/data/"
truncate -s 4G "$work/src/big.bin"  # sparse: no disk for the source

"$varnix" new --name Stall --type data "$work/src/big.bin" -o "$work/Stall.qjb" >/dev/null
"$varnix" submit --yes --server 127.0.0.1 "$work/Stall.qjb" >"$work/out" 2>"$work/err" &
submit_pid=$!

# Stopped once the copy is under way.
target="$share/PC7_Stall/Data/big.bin"
for _ in $(seq 400); do
    [ "$(stat -c %s "$target" 2>/dev/null || echo 0)" -gt 0 ] && break
    kill -0 "$submit_pid" 2>/dev/null || break
    sleep 0.02
done
[ -e "$target" ] || { cat "$work/err"; fail "the copy never started"; }
samba_pause
stopped=$SECONDS

# Given many times the time-out, so that only a copy that waits for ever fails here.
for _ in $(seq 300); do kill -0 "$submit_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$submit_pid" 2>/dev/null && fail "the submission still waits $((SECONDS - stopped)) s after the share stopped"
set +e; wait "$submit_pid"; status=$?; set -e
submit_pid=
[ "$status" = 1 ] || { cat "$work/out" "$work/err"; fail "the submission exited $status, not 1"; }
echo "the submission ended $((SECONDS - stopped)) s after the share stopped: $(tr "\n" " " <"$work/err")"
grep -qF "to the server: Connection timed out." "$work/err" || fail "no clear error: $(cat "$work/err")"
grep -qF "The job will not be submitted." "$work/err" || fail "no clear error: $(cat "$work/err")"
# What the silent share keeps, and how to clear it.
grep -qF 'The job folder \\127.0.0.1\VarnixJobsNW\PC7_Stall, which holds part of this job, could not be removed (Connection timed out)' "$work/err" ||
    fail "what was left is not named: $(cat "$work/err")"
grep -qF "submit the job again and let it replace the folder" "$work/err" || fail "no way to clear it: $(cat "$work/err")"
[ -z "$(ls -A "$TMPDIR")" ] || fail "the temporary request was left: $(ls -A "$TMPDIR")"

# A read from the silent share ends too.
set +e; "$varnix" status --server 127.0.0.1 >"$work/out" 2>"$work/err"; status=$?; set -e
[ "$status" = 1 ] || fail "status from a silent share exited $status: $(cat "$work/out" "$work/err")"
grep -qF "cannot read the status file" "$work/err" || fail "status: $(cat "$work/err")"
echo "status: $(cat "$work/err")"

samba_resume
[ ! -e "$share/PC7_Stall.jrq" ] || fail "a request was placed"
ls -a "$share" | grep -q 'jrq' && fail "a request was placed: $(ls -a "$share")"

# The folder left behind: submitting the job again asks to replace it, and
# names the flag that does.
[ -d "$share/PC7_Stall" ] || fail "the job folder was not left: $(ls -a "$share")"
echo small >"$work/src/small.txt"
"$varnix" new --name Stall --type data "$work/src/small.txt" -o "$work/Stall2.qjb" >/dev/null
set +e; "$varnix" submit --server 127.0.0.1 "$work/Stall2.qjb" >"$work/out" 2>"$work/err"; status=$?; set -e
[ "$status" = 1 ] || fail "submitting again without --overwrite exited $status: $(cat "$work/err")"
grep -qxF "varnix: the job's folder \\\\127.0.0.1\\VarnixJobsNW\\PC7_Stall is already in the share (--overwrite replaces it)" "$work/err" ||
    fail "--overwrite is not named: $(cat "$work/err")"
set +e; "$varnix" submit --overwrite --server 127.0.0.1 "$work/Stall2.qjb" >"$work/out" 2>"$work/err"; status=$?; set -e
[ "$status" = 0 ] || fail "submitting again with --overwrite exited $status: $(cat "$work/err")"
[ -e "$share/PC7_Stall.jrq" ] || fail "no request after --overwrite: $(ls -a "$share")"
[ "$(ls "$share/PC7_Stall/Data")" = small.txt ] || fail "the old data stayed: $(ls -R "$share/PC7_Stall")"
echo "smb fault: ok"
