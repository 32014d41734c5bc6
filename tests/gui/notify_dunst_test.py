#!/usr/bin/python3
"""`varnix notify` with a real notification service: dunst on the session bus
of a throw-away desktop, a running varnix-testserver, and jobs sent with the
command-line client.

- a completed, an aborted and a failed job are each told once, with the job's
  name, the server's word for its end and the server, the failure critical
  (as the bus carries the calls), although two agents run (the second waits in
  line for the bus name), and dunst shows each;
- the notification's action opens varnix-client's status dialog on that
  server (seen through AT-SPI).

With VARNIX_NOTIFY_SCREENSHOT=FILE the screen holding a notification is saved
there (the user guide's picture).

Run inside tests/gui/x_session.sh with VARNIX_BIN (the build folder) set.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from gi.repository import Gio, GLib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_util as a  # noqa: E402

VARNIX, TESTSERVER, CLIENT = a.VARNIX, a.TESTSERVER, a.CLIENT

work = tempfile.mkdtemp(prefix="varnix-notify-")
# The window program the agent starts is first shown to write down the
# descriptors it was given (none of the agent's).
LIST_FDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "lib", "list-fds")
env = a.scratch_env(work, VARNIX_CLIENT=LIST_FDS, VARNIX_TEST_FDS_THEN=CLIENT,
                    VARNIX_TEST_FDS=os.path.join(work, "client-fds"))
processes = []

DUNSTRC = """
[global]
    font = DejaVu Sans 11
    width = 420
    offset = 16x16
    origin = top-right
    frame_width = 2
    padding = 10
    horizontal_padding = 12
    format = "<b>%s</b>\\n%b"
    icon_position = off
    show_indicators = no
[urgency_low]
    background = "#2b2b2b"
    foreground = "#ffffff"
    timeout = 0
[urgency_normal]
    background = "#2b2b2b"
    foreground = "#ffffff"
    frame_color = "#5fa8d3"
    timeout = 0
[urgency_critical]
    background = "#5a1d1d"
    foreground = "#ffffff"
    frame_color = "#ff6b6b"
    timeout = 0
