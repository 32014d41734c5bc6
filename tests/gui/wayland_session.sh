#!/usr/bin/env bash
# Runs one command inside a throw-away Wayland desktop session: the sway
# compositor on a headless output (software rendering), a private D-Bus
# session bus and the AT-SPI accessibility bus. Everything started here is
# torn down when the command ends, fails, times out or the script is
# interrupted.
#
#   tests/gui/wayland_session.sh [--timeout SECONDS] [--size WxH] -- COMMAND [ARGS...]
#
# sway refuses to run as root: started as root, the script runs itself again
# as the unprivileged user $VARNIX_WAYLAND_USER (default nobody), with the
# environment kept, from a copy of its folder, the build's programs
# ($VARNIX_BIN) and the sample label files ($VARNIX_SOURCE) that the user owns;
# the command then runs as that user too, so whatever it writes must be
# writable by that user.
#
# Exit status: the command's; 124 when it timed out; 77 when sway or Qt's
# Wayland plugin is missing (give the ctest entry SKIP_RETURN_CODE 77); 70 when
# the session could not be started.
#
# The command sees WAYLAND_DISPLAY, SWAYSOCK (for swaymsg), XDG_RUNTIME_DIR,
# DBUS_SESSION_BUS_ADDRESS, QT_QPA_PLATFORM=wayland, QT_ACCESSIBILITY=1,
# QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, and WAYLAND_SESSION_DIR, a scratch folder
# removed afterwards (the helpers' logs are there as sway.log, dbus.log,
# atspi.log). grim takes screenshots, wtype types, swaymsg moves and presses
# the pointer (seat seat0 cursor ...).
set -uo pipefail

timeout_s=300
size=1280x1024
while [ $# -gt 0 ]; do
    case "$1" in
        --timeout) timeout_s=$2; shift 2 ;;
        --size) size=$2; shift 2 ;;
        --) shift; break ;;
        -*) echo "wayland_session: unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "wayland_session: no command given" >&2; exit 2; }

