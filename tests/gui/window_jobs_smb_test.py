"""The window program end to end once more, with no mount: the test server's
share is served by a Samba server of the test's own (tests/e2e/lib/samba.sh)
and the window reaches \\\\127.0.0.1 over SMB.

Run inside tests/gui/x_session.sh with /usr/bin/python3, as window_jobs_test.
"""

import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_jobs_test as w  # noqa: E402


def start_samba(world):
    """smbd in a process group of its own; its port and the group's leader."""
    share = os.path.join(world.root, world.name, "VarnixJobsNW")
    out = subprocess.run(
        ["bash", "-c", '. "$1"; samba_start "$2" "$3" "$2/private" >&2 && echo "$SAMBA_PORT $SAMBA_PID"',
         "samba", os.path.join(w.SOURCE, "tests", "e2e", "lib", "samba.sh"), world.work, share],
        capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError("no Samba server: " + out.stderr)
    port, pid = out.stdout.split()
    return port, int(pid)


def main():
    world = w.World(server="127.0.0.1")
    port, samba = start_samba(world)
    try:
        world.env.update({"VARNIX_NETWORK_ROOT": "smb://", "VARNIX_SMB_PORT": port,
                          "VARNIX_SMB_SERVERS": "127.0.0.1"})
        return w.main(world)
    finally:
        for sig in (signal.SIGCONT, signal.SIGTERM):
            try:
                os.killpg(samba, sig)
            except ProcessLookupError:
                pass


if __name__ == "__main__":
    sys.exit(main())
