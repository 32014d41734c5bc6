"""The window program end to end, driven through the accessibility bus: a data
job and a print-only job with a typed label are built in the wizard and
submitted to a running test server, which completes both. On the way: Save...
saves what the submit page shows, a priority out of range is refused with
nothing placed, and (on a mounted network root) a job file saved for another
server goes where the window says, while Start Over returns to the current one.

Run inside tests/gui/x_session.sh with /usr/bin/python3; VARNIX_BIN (the build
folder) and VARNIX_SOURCE (the source folder) say where the programs are.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_util as a  # noqa: E402

SOURCE = os.environ["VARNIX_SOURCE"]
VARNIX, TESTSERVER, CLIENT = a.VARNIX, a.TESTSERVER, a.CLIENT


def write(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="") as f:
        f.write(content)


class World:
    """A network root with the test server (SRV) on it, this computer called
    PC7, a data folder with the sample label files, and files to send."""

    def __init__(self, server="SRV"):
        self.work = tempfile.mkdtemp(prefix="varnix-window-")
        self.name = server
        self.root = os.path.join(self.work, "net")
        self.env = a.scratch_env(self.work)
        os.makedirs(self.root)
        data = os.path.join(self.work, "data")
        os.makedirs(data)
        for name in ("VarnixSample.std", "VarnixSample.txt"):
            shutil.copy(os.path.join(SOURCE, "scripts", "demo-data", name), data)
        write(self.env["VARNIX_REGISTRY"],
              "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix]\r\nDataPath=%s/\r\n" % data)
        self.src = os.path.join(self.work, "src")
        # An accented name: the job holds it in the server's code page.
        write(os.path.join(self.src, "Protokoll f\u00fcr K\u00e4the.txt"), "Minutes of the meeting\n")
        write(os.path.join(self.src, "photos", "beach.jpg"), "x" * 200000)
        self.server = None
        self.client = None
        self.others = []

    def run(self, *args):
        return subprocess.run([VARNIX] + list(args), env=self.env, capture_output=True,
                              text=True)

    def start_server(self):
        self.server = self.start_test_server(self.name)
        assert self.run("settings", "--server", "\\\\" + self.name).returncode == 0

    def start_test_server(self, name):
        server = subprocess.Popen(
            [TESTSERVER, "--name", name, "--root", self.root, "--disc-seconds", "0.05",
             "--poll-ms", "20", "--quiet"], env=self.env)
        a.wait_for(lambda: self.run("online", "--server", name).returncode == 0, 10,
                   "the test server %s to be online" % name)
        return server

    def start_client(self):
        self.client = subprocess.Popen([CLIENT], env=self.env)
        return a.find_app("VarnixClient", timeout=30)

    def visible_windows(self):
        """How many windows of the client are mapped (a popup menu is one)."""
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                              str(self.client.pid)], capture_output=True, text=True)
        return len(out.stdout.split())

    def jobs(self, server=None):
        out = self.run("status", "--server", server or self.name, "--filter", "all", "--json")
        if out.returncode != 0:
            return {}
        return {job["id"]: job["status"] for job in json.loads(out.stdout)["jobs"]}

    def close(self):
        for proc in [self.client, self.server] + self.others:
            if proc and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
        shutil.rmtree(self.work, ignore_errors=True)


def button(app, label, timeout=a.DEFAULT_TIMEOUT):
    return a.find(app, role="push button", name=label, showing_only=True, timeout=timeout)


def answer(app, question_part, reply):
    """Answers the message box whose text holds question_part."""
    box = a.find(app, predicate=lambda n: a.role(n) in ("alert", "dialog")
                 and any(question_part in a.text(c) or question_part in a.name(c)
                         for c in a.walk(n)),
                 showing_only=True, timeout=30)
    a.click(a.find(box, role="push button", name=reply))
    a.wait_gone(app, role=a.role(box), name=a.name(box))


def set_field(acc, value):
    """Types value into a text field; a spin button takes it as its value."""
    if a.role(acc) == "spin button":
        acc.queryValue().currentValue = float(value)
    else:
        a.set_text(acc, value)


def text_field(app, label):
    # Priority and Copies are spin buttons.
    return a.find(app, name=label, showing_only=True,
                  predicate=lambda n: a.role(n) in ("text", "spin button"))


def submit_from_submit_page(app, job_name, send_label):
    a.set_text(text_field(app, "Job Name:"), job_name)
    a.click(button(app, send_label))
    answer(app, "your job has been submitted", "No")


def file_dialog(app, title, path, accept):
    """Types path into the file dialog of that title and accepts it."""
    dialog = a.find(app, role="dialog", name=title, showing_only=True, timeout=30)
    a.set_text(a.find(dialog, role="text", name_contains="File name", showing_only=True), path)
    a.click(a.find(dialog, role="push button", name=accept, showing_only=True))
    a.wait_gone(app, role="dialog", name=title)


def shown_server(app, server):
    """The wizard's server label shows server."""
    a.find(app, role="label", name="Server " + server, showing_only=True)


def save_what_was_typed(app, world):
    """On the submit page: the name, priority and copies typed are the ones
    Save... proposes and writes."""
    a.set_text(text_field(app, "Job Name:"), "Typed")
    set_field(text_field(app, "Priority:"), "2")
    set_field(text_field(app, "Copies:"), "3")
    a.click(button(app, "Save"))
    dialog = a.find(app, role="dialog", name="Save As", showing_only=True, timeout=30)
    name_box = a.find(dialog, role="text", name_contains="File name", showing_only=True)
    assert a.text(name_box) == "Typed.qjb", a.text(name_box)
    saved = os.path.join(world.work, "typed.qjb")
    file_dialog(app, "Save As", saved, "Save")
    a.wait_for(lambda: os.path.exists(saved), 10, "the job file")
    shown = json.loads(world.run("show", saved, "--json").stdout)
    fields = {k: shown.get(k) for k in ("JobID", "Importance", "Copies")}
    assert fields == {"JobID": "Typed", "Importance": 2, "Copies": 3}, shown


