#!/usr/bin/env bash
# The share operations over SMB against a Samba server of the test's own: the
# behaviours every share keeps, and why an access was refused
# (tests/core/share_*_test.cpp).
set -euo pipefail

core="$VARNIX_BIN/tests/varnix_core_tests"
. "$VARNIX_SOURCE/tests/e2e/lib/samba.sh"
samba_scratch
. "$VARNIX_SOURCE/tests/e2e/lib/common.sh"

samba_start "$work" "$work/share" "$work/private" || fail "no Samba server"
export VARNIX_NETWORK_ROOT=smb:// VARNIX_SMB_PORT=$SAMBA_PORT VARNIX_SMB_TIMEOUT=10
export XDG_CONFIG_HOME="$work/config" VARNIX_TEST_SMB_SHARE_FOLDER="$work/share"
expect_exit 0 "$core" --gtest_filter='SmbRefusal.*:*ShareContract*'
grep -q "PASSED" "$work/out" || fail "$(cat "$work/out")"
! grep -q "SKIPPED" "$work/out" || fail "skipped: $(cat "$work/out")"
echo "smb share: ok"
