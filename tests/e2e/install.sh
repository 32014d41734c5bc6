#!/usr/bin/env bash
# An install into a scratch DESTDIR, checked with the desktop's own tools: the
# desktop entry, the AppStream metainfo, the job file type (by name and by
# content) with the client as its default, the icons, the manual pages and the
# shell completion.
set -euo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

DESTDIR="$work/root" cmake --install "$VARNIX_BIN" --prefix /usr >"$work/install.log" ||
    { cat "$work/install.log"; fail "cmake --install"; }
usr="$work/root/usr"
share="$usr/share"
export PATH="$usr/bin:$PATH"
gui=false
[ -x "$usr/bin/varnix-client" ] && gui=true

# The programs answer --help and --version from the installed place.
"$usr/bin/varnix" --version | grep -qx "varnix [0-9.]*" || fail "varnix --version"
grep -q "^usage: varnix-testserver" <<<"$("$usr/bin/varnix-testserver" --help)" || fail "varnix-testserver --help"
"$usr/bin/varnix-testserver" --version | grep -qx "varnix-testserver [0-9.]*" || fail "varnix-testserver --version"
if $gui; then
    # Read whole: grep -q would end the pipe at the first line, and the rest
    # of the help would die of SIGPIPE.
    grep -q "^usage: varnix-client" <<<"$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=none \
        "$usr/bin/varnix-client" --help)" || fail "varnix-client --help"
fi
# Every command the help lists has its own help.
commands=$("$usr/bin/varnix" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z]*\) .*/\1/p')
[ -n "$commands" ] || fail "varnix --help lists no commands"
for command in $commands; do
    grep -q "^usage: varnix $command" <<<"$("$usr/bin/varnix" "$command" --help)" ||
        fail "varnix $command --help"
done

