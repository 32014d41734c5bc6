#!/usr/bin/env bash
# What the programs say, as a Unix tool says it: "varnix: message" on one line,
# a usage error followed by where help is, the questions answered for the user
# shown only with --verbose, and exit statuses that tell the truth.
set -euo pipefail

varnix="$VARNIX_BIN/cli/varnix"
testserver="$VARNIX_BIN/testserver/varnix-testserver"
client="$VARNIX_BIN/app/varnix-client"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export VARNIX_NETWORK_ROOT="$work/net" VARNIX_REGISTRY="$work/registry.ini"
export VARNIX_COMPUTERNAME=PC5 XDG_CONFIG_HOME="$work/config" VARNIX_VIEWER="$work/no-viewer"
. "$(dirname "$0")/lib/common.sh"

mkdir -p "$work/net/OFF/VarnixJobsNW/Status" "$work/src"
printf '[System]\r\nSystemStatus=Offline\r\n[JobList]\r\nJob0=PC5_Queued\r\n[PC5_Queued]\r\nClientID=PC5\r\n' >"$work/net/OFF/VarnixJobsNW/Status/QZSTATUS.TXT"
echo a >"$work/src/a.txt"
serve SRV --disc-seconds 0 --poll-ms 20
"$varnix" new --type data -o "$work/done.qjb" "$work/src/a.txt" 2>/dev/null
"$varnix" submit "$work/done.qjb" --server SRV --wait --timeout 60 >/dev/null
"$varnix" new --type data --name Again -o "$work/again.qjb" "$work/src/a.txt" 2>/dev/null
mkdir -p "$work/net/SRV/VarnixJobsNW/PC5_Again"
"$varnix" new --type data -o "$work/exists.qjb" "$work/src/a.txt" 2>/dev/null

# Each line: the arguments (as the shell reads them) | exit status | standard
# error, its lines joined by '#' ('*' stands for any text).
while IFS='|' read -r args want expected; do
    eval "words=($args)"
    program=$varnix
    [ "${words[0]:-}" = testserver ] && { program=$testserver; words=("${words[@]:1}"); }
    expect_exit "$want" "$program" "${words[@]}"
    got=$(paste -sd '#' "$work/err")
    pattern=${expected//\\/\\\\}
    # shellcheck disable=SC2053
    [[ $got == $pattern ]] || fail "'$args': stderr '$got', not '$expected'"
done <<'CASES'
|2|varnix: no command given#Try 'varnix --help' for more information.
frobnicate|2|varnix: unknown command "frobnicate"#Try 'varnix --help' for more information.
--bogus|2|varnix: unknown option --bogus#Try 'varnix --help' for more information.
new --bogus|2|varnix: unknown option --bogus#Try 'varnix new --help' for more information.
status --filter x --server SRV|2|varnix: --filter takes all, current, completed or mine#Try 'varnix status --help' for more information.
abort A B --server SRV|2|varnix: abort takes one job identifier (as `varnix status` lists it)#Try 'varnix abort --help' for more information.
wait --server SRV|2|varnix: wait takes at least one job identifier (as `varnix status` lists it)#Try 'varnix wait --help' for more information.
help nope|2|varnix: unknown command "nope"#Try 'varnix --help' for more information.
help status|0|
online --server '\\SRV'|0|
online --server '\SRV'|0|
online --server SRV|0|
online --server '\\\SRV'|1|varnix: "\\\SRV" is not a server name (\\NAME, at most 31 characters)
new --type data -o "$work/exists.qjb" "$work/src/a.txt"|1|varnix: */exists.qjb already exists (--force replaces it)
new --type data -o "$work/exists.qjb" --force "$work/src/a.txt"|0|Saved */exists.qjb (1 entries, *)
new --type data -o "$work/exists.qjb" --force --verbose "$work/src/a.txt"|0|varnix: The job file */exists.qjb already exists would you like to overwrite it? (answered Yes)#Saved *
submit "$work/exists.qjb" --server SRV|0|
submit "$work/exists.qjb" --server SRV --verbose|0|varnix: PC5, your job has been submitted, would you like to view the server status? (answered No)
submit "$work/exists.qjb" --server OFF|1|varnix: the server \\OFF is offline (--yes submits the job all the same)
submit "$work/again.qjb" --server SRV|1|varnix: the job's folder \\SRV\VarnixJobsNW\PC5_Again is already in the share (--overwrite replaces it)
submit "$work/again.qjb" --server SRV --verbose|1|varnix: That job Directory already exists. Click OK to overwrite the existing data and continue; or click Cancel to rename your job and try again. (answered Cancel)#varnix: the job's folder \\SRV\VarnixJobsNW\PC5_Again is already in the share (--overwrite replaces it)
abort PC5_Nothing --server SRV|1|varnix: \\SRV lists no job PC5_Nothing (`varnix status` lists its jobs)
abort pc5_job0 --server SRV|1|varnix: pc5_job0 has already ended on \\SRV: Completed
abort PC5_Queued --server OFF|1|varnix: the server \\OFF is offline (--yes sends the abort message all the same, for when it is back)
log --server SRV|1|varnix: The server log */SRV/VarnixJobsNW/Log/QZLog.txt could not be shown: the program */no-viewer could not be started (No such file or directory); varnix log --print writes the log to standard output
testserver --version|0|
testserver --name SRV --port|2|varnix-testserver: unknown option --port#Try 'varnix-testserver --help' for more information.
testserver --name|2|varnix-testserver: --name needs a value#Try 'varnix-testserver --help' for more information.
CASES

# What the output says.
"$varnix" help status >"$work/help"
"$varnix" status --help | cmp -s - "$work/help" || fail "help status is not status --help"
"$varnix" --help | head -n 12 | grep -q '^Commands:' || fail "--help does not open with the commands"
"$varnix" help --options submit >"$work/options"
grep -qx -- --overwrite "$work/options" || fail "help --options submit: $(cat "$work/options")"
! grep -qx -- --notify "$work/options" || fail "help --options offers --notify to submit"
"$varnix" settings | grep -qx "SettingsPath=$work/config/varnix/VarnixClient.ini" ||
    fail "settings: $("$varnix" settings | head -n 1)"
"$testserver" --version | grep -qx "varnix-testserver [0-9.]*" || fail "varnix-testserver --version"

# The window program without a display says so, instead of Qt's abort.
if [ -x "$client" ]; then
    expect_exit 1 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$client"
    [ "$(cat "$work/err")" = "varnix-client: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); varnix works without one" ] ||
        fail "varnix-client without a display: $(cat "$work/err")"
fi
echo "cli messages: ok"
