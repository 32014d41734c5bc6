#!/usr/bin/env bash
# The Wayland window test as root with the clone in a home of mode 700 (as
# /root is): the compositor's user cannot enter it, and the session must not
# need it to. A copy of what the test reads is put in such a home.
set -euo pipefail
[ "$(id -u)" = 0 ] || { echo "only as root; skipped"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
chmod 700 "$home"
clone="$home/clone"
mkdir -p "$clone/tests" "$clone/scripts" "$clone/build"
cp -r "$here" "$clone/tests/gui"
cp -r "$VARNIX_SOURCE/scripts/demo-data" "$clone/scripts/"
for program in app/varnix-client cli/varnix testserver/varnix-testserver; do
    install -D "$VARNIX_BIN/$program" "$clone/build/$program"
done
VARNIX_BIN="$clone/build" VARNIX_SOURCE="$clone" HOME="$home" \
    bash "$clone/tests/gui/wayland_session.sh" --timeout 240 -- \
    /usr/bin/python3 "$clone/tests/gui/wayland_window_test.py"
