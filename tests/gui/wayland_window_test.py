"""The window program under a Wayland compositor (sway, headless), driven
through the accessibility bus: a message box stays above the wizard when the
wizard is clicked, and a job built in the wizard is submitted to a running test
server, which completes it. Then the same window follows a dark KDE colour
scheme (kdeglobals).

Run inside tests/gui/wayland_session.sh with /usr/bin/python3; VARNIX_BIN and
VARNIX_SOURCE say where the programs are. With VARNIX_WAYLAND_SHOTS set, the
screenshots are kept there (scripts/screenshots uses it).

sway's headless output has no pointer device, so a click on the wizard is what
the compositor makes of one: the wizard focused and raised (swaymsg focus).
"""

import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_util as a  # noqa: E402
import window_jobs_test as jobs  # noqa: E402

SHOTS = os.environ.get("VARNIX_WAYLAND_SHOTS")


def sway_tree():
    out = subprocess.run(["swaymsg", "-t", "get_tree", "-r"], capture_output=True, text=True,
                         check=True)
    return json.loads(out.stdout)


def windows(pid):
    """The client's windows as sway knows them: (name, rect of the window's
    own surface, focused), bottom of the stack first (sway lists tiled windows
    first, then floating ones in stacking order)."""
    found = []

    def rec(node):
        if node.get("pid") == pid:
            inner = node.get("window_rect") or {"x": 0, "y": 0}
            rect = dict(node["rect"])
            if node.get("window_rect"):
                rect = {"x": rect["x"] + inner["x"], "y": rect["y"] + inner["y"],
                        "width": inner["width"], "height": inner["height"]}
            found.append((node.get("name") or "", rect, node.get("focused", False)))
        for key in ("nodes", "floating_nodes"):
            for child in node.get(key, []):
                rec(child)

    rec(sway_tree())
    return found


def shot(path, rect=None):
    args = ["grim"]
    if rect:
        args += ["-g", "%d,%d %dx%d" % (rect["x"], rect["y"], rect["width"], rect["height"])]
    subprocess.run(args + [path], check=True)
    with open(path, "rb") as f:
        return f.read()


def keep(path, name):
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        shutil.copy(path, os.path.join(SHOTS, name))


def window_shot(world, pid, title, name):
    """A screenshot of the client's window of that title."""
    rect = a.wait_for(lambda: next((r for n, r, _ in windows(pid) if n == title), None),
                      10, "the window %r in sway's tree" % title)
    path = os.path.join(world.work, name)
    shot(path, rect)
    keep(path, name)
    return path


def box_stays_above_the_clicked_wizard(app, world):
    """Start Over on the submit page asks a question; the wizard clicked
    meanwhile must not cover the box, which keeps the keyboard's answer."""
    a.click(jobs.button(app, "Print Job"))
    jobs.text_field(app, "Insert text to be printed with a standard template...")
    a.set_text(jobs.text_field(app, "Insert text to be printed with a standard template..."),
               "Wayland disc")
    a.click(jobs.button(app, "Next"))
    a.set_text(jobs.text_field(app, "Job Name:"), "Wayland")
    a.click(jobs.button(app, "New Job"))
    pid = world.client.pid
    box = a.wait_for(lambda: next(((n, r) for n, r, _ in windows(pid) if n == "Alert"), None),
                     20, "the question box in sway's tree")
    print("windows before the click: %r" % windows(pid))
    # The wizard: the client's largest window (it has no splash window of its own).
    wizard = max(((n, r) for n, r, _ in windows(pid) if n != "Alert"),
                 key=lambda w: w[1]["width"] * w[1]["height"])
    before = os.path.join(world.work, "box-before.png")
    again = os.path.join(world.work, "box-again.png")

    def drawn():
        # Two shots alike: the box has been drawn, not caught as it paints.
        shot(before, box[1])
        time.sleep(0.2)
        return shot(again, box[1]) and changed_share(before, again) < 0.01

    a.wait_for(drawn, 10, "the question box drawn")
    # The click on the wizard, as the compositor takes it.
    subprocess.run(["swaymsg", "[title=\"^%s$\"] focus" % wizard[0].replace('"', '\\"')],
                   capture_output=True, check=False)
    subprocess.run(["swaymsg", "seat seat0 cursor set %d %d" % (wizard[1]["x"] + 20,
                                                             wizard[1]["y"] + 20)],
                   capture_output=True, check=False)
    print("windows after the click: %r" % windows(pid))
    order = [n for n, _, _ in windows(pid)]
    assert order.index("Alert") > order.index(wizard[0]), \
        "the box went beneath the wizard: %r" % order
    after = os.path.join(world.work, "box-after.png")
    # The box shows where it stood (an inactive window may draw its default
    # button a little differently: a few pixels may change, not the box).
    a.wait_for(lambda: shot(after, box[1]) and changed_share(before, after) < 0.05, 20,
               "the box to show where it stood once the wizard was clicked (changed: %.2f)"
               % changed_share(before, after))
    full = os.path.join(world.work, "wayland_question.png")
    shot(full)
    keep(full, "wayland_question.png")
    # Still the box that answers: Cancel keeps the job.
    jobs.answer(app, "Do you want to save your job before starting over?", "Cancel")


