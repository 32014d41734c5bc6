#!/usr/bin/python3
"""The status and the advanced job options dialogs in a real window session,
driven through AT-SPI against a running varnix-testserver:

- two jobs are submitted with the command-line client; the status dialog,
  opened from the wizard, shows the first one's row turn to Completed, aborts
  the second from the dialog after a question that names it (Return keeps
  it) and sees it end Aborted; its job list is a table
  whose focused row is the clicked job, and again when the focus comes back;
  Tab alone goes round the dialog through the job list (on the selected
  job), the job's details and the server's state;
- the options dialog ticks DVD and Verify Disc and sets them: both reach the
  settings file, the next job starts with them, and Verify Disc is in that
  job's request (DVD is never sent to the server).

Run inside tests/gui/x_session.sh with VARNIX_BIN (the build folder) set.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_util as a  # noqa: E402

VARNIX, TESTSERVER, CLIENT = a.VARNIX, a.TESTSERVER, a.CLIENT

work = tempfile.mkdtemp(prefix="varnix-gui-")
# The viewer writes down the descriptors it was given (none of the program's).
LIST_FDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "lib", "list-fds")
env = a.scratch_env(work, VARNIX_VIEWER=LIST_FDS, VARNIX_TEST_FDS=os.path.join(work, "viewer-fds"))
settings = os.path.join(work, "data", "VarnixClient.ini")
processes = []


def run(*args):
    done = subprocess.run([VARNIX] + list(args), env=env, capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError("varnix %s failed: %s%s" % (" ".join(args), done.stdout, done.stderr))
    return done.stdout


def new_job(name, *args):
    path = os.path.join(work, name + ".qjb")
    run("new", "--name", name, "--type", "data", *args, "-o", path,
        os.path.join(work, "src", "a.txt"))
    return path


def rows(table):
    """(job name, client, status) of each row of the job list."""
    t = table.queryTable()
    return [tuple(a.name(t.getAccessibleAt(r, c)) for c in range(3)) for r in range(t.nRows)]


def focused_job(table):
    """The job name of the list's focused row, or None."""
    focused = a.focused_row(table)
    return focused[1][0] if focused else None


def wait_row(table, job, status, timeout=30):
    def look():
        return any(row[0] == job and row[2] == status for row in rows(table))
    try:
        a.wait_for(look, timeout, "%s to show %s" % (job, status))
    except AssertionError:
        raise AssertionError("%s never showed %s; rows: %r" % (job, status, rows(table))) from None


def abort_question(app):
    """The text of the Abort question box, once it shows."""
    box = a.find(app, name="Alert", showing_only=True, timeout=20)
    texts = [a.text(n) for n in a.walk(box) if a.text(n).startswith("Abort ")]
    assert texts, a.dump(box)
    return texts[0]


