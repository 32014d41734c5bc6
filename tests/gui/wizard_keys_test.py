#!/usr/bin/python3
"""The wizard as a keyboard user and a resized window meet it, through AT-SPI:

- Alt+N goes to the next page, where Return in the label text box breaks the
  line; Alt+W (New Job) on a page holding files asks
  first, Return keeps the job, Yes drops it;
- grown larger, the file list's "Complete Path" column takes its share of the
  new width, so long paths are no longer cut.

Run inside tests/gui/x_session.sh with /usr/bin/python3; needs VARNIX_BIN.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_util as a  # noqa: E402

FILES_TITLE = "Add your files to the job..."
PRINT_TITLE = "Add a print file to the job..."


def page(app, title):
    return a.find(app, name=title, showing_only=True, timeout=20,
                  predicate=lambda n: a.role(n) == "panel")


def rows(app):
    table = a.find(page(app, FILES_TITLE), role="table", showing_only=True)
    return table, table.queryTable().nRows


def header_width(table, column):
    header = table.queryTable().getColumnHeader(column)
    return header.queryComponent().getExtents(0).width


def question(app):
    box = a.find(app, name="Alert", showing_only=True, timeout=20)
    texts = [a.text(n) for n in a.walk(box) if "Start a new job?" in a.text(n)]
    assert texts, a.dump(box)
    return box


def main():
    with tempfile.TemporaryDirectory() as work:
        env = a.scratch_env(work, VARNIX_VIEWER="true")
        a.write_settings(env, "[SHARED_FOLDER]\r\nComputer=\\\\SRV1\r\n")
        os.makedirs(os.path.join(work, "net", "SRV1", "VarnixJobsNW"))
        deep = os.path.join(work, "src", "a rather long folder name", "and another one below it",
                            "and a third for good measure")
        os.makedirs(deep)
        source = os.path.join(deep, "minutes of the meeting.txt")
        with open(source, "w") as f:
            f.write("minutes\n")
        job = os.path.join(work, "files.qjb")
        made = subprocess.run([a.VARNIX, "new", "--name", "Files", "--type", "data", "-o", job,
                               source], env=env, capture_output=True, text=True)
        assert made.returncode == 0, made.stderr
        proc = subprocess.Popen([a.CLIENT, job], env=env)
        try:
            app = a.find_app("VarnixClient", timeout=30)
            table, count = rows(app)
            a.wait_for(lambda: rows(app)[1] == 1, 20, "the job's file listed")

            # Grown by 500 pixels, the list's paths take their share of it.
            path_before = header_width(table, 2)
            list_before = table.queryComponent().getExtents(0).width
            window = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                     str(proc.pid)], capture_output=True, text=True,
                                    check=True).stdout.split()[0]
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                                      capture_output=True, text=True, check=True).stdout
            size = dict(line.split("=") for line in geometry.split())
            subprocess.run(["xdotool", "windowsize", window, str(int(size["WIDTH"]) + 500),
                            size["HEIGHT"]], check=True)
            a.wait_for(lambda: table.queryComponent().getExtents(0).width > list_before + 300,
                       20, "the list to grow")
            grown = table.queryComponent().getExtents(0).width - list_before
            a.wait_for(lambda: header_width(table, 2) - path_before >= grown // 2, 20,
                       "the Complete Path column to take its share (%d of %d pixels)"
                       % (header_width(table, 2) - path_before, grown))

            # Alt+N is Next; Back brings the files again.
            a.press_keys("alt+n")
            page(app, PRINT_TITLE)
            # The label text box takes Return as a line break.
            box = a.find(page(app, PRINT_TITLE), role="text", showing_only=True,
                         predicate=lambda n: "multi line" in a.states(n))
            box.queryComponent().grabFocus()
            a.wait_for(lambda: "focused" in a.states(box), 10, "the label text focused")
            a.type_text("first")
            a.press_keys("Return")
            a.type_text("second")
            a.wait_for(lambda: "second" in a.text(box), 10, "the second line typed")
            assert a.text(box) == "first\nsecond", repr(a.text(box))
            page(app, PRINT_TITLE)
            a.click(a.find(app, role="push button", name="Back", showing_only=True))
            page(app, FILES_TITLE)
            assert rows(app)[1] == 1

            # New Job asks; Return is No and keeps the job.
            a.press_keys("alt+w")
            question(app)
            a.press_keys("Return")
            a.wait_gone(app, name="Alert")
            page(app, FILES_TITLE)
            assert rows(app)[1] == 1, "the job's file was dropped"

            a.press_keys("alt+w")
            box = question(app)
            a.click(a.find(box, role="push button", name="Yes"))
            a.wait_gone(app, name="Alert")
            a.find(app, role="push button", name="Data Job", showing_only=True, timeout=20)
            print("wizard keys and columns: ok")
        finally:
            proc.terminate()
            proc.wait(timeout=20)


main()