# Manual pages: each renders without a warning.
export MANWIDTH=80
for page in varnix varnix-testserver $($gui && echo varnix-client); do
    file="$share/man/man1/$page.1.gz"
    [ -f "$file" ] || fail "no manual page $page(1)"
    warnings=$(man --warnings -l "$file" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man $page: $warnings"
    man -l "$file" 2>/dev/null | grep -q "^NAME" || fail "man $page renders nothing"
done

# Shell completion: commands, a command's options, server names, job files.
mkdir -p "$work/net/SRV1/VarnixJobsNW" "$work/net/SRV2/VarnixJobsNW" "$work/net/PLAINPC" "$work/files"
touch "$work/files/a.qjb" "$work/files/b.txt"
completions() {
    (
        cd "$work/files"
        export VARNIX_NETWORK_ROOT="${ROOT:-$work/net}" XDG_CONFIG_HOME="$work/config"
        # shellcheck disable=SC1091
        source /usr/share/bash-completion/bash_completion
        source "$share/bash-completion/completions/varnix"
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE="$*"
        COMP_POINT=${#COMP_LINE}
        COMPREPLY=()
        _varnix varnix "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
    )
}
while IFS='|' read -r line want; do
    read -r -a words <<<"$line"
    [[ $line == *" " ]] && words+=("")
    got=$(completions "${words[@]}")
    [ "$got" = "$want" ] || fail "completing '$line': got '$got', wanted '$want'"
done <<'CASES'
varnix s|servers settings show status submit 
varnix status --f|--filter 
varnix status --filter c|completed current 
varnix new --ty|--type 
varnix status --server |SRV1 SRV2 
varnix abort X --server S|SRV1 SRV2 
varnix show |a.qjb 
varnix new x -o |a.qjb 
varnix submit --n| 
varnix new --no|--no-notify --notify 
varnix submit --ve|--verbose 
varnix help s|servers settings show status submit 
varnix help --options n|new notify 
CASES
# Over SMB the servers are the machines named, without a wait for Avahi.
got=$(ROOT=smb:// VARNIX_SMB_SERVERS="NAS2,NAS1" VARNIX_SMB_BROWSE_MS=0 completions varnix status --server "")
[ "$got" = "NAS1 NAS2 " ] || fail "completing a server over SMB: got '$got'"

# The notification agent starts with a desktop session or as a systemd user unit.
autostart="$work/root/etc/xdg/autostart/varnix-notify.desktop"
unit="$usr/lib/systemd/user/varnix-notify.service"
[ -f "$autostart" ] || fail "no autostart entry at /etc/xdg/autostart"
grep -qx 'Exec=varnix notify' "$autostart" || fail "autostart entry: $(cat "$autostart")"
desktop-file-validate "$autostart" || fail "desktop-file-validate varnix-notify.desktop"
grep -qx 'ExecStart=varnix notify' "$unit" || fail "systemd user unit: $(cat "$unit" 2>&1)"
grep -qx 'WantedBy=graphical-session.target' "$unit" || fail "systemd user unit: no [Install]"
DESTDIR="$work/local" cmake --install "$VARNIX_BIN" --prefix /usr/local >"$work/install.log" ||
    { cat "$work/install.log"; fail "cmake --install --prefix /usr/local"; }
[ -f "$work/local/usr/local/etc/xdg/autostart/varnix-notify.desktop" ] ||
    fail "no autostart entry below the prefix /usr/local"

$gui || exit 0

# The desktop entry and the metainfo, by their validators; one id names the
# desktop file, the AppStream component and the window program's windows.
id=org.varnix.client
desktop="$share/applications/$id.desktop"
metainfo="$share/metainfo/$id.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Exec=varnix-client %F' "$desktop" || fail "the desktop entry takes no files"
# "Burn to Disc Server" in each file manager's place for actions, each running
# the window program on the files chosen.
for action in kservices5/ServiceMenus/$id.burn.desktop kio/servicemenus/$id.burn.desktop \
    Thunar/sendto/$id.burn.desktop nemo/actions/$id.burn.nemo_action \
    file-manager/actions/$id.burn.desktop; do
    grep -q '^Exec=varnix-client --data %F$' "$share/$action" || fail "no file manager action $action"
done
desktop-file-validate "$share/Thunar/sendto/$id.burn.desktop" || fail "desktop-file-validate Thunar"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate"
grep -q "<id>$id</id>" "$metainfo" || fail "the AppStream id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the AppStream component does not launch $id.desktop"
strings -e l "$usr/bin/varnix-client" | grep -qx "$id" || fail "the window program's app id is not $id"
# No made-up addresses.
! grep -n "example\.\(org\|com\)" "$metainfo" || fail "a placeholder address in the metainfo"
# The release is the project's version, dated as NEWS dates it.
version=$("$usr/bin/varnix" --version | cut -d' ' -f2)
news_date=$(sed -n "s/^varnix $version (\(.*\))\$/\1/p" "$VARNIX_SOURCE/NEWS")
[ -n "$news_date" ] || fail "NEWS has no entry for $version"
grep -q "<release version=\"$version\" date=\"$news_date\">" "$metainfo" ||
    fail "the AppStream release is not $version of $news_date"
zcat "$share/doc/varnix/changelog.gz" | head -n 1 | grep -qx "varnix ($version) unstable; urgency=medium" ||
    fail "the changelog does not begin with $version"

# Icons: the drawings and each bitmap at its size.
for kind in apps/varnix-client mimetypes/application-x-varnix-job; do
    [ -s "$share/icons/hicolor/scalable/$kind.svg" ] || fail "no scalable icon $kind"
    for size in 16 22 24 32 48 64 128 256; do
        file --brief "$share/icons/hicolor/${size}x${size}/$kind.png" | grep -q "PNG image data, $size x $size" ||
            fail "icon $kind at $size"
    done
done

# The job file type: a MIME database of the install only, in a scratch XDG_DATA_HOME.
command -v mimetype >/dev/null || fail "xdg-mime needs mimetype (libfile-mimeinfo-perl)"
export XDG_DATA_HOME="$work/xdg" XDG_DATA_DIRS="$work/none" XDG_CONFIG_HOME="$work/config"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
mkdir -p "$XDG_DATA_HOME/mime/packages" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
cp "$share"/mime/packages/*.xml "$XDG_DATA_HOME/mime/packages/"
cp "$desktop" "$XDG_DATA_HOME/applications/"
update-mime-database "$XDG_DATA_HOME/mime"
update-desktop-database "$XDG_DATA_HOME/applications"

export VARNIX_REGISTRY="$work/none.ini" VARNIX_NETWORK_ROOT="$work/net" VARNIX_COMPUTERNAME=PC1
"$usr/bin/varnix" new --type data --server '\\SRV1' "$work/files/b.txt" -o "$work/job.qjb" \
    >"$work/new.log" 2>&1 || { cat "$work/new.log"; fail "varnix new"; }
cp "$work/job.qjb" "$work/renamed job.dat"
cp "$work/job.qjb" "$work/noextension"
# Four spaces at the start without the closing marker are not enough.
{ printf '    '; head -c 1610 /dev/zero; } >"$work/almost.dat"
printf 'notes\n' >"$work/notes.dat"
while IFS='|' read -r name want; do
    got=$(xdg-mime query filetype "$work/$name")
    [ "$got" = "$want" ] || fail "xdg-mime query filetype $name: $got, not $want"
done <<'CASES'
job.qjb|application/x-varnix-job
renamed job.dat|application/x-varnix-job
noextension|application/x-varnix-job
almost.dat|application/octet-stream
notes.dat|text/plain
CASES
got=$(xdg-mime query default application/x-varnix-job)
[ "$got" = "$id.desktop" ] || fail "default for job files: '$got'"
echo "install checks passed"