def refuse_priority_12(app, world):
    """Priority 12 is refused where it was typed; nothing reaches the server."""
    a.set_text(text_field(app, "Job Name:"), "Refused")
    set_field(text_field(app, "Priority:"), "12")
    a.click(button(app, "Print!"))
    answer(app, "Please enter an integer between 0 and 9.", "OK")
    time.sleep(1)
    share = os.path.join(world.root, world.name, "VarnixJobsNW")
    assert not any(n.startswith("PC7_Refused") for n in os.listdir(share)), os.listdir(share)
    assert "PC7_Refused" not in world.jobs(), world.jobs()
    set_field(text_field(app, "Priority:"), "4")


def job_for_another_server(app, world):
    """A job file saved for SRV2 goes to SRV2, which the window shows while
    the job is in hand; Start Over shows the current server again."""
    world.others.append(world.start_test_server("SRV2"))
    elsewhere = dict(world.env)
    elsewhere["VARNIX_REGISTRY"] = os.path.join(world.work, "registry-srv2.ini")
    data = os.path.join(world.work, "data-srv2")
    os.makedirs(data)
    write(elsewhere["VARNIX_REGISTRY"],
          "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix]\r\nDataPath=%s/\r\n" % data)
    job = os.path.join(world.work, "elsewhere.qjb")
    for args in (["settings", "--server", "\\\\SRV2"],
                 ["new", "--type", "print", "--name", "Elsewhere", "--label-text", "Other",
                  "-o", job]):
        done = subprocess.run([VARNIX] + args, env=elsewhere, capture_output=True, text=True)
        assert done.returncode == 0, done.stderr

    a.click(button(app, "Open Job"))
    file_dialog(app, "Open", job, "Open")
    shown_server(app, "\\\\SRV2")
    a.click(button(app, "Next"))
    shown_server(app, "\\\\SRV2")
    a.click(button(app, "Print!"))
    answer(app, "your job has been submitted", "No")
    a.wait_for(lambda: world.jobs("SRV2").get("PC7_Elsewhere") == "Completed", 60,
               "the loaded job to complete on SRV2 (seen: %r)" % world.jobs("SRV2"))
    assert "PC7_Elsewhere" not in world.jobs(), world.jobs()
    a.click(button(app, "New Job"))
    answer(app, "Do you want to save your job before starting over?", "No")
    shown_server(app, "\\\\" + world.name)


def print_only_job(app, world):
    a.click(button(app, "Print Job"))
    label = text_field(app, "Insert text to be printed with a standard template...")
    a.set_text(label, "Window test disc\nPrinted only")
    a.click(button(app, "Next"))
    save_what_was_typed(app, world)
    refuse_priority_12(app, world)
    submit_from_submit_page(app, "PrintJob", "Print!")


def data_job(app, world):
    a.click(button(app, "Data Job"))
    # The list's menu: its first item, Add Files..., opens the file dialog,
    # where a path is typed. Qt does not put popup menus on the accessibility
    # bus, so the item is chosen by key, once the menu's own window is mapped
    # (keys sent before it go to the page). While the dialog is coming up the
    # wizard takes no clicks, so no menu maps and no key is pressed.

    # Known by its title: the wizard's own name changes with its page, so a
    # dialog with a name not seen before may be the wizard itself.
    def new_dialogs():
        return [d for d in a.find_all(app, role="dialog", showing_only=True)
                if a.name(d) == "Open"]

    def file_dialog():
        found = new_dialogs()
        if found:
            return found[0]
        windows = world.visible_windows()
        x, y = a.center(a.find(app, role="table", showing_only=True))
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "3"], check=True)
        deadline = time.monotonic() + 3
        while world.visible_windows() <= windows and time.monotonic() < deadline:
            time.sleep(0.1)
        if world.visible_windows() > windows:
            a.press_keys("Down", "Return")
        time.sleep(0.5)
        found = new_dialogs()
        return found[0] if found else None

    dialog = a.wait_for(file_dialog, 30, "the file dialog from the list's menu")
    name_box = a.find(dialog, role="text", name_contains="File name", showing_only=True)
    a.set_text(name_box, os.path.join(world.src, "Protokoll f\u00fcr K\u00e4the.txt"))
    a.click(a.find(dialog, role="push button", name="Open", showing_only=True))
    a.wait_gone(app, role="dialog", name=a.name(dialog))
    a.click(button(app, "Next"))
    a.set_text(text_field(app, "Insert text to be printed with a standard template..."),
               "Window test data f\u00fcr K\u00e4the")
    a.click(button(app, "Next"))
    submit_from_submit_page(app, "DataJob", "Burn!")


def main(world=None):
    world = world or World()
    try:
        world.start_server()
        app = world.start_client()
        print_only_job(app, world)
        # A new job: Start Over asks about saving on the submit page.
        a.click(button(app, "New Job"))
        answer(app, "Do you want to save your job before starting over?", "No")
        if world.env["VARNIX_NETWORK_ROOT"] == world.root:
            job_for_another_server(app, world)
        data_job(app, world)

        a.wait_for(lambda: world.jobs().get("PC7_PrintJob") == "Completed"
                   and world.jobs().get("PC7_DataJob") == "Completed", 60,
                   "both jobs to complete (seen: %r)" % world.jobs())
        print("window jobs: ok")
        return 0
    finally:
        world.close()


if __name__ == "__main__":
    sys.exit(main())
