#!/usr/bin/env bash
# The Debian package made from the tree, checked by scripts/check-package:
# lintian clean, and an install that runs and purges leaving nothing.
set -euo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$VARNIX_BIN" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
bash "$VARNIX_SOURCE/scripts/check-package" "$work"/out/*.deb "$work"/out/*.ddeb
