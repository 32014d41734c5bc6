"""Small helpers for accessibility end-to-end tests of the window program.

Run the test inside tests/gui/x_session.sh with Debian's /usr/bin/python3
(pyatspi is installed for that one), start the program with the session's
environment, then find and drive its controls through AT-SPI:

    import subprocess, sys
    sys.path.insert(0, os.path.dirname(__file__))  # or set PYTHONPATH
    import atspi_util as a

    proc = subprocess.Popen([binary])
    app = a.find_app("VarnixClient", timeout=20)    # the application's name
    next_button = a.find(app, role="push button", name="Next")
    a.click(next_button)
    label = a.find(app, role="label", name_contains="Drag and Drop")
    print(a.text(label))
    a.wait_gone(app, role="dialog", name="Searching for Varnix Servers")

Every finder waits (polling the tree) up to its timeout and raises
AssertionError naming what it looked for, with a dump of the tree, so a test
fails with a readable message rather than hanging. Roles are AT-SPI role
names as getRoleName() gives them: "push button", "label", "text",
"check box", "radio button", "combo box", "list", "list item", "page tab",
"dialog", "frame", "window", "alert", "menu item", ...
"""

import os
import subprocess
import time

import pyatspi

DEFAULT_TIMEOUT = 10.0
POLL = 0.1

# The build's programs (VARNIX_BIN is the build folder).
_BIN = os.environ.get("VARNIX_BIN", "")
VARNIX = os.path.join(_BIN, "cli", "varnix")
TESTSERVER = os.path.join(_BIN, "testserver", "varnix-testserver")
CLIENT = os.path.join(_BIN, "app", "varnix-client")


def scratch_env(work, **extra):
    """The environment of a run that keeps all its files in work: the network
    root, registry, settings, state and home (made here), on a computer
    called PC7."""
    os.makedirs(os.path.join(work, "home"), exist_ok=True)
    env = dict(os.environ,
               VARNIX_NETWORK_ROOT=os.path.join(work, "net"),
               VARNIX_REGISTRY=os.path.join(work, "registry.ini"),
               VARNIX_COMPUTERNAME="PC7",
               XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_STATE_HOME=os.path.join(work, "state"),
               HOME=os.path.join(work, "home"))
    env.update(extra)
    return env


def write_settings(env, text):
    """Writes the window program's settings file (CR LF lines) for env."""
    folder = os.path.join(env["XDG_CONFIG_HOME"], "varnix")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "VarnixClient.ini"), "w", newline="") as f:
        f.write(text)


def _safe(getter, default=None):
    try:
        return getter()
    except Exception:  # a node that went away while we looked at it
        return default


def name(acc):
    return _safe(lambda: acc.name, "") or ""


def role(acc):
    return _safe(lambda: acc.getRoleName(), "") or ""


def children(acc):
    count = _safe(lambda: acc.childCount, 0) or 0
    out = []
    for i in range(count):
        child = _safe(lambda: acc.getChildAtIndex(i))
        if child is not None:
            out.append(child)
    return out


def walk(root, max_depth=64):
    """Every node under root, root first (breadth first)."""
    queue = [(root, 0)]
    while queue:
        node, depth = queue.pop(0)
        yield node
        if depth < max_depth:
            queue.extend((c, depth + 1) for c in children(node))


def states(acc):
    state_set = _safe(lambda: acc.getState())
    if state_set is None:
        return set()
    return {pyatspi.stateToString(s) for s in state_set.getStates()}


def showing(acc):
    return "showing" in states(acc)


def dump(root, max_depth=12):
    """The tree as indented text, for failure messages."""
    lines = []

    def rec(node, depth):
        lines.append("%s[%s] %r" % ("  " * depth, role(node), name(node)))
        if depth < max_depth:
            for c in children(node):
                rec(c, depth + 1)

    rec(root, 0)
    return "\n".join(lines)


