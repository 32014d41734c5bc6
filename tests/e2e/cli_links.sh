#!/usr/bin/env bash
# Links and odd entries in a job's folders: a link leading out is never
# followed, so the copy holds what `new` measured; an entry that cannot be
# copied stops the submission naming it; names with control characters are
# refused.
set -euo pipefail

varnix="$VARNIX_BIN/cli/varnix"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VARNIX_NETWORK_ROOT="$work/net" VARNIX_REGISTRY="$work/registry.ini"
export VARNIX_COMPUTERNAME=PC7 XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp"
share="$work/net/SRV/VarnixJobsNW"
mkdir -p "$share/Status" "$work/tmp" "$work/docs/sub" "$work/sibling"
printf '[System]\r\nSystemStatus=Idle\r\n' >"$share/Status/QZSTATUS.TXT"
fail() { echo "FAIL: $*"; exit 1; }

head -c 3000 /dev/zero >"$work/sibling/big.bin"
printf 'alpha' >"$work/docs/a.txt"
printf 'bravo' >"$work/docs/sub/b.txt"
ln -s .. "$work/docs/up"
ln -s ../sibling/big.bin "$work/docs/big.bin"
ln -s sub "$work/docs/again"
ln -s .. "$work/docs/sub/loop"

# The copy holds exactly what the size measured: a, sub/b and again/b.
"$varnix" new --server SRV --name Docs --type data "$work/docs" -o "$work/docs.qjb" 2>/dev/null
"$varnix" show "$work/docs.qjb" | grep -qF "(15 bytes)" || fail "measured: $("$varnix" show "$work/docs.qjb" | grep DataSize)"
"$varnix" submit --yes "$work/docs.qjb" >/dev/null 2>"$work/err" || fail "submit: $(cat "$work/err")"
copied=$(find "$share/PC7_Docs/Data" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
[ "$copied" = 15 ] || fail "copied $copied bytes: $(find "$share/PC7_Docs/Data")"
rm -rf "$share/PC7_Docs" "$share/PC7_Docs.jrq"

# Entries that cannot be copied: the submission names them and leaves nothing.
check_stops() {
    local entry=$1 reason=$2
    set +e
    "$varnix" submit --yes "$work/docs.qjb" >"$work/out" 2>"$work/err"
    local code=$?
    set -e
    [ "$code" = 1 ] || fail "submit with $entry exited $code"
    grep -qF "Failed to copy $entry to the server: $reason." "$work/err" ||
        fail "no message naming $entry: $(cat "$work/err")"
    [ ! -e "$share/PC7_Docs" ] || fail "the job folder was left for $entry"
    [ ! -e "$share/PC7_Docs.jrq" ] || fail "a request was placed for $entry"
}
ln -s nowhere "$work/docs/gone"
check_stops "$work/docs/gone" "its link leads nowhere"
rm "$work/docs/gone"
mkfifo "$work/docs/pipe"
check_stops "$work/docs/pipe" "it is neither a file nor a folder"
rm "$work/docs/pipe"
touch "$work/docs/bell"$'\a'
check_stops "$work/docs/bell?" "its name holds a control character"
rm "$work/docs/bell"$'\a'

# A chosen name with a control character is refused by `new`, naming it.
touch "$work/tab"$'\t'"name.txt" "$work/label"$'\033'".prn"
check_new() {
    set +e
    "$varnix" new "$@" -o "$work/bad.qjb" 2>"$work/err"
    local code=$?
    set -e
    [ "$code" = 2 ] || fail "new $* exited $code"
    grep -qF "$work/" "$work/err" || fail "new $* does not name the path: $(cat "$work/err")"
    grep -qF "control character" "$work/err" || fail "new $*: $(cat "$work/err")"
    [ ! -e "$work/bad.qjb" ] || fail "new $* saved a job file"
}
check_new --type data "$work/tab"$'\t'"name.txt"
check_new --type print --print-file "$work/label"$'\033'".prn"
echo ok
