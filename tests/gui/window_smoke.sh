#!/usr/bin/env bash
# The window program under a real window manager (run inside x_session.sh):
#  1. at start the splash is painted about half a second in, and stays above
#     the wizard once that is mapped;
#  2. during a server search over 150 machines the search window is painted;
#  3. at scale 2 the wizard, title bar and all, lies within the screen.
# Needs VARNIX_BIN (the build folder). Screenshots of a failure are kept in
# $VARNIX_SMOKE_KEEP when set.
set -uo pipefail

client="$VARNIX_BIN/app/varnix-client"
convert=/usr/bin/convert
work=$(mktemp -d)
app_pid=""
cleanup() {
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2>/dev/null
        wait "$app_pid" 2>/dev/null
    fi
    if [ -n "${VARNIX_SMOKE_KEEP:-}" ]; then
        mkdir -p "$VARNIX_SMOKE_KEEP" && cp "$work"/*.png "$VARNIX_SMOKE_KEEP"/ 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
for tool in xdotool xprop xwininfo xwd import "$convert"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps --tests)"; exit 1; }
done
[ -x "$client" ] || { echo "FAIL: $client was not built"; exit 1; }

now_ms() { date +%s%3N; }

# A fresh home per run; the settings file lands in $XDG_CONFIG_HOME/varnix.
start_client() {
    local home="$work/home$1"
    mkdir -p "$home/.config/varnix"
    [ -n "${2:-}" ] && printf '[SHARED_FOLDER]\r\nComputer=%s\r\n' "$2" \
        >"$home/.config/varnix/VarnixClient.ini"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" VARNIX_REGISTRY="$home/registry.ini" \
        VARNIX_NETWORK_ROOT="$work/net" "$client" >"$work/client$1.log" 2>&1 &
    app_pid=$!
    started_ms=$(now_ms)
}

stop_client() {
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=""
}

# The program's mapped window whose title matches.
window_named() { xdotool search --all --pid "$app_pid" --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
# Waits up to $1 seconds for the command's output to be non-empty, and prints it.
wait_output() {
    local tries=$(($1 * 20)) out
    shift
    for _ in $(seq "$tries"); do
        out=$("$@")
        [ -n "$out" ] && { echo "$out"; return 0; }
        sleep 0.05
    done
    return 1
}

# The window's rectangle on the screen as WxH+X+Y.
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {printf "%dx%d+%d+%d", w, h, x, y}'
}
# The share (0..1) of the picture's pixels that are not (nearly) black; a
# region (WxH+X+Y) of it when given.
lit_share() {
    "$convert" "$1" ${2:+-crop "$2" +repage} -colorspace Gray -threshold 8% -format '%[fx:mean]' info:
}
# The picture's pixels as a checksum, to tell whether two shots show the same.
region_sum() { "$convert" "$1" -depth 8 rgb:- | md5sum | cut -d' ' -f1; }
greater() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# ---- 1. The splash ---------------------------------------------------------
# Timing matters here, so the loop only reads the stacking list (one call) and
# grabs the splash window itself (xwd); pictures are judged afterwards.
mkdir -p "$work/net/SRV1/VarnixJobsNW/Status"
printf '[System]\r\nSystemStatus=Idle\r\nDriveSpace=2048\r\n' \
    >"$work/net/SRV1/VarnixJobsNW/Status/QZSTATUS.TXT"
start_client 1 '\\SRV1'
splash="" wizard="" early_ms="" early_before_wizard="" order="" late=""
declare -A kind
deadline=$(($(now_ms) + 30000))
while [ "$(now_ms)" -lt $deadline ] && [ -z "$late" ]; do
    stack=()
    for id in $(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | tr -d ',' | tr ' ' '\n' |
        grep '^0x'); do
        id=$((16#${id#0x}))
        stack+=("$id")
        if [ -z "${kind[$id]:-}" ]; then
            kind[$id]=$(xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null)
            case "${kind[$id]}" in
                *_NET_WM_WINDOW_TYPE_SPLASH*) [ -z "$splash" ] && splash=$id && mapped_ms=$(now_ms) ;;
                *_NET_WM_WINDOW_TYPE_NORMAL* | *_NET_WM_WINDOW_TYPE_DIALOG*) wizard=$id ;;
            esac
        fi
    done
    if [ -n "$splash" ] && [ -z "$early_ms" ] &&
        [ "$(now_ms)" -ge $((started_ms + 500)) ] && [ "$(now_ms)" -ge $((mapped_ms + 100)) ]; then
        early_ms=$(($(now_ms) - started_ms))
        early_before_wizard=$([ -z "$wizard" ] && echo yes)
        xwd -silent -id "$splash" >"$work/splash-early.xwd" 2>/dev/null || fail "the splash went early"
    fi
    if [ -n "$early_ms" ] && [ -n "$wizard" ]; then
        # Where each stands in the stacking list, bottom first.
        s=-1 w=-1
        for i in "${!stack[@]}"; do
            [ "${stack[i]}" = "$splash" ] && s=$i
            [ "${stack[i]}" = "$wizard" ] && w=$i
        done
        order="splash $s, wizard $w"
        xwd -silent -id "$splash" >"$work/splash-late.xwd" 2>/dev/null
        late=yes
        [ "$s" -ge 0 ] || fail "the splash closed before it could be seen over the wizard ($order)"
        [ "$s" -gt "$w" ] || fail "the splash is stacked beneath the wizard ($order)"
    fi
    sleep 0.02
done
if [ -z "$splash" ]; then
    fail "no splash window appeared"
elif [ -z "$wizard" ]; then
    fail "the wizard never showed"
else
    echo "splash mapped after $((mapped_ms - started_ms)) ms, grabbed at $early_ms ms" \
        "${early_before_wizard:+(before the wizard showed)}; stacking: $order"
    "$convert" "xwd:$work/splash-early.xwd" "$work/splash-early.png" 2>/dev/null
    lit=$(lit_share "$work/splash-early.png")
    echo "lit share of the splash: $lit"
    greater "$lit" 0.5 || fail "the splash is not painted (lit share $lit)"
    if [ -s "$work/splash-late.xwd" ]; then
        # Once the wizard is on the screen the splash still shows where it stands.
        "$convert" "xwd:$work/splash-late.xwd" "$work/splash-late.png" 2>/dev/null
        [ "$(region_sum "$work/splash-early.png")" = "$(region_sum "$work/splash-late.png")" ] ||
            fail "the splash is covered once the wizard is shown"
    fi
fi
stop_client

# ---- 2. The search window -------------------------------------------------
rm -rf "$work/net"
for i in $(seq -w 1 150); do mkdir -p "$work/net/PC$i"; done
start_client 2
if search=$(wait_output 30 window_named '^Search for Server'); then
    # Taken off the screen and back, the window has lost its pixels: only a
    # thread that is free to paint brings them back.
    xdotool windowminimize --sync "$search" 2>/dev/null
    xdotool windowactivate "$search" 2>/dev/null || xdotool windowmap "$search"
    wait_output 10 window_named '^Search for Server' >/dev/null
    # Painted again within a few seconds, while the search still runs (the
    # list, which comes when it ends, not there yet as each picture is taken).
    lit=0 painted=""
    for _ in $(seq 20); do
        sleep 0.1
        [ -n "$(window_named '^Select a Server')" ] && break
        xwd -silent -id "$search" >"$work/search.xwd" 2>/dev/null || break
        "$convert" "xwd:$work/search.xwd" "$work/search.png" 2>/dev/null
        lit=$(lit_share "$work/search.png")
        greater "$lit" 0.5 && painted=yes && break
    done
    echo "lit share of the search window during the search: $lit"
    [ -n "$painted" ] || fail "the search window is not painted during the search (lit $lit)"
    wait_output 120 window_named '^Select a Server' >/dev/null ||
        fail "the server list never came after the search"
else
    fail "no search window appeared"
fi
stop_client

# ---- 3. Scale 2 -------------------------------------------------------------
# Qt places a new dialog by a frame it does not know yet; openbox then put the
# wizard's inside at the top edge and its title bar above the screen.
rm -rf "$work/net"
mkdir -p "$work/net/SRV1/VarnixJobsNW/Status"
printf '[System]\r\nSystemStatus=Idle\r\n' >"$work/net/SRV1/VarnixJobsNW/Status/QZSTATUS.TXT"
export QT_SCALE_FACTOR=2
start_client 3 '\\SRV1'
unset QT_SCALE_FACTOR
if wizard=$(wait_output 30 window_named '^Choose your job type'); then
    read -r sw sh < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
    extents=""
    for _ in $(seq 40); do
        extents=$(xprop -id "$wizard" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$' | tr -d ' ')
        [ -n "$extents" ] && break
        sleep 0.05
    done
    IFS=, read -r fl fr ft fb <<<"${extents:-0,0,0,0}"
    IFS='x+' read -r w h x y <<<"$(geometry "$wizard")"
    echo "wizard at scale 2: ${w}x${h}+$x+$y, frame $extents, screen ${sw}x$sh"
    [ $((y - ft)) -ge 0 ] || fail "the wizard's title bar is above the screen (top at $((y - ft)))"
    [ $((x - fl)) -ge 0 ] && [ $((x + w + fr)) -le "$sw" ] ||
        fail "the wizard reaches past the screen's side"
    [ $((y + h + fb)) -le "$sh" ] || fail "the wizard reaches below the screen"
else
    fail "the wizard never showed at scale 2"
fi
stop_client

if [ $failures -gt 0 ]; then
    for f in "$work"/client*.log; do [ -s "$f" ] && { echo "--- $f"; tail -n 20 "$f"; }; done
    exit 1
fi
echo "window smoke check passed"