def submit_and_complete(app, world):
    # Tiled by sway, the wizard has grown to the whole output.
    window_shot(world, world.client.pid, "Print!", "wayland_wizard_submit.png")
    jobs.submit_from_submit_page(app, "Wayland", "Print!")
    a.wait_for(lambda: world.jobs().get("PC7_Wayland") == "Completed", 60,
               "the job to complete (seen: %r)" % world.jobs())


def follows_a_dark_kde_scheme(world):
    """KDE's colour scheme, read by Qt from kdeglobals: the wizard is drawn dark."""
    config = world.env["XDG_CONFIG_HOME"]
    os.makedirs(config, exist_ok=True)
    colours = {"Window": ("42,46,50", "252,252,252"), "View": ("27,30,32", "252,252,252"),
               "Button": ("49,54,59", "252,252,252"), "Selection": ("61,174,233", "252,252,252"),
               "Tooltip": ("49,54,59", "252,252,252")}
    with open(os.path.join(config, "kdeglobals"), "w") as f:
        for group, (back, fore) in colours.items():
            f.write("[Colors:%s]\nBackgroundNormal=%s\nForegroundNormal=%s\n\n"
                    % (group, back, fore))
    env = dict(world.env, XDG_CURRENT_DESKTOP="KDE", KDE_SESSION_VERSION="5",
               KDE_FULL_SESSION="true")
    client = subprocess.Popen([jobs.CLIENT], env=env)
    try:
        rect = a.wait_for(lambda: next((r for n, r, _ in windows(client.pid)
                                        if "job type" in n), None),
                          30, "the dark wizard")
        path = os.path.join(world.work, "wayland_dark.png")
        # Drawn (its light words and pictures there) and dark around them.
        a.wait_for(lambda: shot(path, rect) and dark_share(path) > 0.6
                   and dark_share(path, "70%") < 0.99, 20,
                   "the wizard to be drawn in the scheme's dark colours")
        # The picture kept for the user guide without the start picture over it.
        time.sleep(3)
        whole = os.path.join(world.work, "wayland_dark_screen.png")
        shot(whole)
        keep(whole, "wayland_dark.png")
    finally:
        client.terminate()
        client.wait(10)


def changed_share(first, second):
    """The share of pixels that differ between two pictures of one size."""
    out = subprocess.run(["compare", "-metric", "AE", "-fuzz", "8%", first, second, "null:"],
                         capture_output=True, text=True)
    try:
        with open(first, "rb"):
            pass
        size = subprocess.run(["identify", "-format", "%[fx:w*h]", first], capture_output=True,
                              text=True).stdout
        return float(out.stderr.split()[0]) / float(size)
    except (ValueError, IndexError, OSError):
        return 1.0


def dark_share(path, below="30%"):
    """The share of the picture's pixels darker than `below`."""
    out = subprocess.run(["convert", path, "-colorspace", "Gray", "-threshold", below,
                          "-format", "%[fx:1-mean]", "info:"], capture_output=True, text=True)
    try:
        return float(out.stdout)
    except ValueError:
        return 0.0


def main():
    world = jobs.World(server="WLSRV")
    try:
        world.start_server()
        app = world.start_client()
        box_stays_above_the_clicked_wizard(app, world)
        submit_and_complete(app, world)
        world.client.terminate()
        world.client.wait(10)
        follows_a_dark_kde_scheme(world)
        print("wayland window: ok")
        return 0
    finally:
        world.close()


if __name__ == "__main__":
    sys.exit(main())
