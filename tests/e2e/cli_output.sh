#!/usr/bin/env bash
# Texts from the server and from job files reach the terminal without control
# characters and reach --json as well-formed UTF-8, whatever their bytes.
set -euo pipefail

varnix="$VARNIX_BIN/cli/varnix"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VARNIX_NETWORK_ROOT="$work/net" VARNIX_REGISTRY="$work/registry.ini"
export VARNIX_COMPUTERNAME=PC7 XDG_CONFIG_HOME="$work/config"
mkdir -p "$work/net/SRV/VarnixJobsNW/Status"
fail() { echo "FAIL: $*"; exit 1; }

# ESC sequences, a bell, bytes F5 to FF, an overlong form, a surrogate, Windows-1252.
printf '[System]\r\nSystemDesc=\033[2J\033]0;owned\007\r\nSystemStatus=Idle \365\377 \300\257 \355\240\200\r\n[JobList]\r\nJob0=PC7_\033[31mRed\r\n[PC7_\033[31mRed]\r\nClientID=PC7\r\nCurrentStatus=caf\351 \233\r\n' \
    >"$work/net/SRV/VarnixJobsNW/Status/QZSTATUS.TXT"

valid_utf8() { iconv -f UTF-8 -t UTF-8 "$1" >/dev/null 2>&1; }
no_controls() { ! LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' "$1"; }

"$varnix" status --server SRV --json >"$work/json"
valid_utf8 "$work/json" || fail "status --json is not UTF-8: $(od -c "$work/json" | head)"
no_controls "$work/json" || fail "status --json holds raw control characters"
grep -qF '\u001b[2J' "$work/json" || fail "status --json lost the escaped text"

"$varnix" status --server SRV >"$work/text"
valid_utf8 "$work/text" || fail "status output is not UTF-8"
no_controls "$work/text" || fail "status printed control characters: $(od -c "$work/text" | head)"
grep -qF 'caf' "$work/text" || fail "status lost the job's status"

# A job file with an ESC in its name and label, and bytes that are no UTF-8.
"$varnix" new --type print --label-text "label" -o "$work/j.qjb" >/dev/null 2>&1
printf '\033[2J\377' | dd of="$work/j.qjb" bs=1 seek=8 conv=notrunc status=none
printf '\033]0;x\007' | dd of="$work/j.qjb" bs=1 seek=410 conv=notrunc status=none
"$varnix" show "$work/j.qjb" >"$work/show"
no_controls "$work/show" || fail "show printed control characters"
valid_utf8 "$work/show" || fail "show output is not UTF-8"
"$varnix" show --json "$work/j.qjb" >"$work/showjson"
valid_utf8 "$work/showjson" || fail "show --json is not UTF-8"
no_controls "$work/showjson" || fail "show --json holds raw control characters"

# Names enter job files in the server's code page; one it cannot hold is refused
# before anything is saved.
mkdir -p "$work/music"
printf 'x' >"$work/music/Lied é.wav"
printf 'y' >"$work/music/日本.wav"
if "$varnix" new --type audio -o "$work/jp.qjb" "$work/music/日本.wav" 2>"$work/err"; then
    fail "a name outside the code page was taken"
fi
grep -qF '日本.wav" holds characters that the server'"'"'s code page (Windows-1252)' "$work/err" ||
    fail "the refusal does not name the file: $(cat "$work/err")"
[ ! -e "$work/jp.qjb" ] || fail "a job file was saved for a refused name"
"$varnix" new --type audio -o "$work/de.qjb" "$work/music/Lied é.wav" 2>/dev/null
LC_ALL=C grep -q $'Lied \xe9.wav' "$work/de.qjb" || fail "the job file does not hold the code page"
"$varnix" show "$work/de.qjb" | grep -qF "Lied é.wav" || fail "show does not give the name back"
# The request: the code page into a pipe, UTF-8 without control characters on a terminal.
"$varnix" request --server '\\SRV' "$work/de.qjb" >"$work/request"
LC_ALL=C grep -q $'Lied \xe9.wav\r$' "$work/request" || fail "request is not byte for byte"
# An ESC in place of the entry's "L".
at=$(LC_ALL=C grep -abo 'Lied' "$work/de.qjb" | cut -d: -f1)
printf '\033' | dd of="$work/de.qjb" bs=1 seek="$at" conv=notrunc status=none
script -qec "\"$varnix\" request --server SRV \"$work/de.qjb\"" /dev/null >"$work/tty" ||
    fail "request on a terminal failed: $(cat "$work/tty")"
grep -qF "?ied é.wav" "$work/tty" || fail "request on a terminal: $(od -c "$work/tty" | head)"
! LC_ALL=C grep -q $'[\x01-\x08\x0b\x0c\x0e-\x1f\x7f]' "$work/tty" ||
    fail "request printed control characters to a terminal"
echo ok
