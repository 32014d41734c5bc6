#!/usr/bin/env bash
# A job share that refuses guests, read where the window reads it: the access
# itself asks for a password (the asker the window installs), once per share
# and run, and a share probe of the server search never asks.
set -euo pipefail

core="$VARNIX_BIN/tests/varnix_core_tests"
. "$VARNIX_SOURCE/tests/e2e/lib/samba.sh"
samba_scratch
. "$VARNIX_SOURCE/tests/e2e/lib/common.sh"

share="$work/net/127.0.0.1/VarnixJobsNW"
samba_start "$work" "$work/public" "$share" Public VarnixJobsNW || fail "no Samba server"
mkdir -p "$share/Log"

# No credentials file and no keyring: only the question can give a password.
export VARNIX_NETWORK_ROOT=smb:// VARNIX_SMB_PORT=$SAMBA_PORT VARNIX_SMB_TIMEOUT=10
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
export VARNIX_TEST_SMB_USER="$SAMBA_USER" VARNIX_TEST_SMB_PASSWORD="$SAMBA_PASSWORD"
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"

# Each in a run of its own: what a run asked stays asked.
for test in ProbeNeverAsksAndAGivenPasswordOpensTheShareAskingOnce \
    ACancelledQuestionIsNotAskedAgainInTheRun; do
    expect_exit 0 "$core" --gtest_filter="SmbShareAsks.$test"
    grep -qF "[  PASSED  ] 1 test" "$work/out" || fail "$test did not run: $(cat "$work/out")"
done
# The window's asker: the dialog on the windows' thread for a read on another.
QT_QPA_PLATFORM=offscreen expect_exit 0 "$VARNIX_BIN/tests/ui/dialogs_smb_password_test"
grep -qF "PASS   : SmbPasswordDialogTest::aShareReadOnAnotherThreadAsksOnTheWindowsThreadOnce" "$work/out" ||
    fail "the window's asker: $(cat "$work/out")"
echo "smb ask: ok"
