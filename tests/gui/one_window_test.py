#!/usr/bin/python3
"""One window a session, through AT-SPI: a second varnix-client with three
files (one with a blank and one with an accent in its name) hands them to the
window open already, whose job list then holds all four, and ends; a job
file handed over the same way opens its job after the question that guards
the job in hand. A single window is left.

Run inside tests/gui/x_session.sh with /usr/bin/python3; needs VARNIX_BIN.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_util as a  # noqa: E402

FILES_TITLE = "Add your files to the job..."


def rows(app):
    table = a.find(app, role="table", showing_only=True, timeout=20)
    t = table.queryTable()
    return [a.name(t.getAccessibleAt(r, 0)) for r in range(t.nRows)]


def main():
    with tempfile.TemporaryDirectory() as work:
        env = a.scratch_env(work, VARNIX_VIEWER="true")
        a.write_settings(env, "[SHARED_FOLDER]\r\nComputer=\\\\SRV1\r\n")
        os.makedirs(os.path.join(work, "net", "SRV1", "VarnixJobsNW"))
        src = os.path.join(work, "src")
        os.makedirs(src)
        names = ["first.txt", "with blank.txt", "été.txt", "fourth.txt"]
        for name in names:
            with open(os.path.join(src, name), "w") as f:
                f.write(name)
        job = os.path.join(work, "labels.qjb")
        made = subprocess.run([a.VARNIX, "new", "--name", "Labels", "--type", "print",
                               "--label-text", "x", "-o", job], env=env, capture_output=True,
                              text=True)
        assert made.returncode == 0, made.stdout + made.stderr
        first = subprocess.Popen([a.CLIENT, os.path.join(src, names[0])], env=env)
        try:
            app = a.find_app("VarnixClient", timeout=30)
            a.find(app, name=FILES_TITLE, showing_only=True, timeout=20)
            a.wait_for(lambda: rows(app) == [names[0]], 20, "the first file listed")

            # Relative names, as a shell gives them: the second start's folder counts.
            second = subprocess.run([a.CLIENT] + names[1:], env=env, cwd=src, timeout=30)
            assert second.returncode == 0, second.returncode
            a.wait_for(lambda: sorted(rows(app)) == sorted(names), 20,
                       "the handed files listed (%r)" % rows(app))

            # A job file: the job in hand holds files, so the question comes first.
            opener = subprocess.Popen([a.CLIENT, job], env=env)
            box = a.find(app, name="Alert", showing_only=True, timeout=20)
            a.click(a.find(box, role="push button", name="Yes"))
            assert opener.wait(30) == 0
            a.find(app, name="Add a print file to the job...", showing_only=True, timeout=20)
            assert first.poll() is None, "the first window ended"
            windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--class",
                                      "varnix"], capture_output=True, text=True).stdout.split()
            assert len(windows) == 1, windows
            print("one window: ok")
        finally:
            first.terminate()
            first.wait(timeout=20)


main()