"""
URGENCY = {0: "LOW", 1: "NORMAL", 2: "CRITICAL"}


def run(*args, check=True):
    done = subprocess.run([VARNIX] + list(args), env=env, capture_output=True, text=True)
    if check and done.returncode != 0:
        raise AssertionError("varnix %s failed: %s%s" % (" ".join(args), done.stdout, done.stderr))
    return done


def new_job(name, *args):
    path = os.path.join(work, name + ".qjb")
    run("new", "--name", name, "--server", "SRV", "--type", "data", *args, "-o", path,
        os.path.join(work, "src", "a.txt"))
    return path


def start_server():
    server = subprocess.Popen([TESTSERVER, "--name", "SRV", "--disc-seconds", "1",
                               "--poll-ms", "50", "--quiet"], env=env)
    processes.append(server)
    a.wait_for(lambda: run("online", "--server", "SRV", check=False).returncode == 0, 20,
               "the test server")
    return server


def dunstctl(*args):
    return subprocess.run(["dunstctl"] + list(args), env=env, capture_output=True, text=True,
                          check=True).stdout


def told():
    """(summary, body, default action) of every notification dunst has shown
    or shows."""
    dunstctl("close-all")  # shown ones go to the history
    history = json.loads(dunstctl("history"))["data"][0]
    return sorted((n["summary"]["data"], n["body"]["data"], n["default_action_name"]["data"])
                  for n in history)


def bus_call(bus, method, argument, reply="(s)"):
    """A call on the bus itself, which never starts a service."""
    return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         method, GLib.Variant("(s)", (argument,)), GLib.VariantType(reply),
                         Gio.DBusCallFlags.NONE, -1, None).unpack()[0]


def owner_pid(bus, name):
    """The process that owns name on the bus; None while nobody does."""
    try:
        return bus_call(bus, "GetConnectionUnixProcessID", bus_call(bus, "GetNameOwner", name),
                        "(u)")
    except GLib.Error:
        return None


class NotifyCalls:
    """Every Notify call on the session bus, as the bus carries it: what the
    agents asked for, whoever shows it."""

    def __init__(self):
        self._calls = []
        self._lock = threading.Lock()
        self._bus = Gio.DBusConnection.new_for_address_sync(
            os.environ["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self._bus.add_filter(self._seen)
        self._bus.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
            "BecomeMonitor",
            GLib.Variant("(asu)", (["type='method_call',interface='org.freedesktop.Notifications',"
                                    "member='Notify'"], 0)),
            None, Gio.DBusCallFlags.NONE, -1, None)

    def _seen(self, _bus, message, incoming):
        if not incoming or message.get_member() != "Notify":
            return message
        _app, _replaces, _icon, summary, body, actions, hints, _timeout = \
            message.get_body().unpack()
        with self._lock:
            self._calls.append((summary, body, URGENCY.get(hints.get("urgency", 1)),
                                "default" if "default" in actions[::2] else ""))
        return None  # a monitor answers nothing

    def calls(self):
        with self._lock:
            return sorted(self._calls)


def main():
    if not shutil.which("dunst"):
        print("dunst is not installed; skipped")
        sys.exit(77)
    for folder in ("net/SRV/VarnixJobsNW", "data", "config/dunst", "src", "state"):
        os.makedirs(os.path.join(work, folder))
    with open(env["VARNIX_REGISTRY"], "w", newline="") as f:
        f.write("[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix]\r\nDataPath=%s/data/\r\n" % work)
    with open(os.path.join(work, "src", "a.txt"), "w") as f:
        f.write("a\n")
    with open(os.path.join(work, "config", "dunst", "dunstrc"), "w") as f:
        f.write(DUNSTRC)
    wire = NotifyCalls()
    dunst = subprocess.Popen(["dunst"], env=env, stderr=subprocess.DEVNULL)
    processes.append(dunst)
    # Until this dunst owns the name, a call on it would have the bus start
    # another one, without this configuration.
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    a.wait_for(lambda: dunst.poll() is not None or owner_pid(bus, "org.freedesktop.Notifications")
               == dunst.pid, 20, "dunst to own the notification service")
    if dunst.poll() is not None:
        raise AssertionError("dunst ended (%d) before it owned the notification service"
                             % dunst.returncode)

    agents = []
    for _ in range(2):
        agent = subprocess.Popen([VARNIX, "notify"], env=env,
                                 stderr=open(os.path.join(work, "agent%d.log" % len(agents)), "w"))
        processes.append(agent)
        agents.append(agent)

    # Failed: sent while the server is not running, its data folder gone when it starts.
    run("submit", new_job("Broken"), "--yes")
    shutil.rmtree(os.path.join(work, "net", "SRV", "VarnixJobsNW", "PC7_Broken"))
    start_server()
    run("submit", new_job("Done"))
    run("submit", new_job("Stopped", "--copies", "100"))
    a.wait_for(lambda: "Recording" in run("status", "--server", "SRV").stdout, 30,
               "Stopped to start")
    run("abort", "PC7_Stopped", "--server", "SRV")

    expected = [
        ("Broken",
         "Failed: missing file Data=\\\\SRV\\VarnixJobsNW\\PC7_Broken\\Data\nServer: \\\\SRV",
         "CRITICAL", "default"),
        ("Done", "Completed\nServer: \\\\SRV", "NORMAL", "default"),
        ("Stopped", "Aborted\nServer: \\\\SRV", "NORMAL", "default"),
    ]
    try:
        a.wait_for(lambda: len(wire.calls()) >= 3, 60, "three notifications")
    except AssertionError:
        raise AssertionError("told: %r" % wire.calls()) from None
    time.sleep(11)  # two more rounds of each agent: nothing is told again
    got = wire.calls()
    if got != expected:
        raise AssertionError("told %r, not %r" % (got, expected))
    shown = [(summary, body, action) for summary, body, _urgency, action in expected]
    try:
        a.wait_for(lambda: told() == shown, 20, "dunst to show them")
    except AssertionError:
        raise AssertionError("dunst shows %r, not %r" % (told(), shown)) from None
    with open(os.path.join(work, "state", "varnix", "pending-jobs")) as f:
        left = f.read()
    if left:
        raise AssertionError("jobs still pending: %r" % left)

    # The action of a notification opens the status dialog on its server.
    run("submit", new_job("Again"))
    a.wait_for(lambda: dunstctl("count", "displayed").strip() == "1", 30, "a shown notification")
    shot = os.environ.get("VARNIX_NOTIFY_SCREENSHOT")
    if shot:
        time.sleep(0.5)
        subprocess.run(["import", "-window", "root", "-crop", "480x140+784+0", "+repage", shot],
                       env=env, check=True)
    dunstctl("action", "0")
    app = a.find_app("VarnixClient", timeout=30)
    dialog = a.find(app, name="Status of Current Server...", showing_only=True, timeout=30)
    a.find(dialog, name_contains="\\\\SRV", timeout=20)
    with open(env["VARNIX_TEST_FDS"]) as f:
        given = f.read()
    if given:
        raise AssertionError("the agent gave the window program descriptors: %r" % given)
    print("PASS")


try:
    main()
finally:
    for p in reversed(processes):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
    shutil.rmtree(work, ignore_errors=True)