command -v sway >/dev/null || { echo "wayland_session: sway is not installed; skipped" >&2; exit 77; }
plugin=""
for dir in $(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null) /usr/lib/*/qt6/plugins; do
    [ -e "$dir/platforms/libqwayland-generic.so" ] && plugin=yes && break
done
[ -n "$plugin" ] || { echo "wayland_session: Qt's Wayland plugin (qt6-wayland) is not installed; skipped" >&2; exit 77; }
for tool in grim wtype swaymsg dbus-daemon; do
    command -v "$tool" >/dev/null || { echo "wayland_session: $tool is missing (scripts/install-deps --tests)" >&2; exit 70; }
done

if [ "$(id -u)" = 0 ]; then
    user=${VARNIX_WAYLAND_USER:-nobody}
    uid=$(id -u "$user") && gid=$(id -g "$user") ||
        { echo "wayland_session: no user $user to run sway as" >&2; exit 70; }
    # The clone may lie where that user cannot go (root's home, mode 700): the
    # session's scripts, the build's programs and the sample label files are
    # copied to a folder of the user's own, and the command's arguments in this
    # folder are run from the copy. The user's home stays as it is.
    stage=$(mktemp -d "${TMPDIR:-/tmp}/wayland_stage.XXXXXX")
    trap 'rm -rf "$stage"' EXIT
    trap 'exit 143' TERM
    trap 'exit 130' INT
    here=$(cd "$(dirname "$0")" && pwd)
    cp -r "$here" "$stage/gui"
    command=()
    for arg in "$@"; do
        case "$arg" in
            "$here"/*) command+=("$stage/gui/${arg#"$here"/}") ;;
            *) command+=("$arg") ;;
        esac
    done
    if [ -n "${VARNIX_BIN:-}" ]; then
        for program in app/varnix-client cli/varnix testserver/varnix-testserver; do
            if [ -e "$VARNIX_BIN/$program" ]; then install -D "$VARNIX_BIN/$program" "$stage/bin/$program"; fi
        done
        export VARNIX_BIN="$stage/bin"
    fi
    if [ -n "${VARNIX_SOURCE:-}" ]; then
        mkdir -p "$stage/source/scripts"
        cp -r "$VARNIX_SOURCE/scripts/demo-data" "$stage/source/scripts/"
        export VARNIX_SOURCE="$stage/source"
    fi
    chown -R "$uid:$gid" "$stage"
    # HOME of nobody does not exist; the command sets its own where it needs one.
    setpriv --reuid="$uid" --regid="$gid" --clear-groups \
        env HOME="${TMPDIR:-/tmp}" USER="$user" LOGNAME="$user" \
        bash "$stage/gui/$(basename "$0")" --timeout "$timeout_s" --size "$size" -- "${command[@]}"
    exit $?
fi

. "$(dirname "$0")/session_lib.sh"
session_begin wayland_session
WAYLAND_SESSION_DIR=$SESSION_DIR
export WAYLAND_SESSION_DIR

export XDG_RUNTIME_DIR="$WAYLAND_SESSION_DIR/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK

setsid dbus-daemon --session --nofork --nopidfile --print-address=4 \
    4>"$WAYLAND_SESSION_DIR/dbus-address" >"$WAYLAND_SESSION_DIR/dbus.log" 2>&1 &
pids+=($!); echo $! >>"$WAYLAND_SESSION_DIR/pgids"
wait_for 10 grep -q . "$WAYLAND_SESSION_DIR/dbus-address" || fail "the session bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WAYLAND_SESSION_DIR/dbus-address")
export DBUS_SESSION_BUS_ADDRESS

# One headless output; windows with a parent or a fixed size float, as on a
# desktop; no bar, no wallpaper, no X server.
cat >"$WAYLAND_SESSION_DIR/sway.conf" <<EOF
output HEADLESS-1 resolution ${size} position 0 0 bg #303030 solid_color
xwayland disable
focus_follows_mouse no
default_border normal
default_floating_border normal
seat seat0 hide_cursor 0
EOF
WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    setsid sway -c "$WAYLAND_SESSION_DIR/sway.conf" >"$WAYLAND_SESSION_DIR/sway.log" 2>&1 &
pids+=($!); echo $! >>"$WAYLAND_SESSION_DIR/pgids"
sway_pid=${pids[-1]}
find_socket() { ls "$XDG_RUNTIME_DIR" 2>/dev/null | grep -m1 -E '^wayland-[0-9]+$'; }
find_ipc() { ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -n 1; }
wait_for 20 sh -c "ls '$XDG_RUNTIME_DIR' | grep -qE '^wayland-[0-9]+\$' && ls '$XDG_RUNTIME_DIR'/sway-ipc.*.sock" ||
    fail "sway did not start"
WAYLAND_DISPLAY=$(find_socket)
SWAYSOCK=$(find_ipc)
export WAYLAND_DISPLAY SWAYSOCK
wait_for 10 swaymsg -t get_outputs || fail "sway does not answer"

export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
launcher=""
for f in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$f" ] && launcher=$f && break
done
[ -n "$launcher" ] || fail "at-spi-bus-launcher not found (install at-spi2-core)"
setsid "$launcher" --launch-immediately >"$WAYLAND_SESSION_DIR/atspi.log" 2>&1 &
pids+=($!); echo $! >>"$WAYLAND_SESSION_DIR/pgids"
wait_for 10 sh -c "dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus \
    org.a11y.Bus.GetAddress | grep -q unix" || fail "the accessibility bus did not start"
unset AT_SPI_BUS_ADDRESS

export QT_QPA_PLATFORM=wayland
timeout --kill-after=10 "$timeout_s" "$@" &
command_pid=$!
echo $command_pid >>"$WAYLAND_SESSION_DIR/pgids"
wait $command_pid
rc=$?
[ $rc = 124 ] && echo "wayland_session: '$*' timed out after ${timeout_s}s" >&2
alive "$sway_pid" || echo "wayland_session: sway ended during the run" >&2
exit $rc
