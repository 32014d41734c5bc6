"""The window program seen through the accessibility bus: it registers, its
picture buttons are there by name, and pressing one moves the wizard on.

Run inside tests/gui/x_session.sh with /usr/bin/python3; needs VARNIX_BIN.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_util as a  # noqa: E402


def main():
    with tempfile.TemporaryDirectory() as work:
        env = a.scratch_env(work)
        a.write_settings(env, "[SHARED_FOLDER]\r\nComputer=\\\\SRV1\r\n")
        proc = subprocess.Popen([a.CLIENT], env=env)
        try:
            app = a.find_app("VarnixClient", timeout=30)
            data = a.find(app, role="push button", name="Data Job", showing_only=True, timeout=30)
            a.click(data)
            a.find(app, name="Add your files to the job...", timeout=15)
            a.find(app, role="push button", name="Next", showing_only=True, timeout=15)
        finally:
            proc.terminate()
            proc.wait(timeout=20)
    print("accessibility smoke check passed")


if __name__ == "__main__":
    main()
