#!/usr/bin/env bash
# The data copy into a share over SMB with several files in flight: contents,
# the order against a file placed after it, replacing, a cancel and a failure
# (tests/core/platform_smb_copy_test.cpp, against a Samba server of its own).
set -euo pipefail

core="$VARNIX_BIN/tests/varnix_core_tests"
. "$VARNIX_SOURCE/tests/e2e/lib/samba.sh"
samba_scratch
. "$VARNIX_SOURCE/tests/e2e/lib/common.sh"

samba_start "$work" "$work/share" "$work/private" || fail "no Samba server"
export VARNIX_NETWORK_ROOT=smb:// VARNIX_SMB_PORT=$SAMBA_PORT VARNIX_SMB_TIMEOUT=10
export XDG_CONFIG_HOME="$work/config" VARNIX_TEST_SMB_COPY_FOLDER="$work/share"
# Several at once, and one after another as with VARNIX_SMB_PARALLEL=1.
for parallel in 8 1; do
    VARNIX_SMB_PARALLEL=$parallel expect_exit 0 "$core" --gtest_filter='SmbCopy.*'
    grep -qF "[  PASSED  ] 5 tests" "$work/out" || fail "with $parallel in flight: $(cat "$work/out")"
done
echo "smb copy: ok"
