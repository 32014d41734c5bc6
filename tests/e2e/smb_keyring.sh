#!/usr/bin/env bash
# Passwords remembered in the desktop's Secret Service: a real
# gnome-keyring-daemon in a D-Bus session of the test's own, unlocked for it.
# Entries are kept, found, replaced and removed; the CLI takes the password of
# a share from there when there is no credentials file, and it is in no file
# in the clear. Without a session bus no keyring is offered.
set -euo pipefail

varnix="$VARNIX_BIN/cli/varnix"
core="$VARNIX_BIN/tests/varnix_core_tests"
. "$VARNIX_SOURCE/tests/e2e/lib/samba.sh"
samba_scratch
. "$VARNIX_SOURCE/tests/e2e/lib/common.sh"

for tool in dbus-run-session gnome-keyring-daemon secret-tool; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps --tests installs it)"
done

share="$work/net/127.0.0.1/VarnixJobsNW"
samba_start "$work" "$work/public" "$share" Public VarnixJobsNW || fail "no Samba server"
mkdir -p "$share/Log"
printf 'first line\n' >"$share/Log/QZLog.txt"

export VARNIX_NETWORK_ROOT=smb:// VARNIX_SMB_PORT=$SAMBA_PORT VARNIX_SMB_TIMEOUT=10
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 0700 "$XDG_RUNTIME_DIR"

# No session bus: no keyring, and nothing started to stand in for one.
(
    unset DBUS_SESSION_BUS_ADDRESS
    VARNIX_TEST_KEYRING=absent expect_exit 0 "$core" --gtest_filter='Keyring.*'
    grep -qF "[  PASSED  ] 1 test" "$work/out" || fail "keyring absent: $(cat "$work/out")"
    expect_exit 1 "$varnix" log --print --server 127.0.0.1
    grep -qF 'refused access to a guest' "$work/err" || fail "without a keyring: $(cat "$work/err")"
)

# The rest inside a session bus with an unlocked keyring.
cat >"$work/in-session.sh" <<'IN'
set -euo pipefail
. "$VARNIX_SOURCE/tests/e2e/lib/common.sh"
eval "$(echo -n keyring-pw | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL
VARNIX_TEST_KEYRING=present expect_exit 0 "$core" --gtest_filter='Keyring.*'
grep -qF "[  PASSED  ] 1 test" "$work/out" || fail "keyring: $(cat "$work/out")"

# The window's password dialog offers "Remember" and keeps what it was given.
QT_QPA_PLATFORM=offscreen VARNIX_TEST_KEYRING=present expect_exit 0 "$VARNIX_BIN/tests/ui/dialogs_smb_password_test"
grep -qF "PASS   : SmbPasswordDialogTest::remembersInTheKeyringOnlyWhenTicked" "$work/out" ||
    fail "the dialog's Remember: $(cat "$work/out")"

# An entry as the window's "Remember" keeps it (secret-tool, as a CLI user would).
echo -n "$SAMBA_PASSWORD" | secret-tool store --label="Varnix \\\\127.0.0.1\\VarnixJobsNW" \
    xdg:schema org.varnix.SmbShare share 127.0.0.1/varnixjobsnw user "$SAMBA_USER" domain ""
expect_exit 0 "$varnix" log --print --server 127.0.0.1
[ "$(cat "$work/out")" = "first line" ] || fail "log with the keyring's password: $(cat "$work/out" "$work/err")"
! grep -qF -- "$SAMBA_PASSWORD" "$work/out" "$work/err" || fail "the password was shown"

# A credentials file comes first: a wrong one is refused, not mended from the keyring.
mkdir -p "$XDG_CONFIG_HOME/varnix"
printf 'username=%s\npassword=wrong\n' "$SAMBA_USER" >"$XDG_CONFIG_HOME/varnix/smb-credentials"
chmod 0600 "$XDG_CONFIG_HOME/varnix/smb-credentials"
expect_exit 1 "$varnix" log --print --server 127.0.0.1
grep -qF 'a wrong password' "$work/err" || fail "the file first: $(cat "$work/err")"
rm "$XDG_CONFIG_HOME/varnix/smb-credentials"
IN
export core varnix work SAMBA_PASSWORD SAMBA_USER
dbus-run-session -- bash "$work/in-session.sh" || fail "in the D-Bus session"

# Kept by the keyring, not in the clear in any file.
! grep -rqaF -- "$SAMBA_PASSWORD" "$HOME" "$XDG_CONFIG_HOME" || fail "the password is in a file: $(grep -rlaF -- "$SAMBA_PASSWORD" "$HOME" "$XDG_CONFIG_HOME")"
! grep -rqaF -- "second secret" "$HOME" "$XDG_CONFIG_HOME" || fail "a kept password is in a file"
echo "smb keyring: ok"
