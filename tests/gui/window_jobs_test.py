"""The window program end to end, driven through the accessibility bus: a data
job and a print-only job with a typed label are built in the wizard and
submitted to a running test server, which completes both.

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

BIN = os.environ["VARNIX_BIN"]
SOURCE = os.environ["VARNIX_SOURCE"]
VARNIX = os.path.join(BIN, "cli", "varnix")
TESTSERVER = os.path.join(BIN, "testserver", "varnix-testserver")
CLIENT = os.path.join(BIN, "app", "varnix-client")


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
        self.env = dict(os.environ)
        self.env.update({
            "VARNIX_NETWORK_ROOT": self.root,
            "VARNIX_REGISTRY": os.path.join(self.work, "registry.ini"),
            "VARNIX_COMPUTERNAME": "PC7",
            "XDG_CONFIG_HOME": os.path.join(self.work, "config"),
            "HOME": os.path.join(self.work, "home"),
        })
        os.makedirs(self.root)
        os.makedirs(self.env["HOME"])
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

    def run(self, *args):
        return subprocess.run([VARNIX] + list(args), env=self.env, capture_output=True,
                              text=True)

    def start_server(self):
        self.server = subprocess.Popen(
            [TESTSERVER, "--name", self.name, "--root", self.root, "--disc-seconds", "0.05",
             "--poll-ms", "20", "--quiet"], env=self.env)
        a.wait_for(lambda: self.run("online", "--server", self.name).returncode == 0, 10,
                   "the test server to be online")
        assert self.run("settings", "--server", "\\\\" + self.name).returncode == 0

    def start_client(self):
        self.client = subprocess.Popen([CLIENT], env=self.env)
        return a.find_app("VarnixClient", timeout=30)

    def visible_windows(self):
        """How many windows of the client are mapped (a popup menu is one)."""
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                              str(self.client.pid)], capture_output=True, text=True)
        return len(out.stdout.split())

    def jobs(self):
        out = self.run("status", "--server", self.name, "--filter", "all", "--json")
        if out.returncode != 0:
            return {}
        return {job["id"]: job["status"] for job in json.loads(out.stdout)["jobs"]}

    def close(self):
        for proc in (self.client, self.server):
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


def text_field(app, label):
    return a.find(app, role="text", name=label, showing_only=True)


def submit_from_submit_page(app, job_name, send_label):
    a.set_text(text_field(app, "Job Name:"), job_name)
    a.click(button(app, send_label))
    answer(app, "your job has been submitted", "No")


def print_only_job(app):
    a.click(button(app, "Print Only"))
    label = text_field(app, "Insert text to be printed with a standard template...")
    a.set_text(label, "Window test disc\nPrinted only")
    a.click(button(app, "Next"))
    submit_from_submit_page(app, "PrintJob", "Print")


def data_job(app, world):
    a.click(button(app, "Data"))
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
        x, y = a.center(a.find(app, role="tree", showing_only=True))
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
    submit_from_submit_page(app, "DataJob", "Go...")


def main(world=None):
    world = world or World()
    try:
        world.start_server()
        app = world.start_client()
        print_only_job(app)
        # A new job: Start Over asks about saving on the submit page.
        a.click(button(app, "Start Over..."))
        answer(app, "Do you want to save your job before starting over?", "No")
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