def wait_for(predicate, timeout=DEFAULT_TIMEOUT, what="condition"):
    """Polls predicate until it returns something true; returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = _safe(predicate)
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %.1fs waiting for %s" % (timeout, what))
        time.sleep(POLL)


def desktop():
    return pyatspi.Registry.getDesktop(0)


def find_app(app_name, timeout=DEFAULT_TIMEOUT):
    """The application registered under app_name (exact, or case-insensitive)."""

    def look():
        for app in children(desktop()):
            n = name(app)
            if n == app_name or n.lower() == app_name.lower():
                return app
        return None

    try:
        return wait_for(look, timeout, "application %r" % app_name)
    except AssertionError:
        names = [name(a) for a in children(desktop())]
        raise AssertionError("application %r not found within %.1fs; registered: %r"
                             % (app_name, timeout, names)) from None


def _matches(node, role_name, acc_name, name_contains, predicate, only_showing):
    if role_name is not None and role(node) != role_name:
        return False
    if acc_name is not None and name(node) != acc_name:
        return False
    if name_contains is not None and name_contains not in name(node):
        return False
    if only_showing and not showing(node):
        return False
    return predicate is None or bool(_safe(lambda: predicate(node), False))


def find_all(root, role=None, name=None, name_contains=None, predicate=None, showing_only=False):
    """Every node under root that matches, now (no waiting)."""
    return [n for n in walk(root)
            if _matches(n, role, name, name_contains, predicate, showing_only)]


def find(root, role=None, name=None, name_contains=None, predicate=None, showing_only=False,
         timeout=DEFAULT_TIMEOUT):
    """The first node under root with that role and name, waiting for it."""
    what = "role=%r name=%r name_contains=%r" % (role, name, name_contains)

    def look():
        found = find_all(root, role, name, name_contains, predicate, showing_only)
        return found[0] if found else None

    try:
        return wait_for(look, timeout, what)
    except AssertionError:
        raise AssertionError("no node with %s within %.1fs under:\n%s"
                             % (what, timeout, dump(root))) from None


def wait_gone(root, role=None, name=None, name_contains=None, timeout=DEFAULT_TIMEOUT):
    """Waits until no showing node matches (a dialog closed, a window went away)."""
    wait_for(lambda: not find_all(root, role, name, name_contains, showing_only=True),
             timeout, "role=%r name=%r to go away" % (role, name))


def actions(acc):
    action = _safe(lambda: acc.queryAction())
    if action is None:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def do_action(acc, preferred=("press", "click", "activate", "toggle", "showMenu")):
    """Runs the node's first action of the preferred names (else its first one)."""
    action = acc.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if not names:
        raise AssertionError("%s %r has no action" % (role(acc), name(acc)))
    lowered = [n.lower() for n in names]  # Qt says "Press", GTK "click"
    for wanted in preferred:
        if wanted.lower() in lowered:
            return action.doAction(lowered.index(wanted.lower()))
    return action.doAction(0)


def center(acc):
    """The node's middle in screen coordinates."""
    comp = acc.queryComponent()
    ext = comp.getExtents(pyatspi.DESKTOP_COORDS)
    return ext.x + ext.width // 2, ext.y + ext.height // 2


def click(acc, with_mouse=False):
    """Presses a control: through its action, or with a real pointer click
    (xdotool) when with_mouse is set or the control has no action."""
    if not with_mouse and actions(acc):
        do_action(acc)
        return
    # The start picture stays on top and ends at the first press, which it
    # takes: a click meant for a window under it would be lost.
    wait_for(lambda: not splash_shown(), 30, "the start picture to go")
    x, y = center(acc)
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def splash_shown():
    """Whether a splash window is on the X screen."""
    listed = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], capture_output=True,
                            text=True).stdout
    for window in listed.split("#")[-1].replace(",", " ").split():
        kind = subprocess.run(["xprop", "-id", window, "_NET_WM_WINDOW_TYPE"],
                              capture_output=True, text=True).stdout
        if "_NET_WM_WINDOW_TYPE_SPLASH" in kind:
            return True
    return False


def press_keys(*keys):
    """Types keys into the focused window through X: xdotool key names such
    as "Tab", "Return", "Escape", "alt+n"."""
    subprocess.run(["xdotool", "key", "--delay", "50"] + list(keys), check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)


def text(acc):
    """What the node shows: its text contents, else its name."""
    content = _safe(lambda: acc.queryText())
    if content is not None:
        got = _safe(lambda: content.getText(0, -1))
        if got is not None:
            return got
    return name(acc)


def set_text(acc, value):
    editable = acc.queryEditableText()
    editable.setTextContents(value)


def focused(root):
    """The node under root that has keyboard focus, or None."""
    found = find_all(root, predicate=lambda n: "focused" in states(n))
    return found[-1] if found else None


HEADER_ROLES = ("column header", "table column header")


def flat_list(table, headers):
    """Checks a flat list as a screen reader meets it: a table (no tree, no
    levels) whose first children are its column headers, named headers, then
    one cell a column for each row, each named by what it shows. Returns the
    cells' names row by row."""
    assert role(table) == "table", "a flat list is a %r, not a table:\n%s" % (role(table),
                                                                             dump(table))
    t = table.queryTable()
    assert t.nColumns == len(headers), "%d columns, not %d" % (t.nColumns, len(headers))
    kids = children(table)
    got = [name(k) for k in kids[:len(headers)] if role(k) in HEADER_ROLES]
    assert got == headers, "column headers %r, not %r:\n%s" % (got, headers, dump(table))
    assert len(kids) == (t.nRows + 1) * t.nColumns, "%d children for %d rows" % (len(kids),
                                                                                t.nRows)
    rows = []
    for r in range(t.nRows):
        cells = [t.getAccessibleAt(r, c) for c in range(t.nColumns)]
        bad = [role(c) for c in cells if role(c) != "table cell"]
        assert not bad, "row %d holds %r, not table cells" % (r, bad)
        rows.append([name(c) for c in cells])
    if t.nRows:
        got = [name(t.getColumnHeader(c)) for c in range(t.nColumns)]
        assert got == headers, "the table's column headers %r, not %r" % (got, headers)
    return rows


def focused_row(table):
    """The row of the table's cell that has the focus (its index and its
    cells' names), or None."""
    t = table.queryTable()
    for r in range(t.nRows):
        for c in range(t.nColumns):
            if "focused" in states(t.getAccessibleAt(r, c)):
                return r, [name(t.getAccessibleAt(r, k)) for k in range(t.nColumns)]
    return None