def main():
    for folder in ("net", "data", "config", "src"):
        os.makedirs(os.path.join(work, folder))
    with open(env["VARNIX_REGISTRY"], "w", newline="") as f:
        f.write("[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix]\r\nDataPath=%s/data/\r\n" % work)
    with open(settings, "w", newline="") as f:
        f.write("[SHARED_FOLDER]\r\nComputer=\\\\SRV\r\n")
    with open(os.path.join(work, "src", "a.txt"), "w") as f:
        f.write("a\n")

    server = subprocess.Popen([TESTSERVER, "--name", "SRV", "--disc-seconds", "1.5",
                               "--poll-ms", "50", "--quiet"], env=env)
    processes.append(server)
    a.wait_for(lambda: subprocess.run([VARNIX, "online", "--server", "SRV"], env=env,
                                      capture_output=True).returncode == 0, 20, "the test server")
    run("submit", new_job("First"))
    run("submit", new_job("Second", "--copies", "60"))

    client = subprocess.Popen([CLIENT], env=env)
    processes.append(client)
    app = a.find_app("VarnixClient", timeout=30)

    # The status dialog from the wizard's job-type screen.
    a.click(a.find(app, role="push button", name="Get Status", showing_only=True,
                   timeout=20))
    dialog = a.find(app, name="Status of Current Server...", showing_only=True, timeout=20)
    table = a.find(dialog, predicate=lambda n: n.queryTable() is not None
                   and n.queryTable().nColumns == 3, timeout=20)
    wait_row(table, "PC7_First", "Completed")

    # Abort the second job: select its row with the pointer, then "Abort".
    t = table.queryTable()
    second = next(r for r in range(t.nRows) if a.name(t.getAccessibleAt(r, 0)) == "PC7_Second")
    a.click(t.getAccessibleAt(second, 0), with_mouse=True)
    a.find(dialog, name_contains="Job: Second, Client: PC7")
    a.wait_for(lambda: focused_job(table) == "PC7_Second", 10, "the clicked row focused")
    # Abort asks first, naming the job, its client and its state; Return is No.
    a.click(a.find(dialog, role="push button", name="Abort"))
    question = abort_question(app)
    assert question.startswith("Abort PC7_Second, sent by PC7, ") and question.endswith("?"), \
        question
    a.press_keys("Return")
    a.wait_gone(app, name="Alert")
    share = os.path.join(work, "net", "SRV", "VarnixJobsNW")
    assert not [n for n in os.listdir(share) if n.endswith(".qzm")], os.listdir(share)
    assert "Aborted" not in run("status", "--server", "SRV", "--filter", "all"), "aborted on No"
    a.click(a.find(dialog, role="push button", name="Abort"))
    abort_question(app)
    a.click(a.find(a.find(app, name="Alert", showing_only=True), role="push button", name="Yes"))
    wait_row(table, "PC7_Second", "Aborted")
    # The focus back on the list lands on the selected job.
    a.find(dialog, role="push button", name="Close").queryComponent().grabFocus()
    a.wait_for(lambda: focused_job(table) is None, 10, "the focus off the list")
    table.queryComponent().grabFocus()
    a.wait_for(lambda: focused_job(table) == "PC7_Second", 10, "the selected job focused")
    # By Tab alone, once round the dialog from Close: into the job list on the
    # selected job, through the job's details and the server's state.
    close = a.find(dialog, role="push button", name="Close")
    close.queryComponent().grabFocus()
    a.wait_for(lambda: "focused" in a.states(close), 10, "Close focused")
    stops = []
    for _ in range(40):
        a.press_keys("Tab")
        a.wait_for(lambda: a.focused(dialog) is not None, 10, "a control focused")
        here = a.focused(dialog)
        if a.name(here) == "Close" and a.role(here) == "push button":
            break
        row = focused_job(table)
        stops.append("row " + row if row else "%s: %s" % (a.role(here), a.name(here)))
    entered = stops.index("row PC7_Second")
    assert "label: Aborted" in stops[entered:], stops
    assert any(s.startswith("label: Server \\\\SRV") for s in stops), stops
    assert any(s.startswith("label: ") and s.endswith(" MB") for s in stops), stops
    # The log's viewer is started with no descriptor of the window program's.
    a.click(a.find(dialog, role="push button", name="Server Log..."))
    fds = env["VARNIX_TEST_FDS"]
    a.wait_for(lambda: os.path.exists(fds), 30, "the log's viewer started")
    with open(fds) as f:
        given = f.read()
    if given:
        raise AssertionError("the viewer was given descriptors: %r" % given)
    a.click(a.find(dialog, role="push button", name="Close"))
    a.wait_gone(app, name="Status of Current Server...")

    # The options dialog on a data job: tick DVD and Verify Disc, then Set.
    a.click(a.find(app, role="push button", name="Data Job", showing_only=True))
    a.click(a.find(app, role="push button", name="Set Options", showing_only=True))
    options = a.find(app, name="Advanced Job Options...", role="dialog", showing_only=True)
    for box in ("DVD", "Verify Disc"):
        check = a.find(options, role="check box", name=box)
        if "checked" not in a.states(check):
            a.click(check)
        a.wait_for(lambda: "checked" in a.states(check), 20, box + " ticked")
    a.click(a.find(options, role="push button", name="Set"))
    a.wait_gone(app, role="dialog", name="Advanced Job Options...")

    with open(settings, newline="") as f:
        stored = f.read()
    for line in ("DVD=TRUE\r\n", "VerifyDisc=TRUE\r\n"):
        assert line in stored, "settings file lacks %r:\n%s" % (line, stored)
    third = new_job("Third")
    shown = run("show", third)
    assert "\nDVD: on\n" in shown, shown
    request = run("request", third)
    assert "VerifyDisc=YES" in request.splitlines(), request
    print("status and options dialogs: ok")


try:
    main()
finally:
    for p in reversed(processes):
        p.terminate()
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
    shutil.rmtree(work, ignore_errors=True)
