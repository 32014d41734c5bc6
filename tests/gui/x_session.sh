#!/usr/bin/env bash
# Runs one command inside a throw-away desktop session: Xvfb on a free display,
# the openbox window manager, a private D-Bus session bus and the AT-SPI
# accessibility bus. Everything started here is torn down when the command
# ends, fails, times out or the script is interrupted.
#
#   tests/gui/x_session.sh [--timeout SECONDS] [--size WxH] [--no-wm] [--no-atspi] \
#       -- COMMAND [ARGS...]
#
# Exit status: the command's; 124 when it timed out; 77 when Xvfb or openbox
# is missing (give the ctest entry SKIP_RETURN_CODE 77); 70 when the session
# could not be started.
#
# The command sees DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, QT_QPA_PLATFORM=xcb (an offscreen setting from outside is
# dropped), QT_ACCESSIBILITY=1 and QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 so Qt
# programs show up on the accessibility bus, and X_SESSION_DIR, a scratch
# folder removed afterwards (screenshots, logs; the helpers' own logs are
# there as xvfb.log, openbox.log, dbus.log, atspi.log). The accessibility
# bus's own address is in X_SESSION_ATSPI_ADDRESS (for dbus-send --bus=...).
#
# Accessibility tests are Python with pyatspi: run them with Debian's
# /usr/bin/python3 (the one python3-pyatspi installs into) and import
# tests/gui/atspi_util.py, e.g.
#
#   tests/gui/x_session.sh --timeout 120 -- /usr/bin/python3 tests/gui/my_test.py
set -uo pipefail

timeout_s=300
size=1280x1024
want_wm=1
want_atspi=1
while [ $# -gt 0 ]; do
    case "$1" in
        --timeout) timeout_s=$2; shift 2 ;;
        --size) size=$2; shift 2 ;;
        --no-wm) want_wm=0; shift ;;
        --no-atspi) want_atspi=0; shift ;;
        --) shift; break ;;
        -*) echo "x_session: unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "x_session: no command given" >&2; exit 2; }

command -v Xvfb >/dev/null || { echo "x_session: Xvfb is not installed; skipped" >&2; exit 77; }
if [ $want_wm = 1 ] && ! command -v openbox >/dev/null; then
    echo "x_session: openbox is not installed; skipped" >&2
    exit 77
fi

. "$(dirname "$0")/session_lib.sh"
session_begin x_session
X_SESSION_DIR=$SESSION_DIR
export X_SESSION_DIR

# Xvfb picks a free display itself and writes its number once it accepts clients.
exec 3>"$X_SESSION_DIR/display"
setsid Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset \
    >"$X_SESSION_DIR/xvfb.log" 2>&1 &
pids+=($!); echo $! >>"$X_SESSION_DIR/pgids"
exec 3>&-
wait_for 20 grep -q '[0-9]' "$X_SESSION_DIR/display" || fail "Xvfb did not start"
DISPLAY=:$(tr -dc '0-9' <"$X_SESSION_DIR/display")
export DISPLAY

export XDG_RUNTIME_DIR="$X_SESSION_DIR/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

setsid dbus-daemon --session --nofork --nopidfile --print-address=4 \
    4>"$X_SESSION_DIR/dbus-address" >"$X_SESSION_DIR/dbus.log" 2>&1 &
pids+=($!); echo $! >>"$X_SESSION_DIR/pgids"
wait_for 10 grep -q . "$X_SESSION_DIR/dbus-address" || fail "the session bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$X_SESSION_DIR/dbus-address")
export DBUS_SESSION_BUS_ADDRESS

if [ $want_wm = 1 ]; then
    setsid openbox --sm-disable >"$X_SESSION_DIR/openbox.log" 2>&1 &
    pids+=($!); echo $! >>"$X_SESSION_DIR/pgids"
    wait_for 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
        fail "openbox did not take the screen"
fi

export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
if [ $want_atspi = 1 ]; then
    launcher=""
    for f in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
        [ -x "$f" ] && launcher=$f && break
    done
    [ -n "$launcher" ] || fail "at-spi-bus-launcher not found (install at-spi2-core)"
    setsid "$launcher" --launch-immediately >"$X_SESSION_DIR/atspi.log" 2>&1 &
    pids+=($!); echo $! >>"$X_SESSION_DIR/pgids"
    get_address() {
        dbus-send --session --dest=org.a11y.Bus --print-reply=literal /org/a11y/bus \
            org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' \n'
    }
    wait_for 10 sh -c "dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus \
        org.a11y.Bus.GetAddress | grep -q unix" || fail "the accessibility bus did not start"
    # Qt 6.4 connects to a bus named in AT_SPI_BUS_ADDRESS but never registers
    # there; found through the session bus it does. pyatspi finds it either way.
    X_SESSION_ATSPI_ADDRESS=$(get_address)
    export X_SESSION_ATSPI_ADDRESS
fi
unset AT_SPI_BUS_ADDRESS

export QT_QPA_PLATFORM=xcb
# The command gets its own process group through timeout, so whatever it
# starts ends with it on a timeout. Waiting in the background lets a signal
# to this script run the cleanup at once.
timeout --kill-after=10 "$timeout_s" "$@" &
command_pid=$!
echo $command_pid >>"$X_SESSION_DIR/pgids"
wait $command_pid
rc=$?
[ $rc = 124 ] && echo "x_session: '$*' timed out after ${timeout_s}s" >&2
exit $rc
