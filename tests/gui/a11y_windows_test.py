#!/usr/bin/python3
"""Every window of the program as a screen reader meets it, through AT-SPI:

- no control that takes the focus is without a name;
- each picture button is named by the words drawn on it;
- a page is part of the wizard's window, never a dialog of its own;
- a new page takes the focus into it, and the page tells its title;
- Priority and Copies are spin buttons with their value;
- the files, job and server lists are tables (never trees) with their column
  headers and cells, and the focus on the server list is on its current row.

Run inside tests/gui/x_session.sh with /usr/bin/python3; needs VARNIX_BIN.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_util as a  # noqa: E402

# Parts of lists and tables: their rows and cells are named by what they hold.
ITEM_ROLES = {"table cell", "tree item", "list item", "table column header",
              "table row header", "column header", "row header"}
LIST_ROLES = {"table", "tree table", "tree", "list"}


def top_window(app):
    windows = [w for w in a.children(app) if a.showing(w) and a.role(w) in ("dialog", "frame")]
    return windows[-1]


def nameless_focusable(window):
    bad = []
    for node in a.walk(window):
        if a.role(node) in ITEM_ROLES:
            continue
        parent = a._safe(lambda: node.parent)
        if parent is not None and a.role(parent) in LIST_ROLES:
            continue
        st = a.states(node)
        if "focusable" in st and "showing" in st and not a.name(node).strip():
            bad.append("[%s]" % a.role(node))
    return bad


def check_window(window, what):
    bad = nameless_focusable(window)
    assert not bad, "%s: focusable controls without a name: %s\n%s" % (what, bad, a.dump(window))
    inner = [n for n in a.walk(window) if n is not window and a.role(n) == "dialog"]
    assert not inner, "%s: a dialog inside the window:\n%s" % (what, a.dump(window))
    trees = [a.role(n) for n in a.walk(window) if a.role(n) in ("tree", "tree table", "tree item")]
    assert not trees, "%s: no list here is a tree: %s\n%s" % (what, trees, a.dump(window))


def check_buttons(window, words, what):
    for word in words:
        a.find(window, role="push button", name=word, showing_only=True, timeout=10)


def focus_in_page(app, title):
    """The page named title holds the focus."""
    def look():
        page = [n for n in a.find_all(app, name=title, showing_only=True)
                if a.role(n) == "panel"]
        if not page:
            return None
        focus = a.focused(page[0])
        return focus if focus is not None and focus is not page[0] else None
    try:
        return a.wait_for(look, 10, "the focus inside the page %r" % title)
    except AssertionError:
        raise AssertionError("the focus is not inside the page %r:\n%s"
                             % (title, a.dump(top_window(app)))) from None


def spin(window, label):
    node = a.find(window, role="spin button", name=label, showing_only=True)
    value = node.queryValue()
    return node, value


def main():
    client = a.CLIENT
    with tempfile.TemporaryDirectory() as work:
        env = a.scratch_env(work, VARNIX_VIEWER="true")
        a.write_settings(env, "[SHARED_FOLDER]\r\nComputer=\\\\SRV1\r\n")
        os.makedirs(os.path.join(work, "net", "SRV1", "VarnixJobsNW"))
        proc = subprocess.Popen([client], env=env)
        try:
            app = a.find_app("VarnixClient", timeout=30)
            data = a.find(app, role="push button", name="Data Job", showing_only=True, timeout=30)
            wizard = top_window(app)
            check_buttons(wizard, ["Data Job", "Audio Job", "Image Job", "Print Job", "Open Job",
                                   "Get Status"], "job-type screen")
            check_window(wizard, "job-type screen")
            images = [n for n in a.find_all(wizard, role="image") if a.name(n) == "Burn Speed:"]
            assert not images, "an image is named Burn Speed:"

            a.click(data)
            focus_in_page(app, "Add your files to the job...")
            check_buttons(wizard, ["Back", "Set Options", "New Job", "Next"], "files page")
            check_window(wizard, "files page")
            a.flat_list(a.find(wizard, role="table", showing_only=True),
                        ["Name", "Size", "Complete Path"])

            a.click(a.find(wizard, role="push button", name="New Job", showing_only=True))
            a.click(a.find(wizard, role="push button", name="Print Job", showing_only=True))
            focus_in_page(app, "Add a print file to the job...")
            check_buttons(wizard, ["Design Label", "Browse..."], "print page")
            check_window(wizard, "print page")

            a.click(a.find(wizard, role="push button", name="Next", showing_only=True))
            focus_in_page(app, "Print!")
            check_buttons(wizard, ["Print!", "Save"], "submit page")
            check_window(wizard, "submit page")
            for label in ("Priority:", "Copies:"):
                node, value = spin(wizard, label)
                assert value.currentValue >= 0, "%s has no value" % label
                assert value.maximumValue > value.minimumValue, "%s has no range" % label

            a.click(a.find(wizard, role="push button", name="Set Options", showing_only=True))
            options = a.find(app, role="dialog", name="Advanced Job Options...", showing_only=True,
                             timeout=20)
            check_window(options, "options")
            a.click(a.find(options, role="push button", name="Cancel"))
            a.wait_gone(app, role="dialog", name="Advanced Job Options...")

            a.click(a.find(wizard, role="push button", name="Get Status", showing_only=True))
            status = a.find(app, role="dialog", name="Status of Current Server...",
                            showing_only=True, timeout=20)
            check_window(status, "status")
            a.flat_list(a.find(status, role="table", showing_only=True),
                        ["Job Name", "Client", "Status"])
            a.click(a.find(status, role="push button", name="Close"))
            a.wait_gone(app, role="dialog", name="Status of Current Server...")
        finally:
            proc.terminate()
            proc.wait(timeout=20)

        # Without a server the program searches for one and lists what it found.
        a.write_settings(env, "[SHARED_FOLDER]\r\n")
        os.makedirs(os.path.join(work, "net", "SRV2", "VarnixJobsNW"))
        proc = subprocess.Popen([client], env=env)
        try:
            app = a.find_app("VarnixClient", timeout=30)
            servers = a.find(app, role="dialog", name="Select a Server...", showing_only=True,
                             timeout=60)
            check_window(servers, "server list")
            table = a.find(servers, role="table", showing_only=True)
            rows = a.flat_list(table, ["Server", "Status", "Drive Space"])
            assert sorted(r[0].lstrip("\\") for r in rows) == ["SRV1", "SRV2"], rows
            # The list starts with the focus, on its first row.
            row, cells = a.wait_for(lambda: a.focused_row(table), 10,
                                    "a focused row in the server list")
            assert (row, cells) == (0, rows[0]), (row, cells, rows)
            assert a.focused(servers).getRoleName() == "table cell", a.dump(servers)
        finally:
            proc.terminate()
            proc.wait(timeout=20)
    print("accessibility check over the windows passed")


if __name__ == "__main__":
    main()
