#!/usr/bin/python3
"""End-to-end check of the Plotmere window, run by scripts/e2e-window.sh.

Expects a display, a session bus with the accessibility bus, a throw-away HOME and
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 in the environment. Types a fixture path into the folder
field, scans with Return (a screen reader listening for changed children hears that the map's
entries changed), then through the screen-reader interface finds the storage map and its
entries (the zero-size one included), selects one, opens a folder, goes up with Ctrl+Up while
the map has focus, sets the folder field through the screen-reader interface and scans that
folder, and checks what the window shows after each step. Shows the list beside the map
(sorted by size, its selection shared with the map), lists the largest files and chooses one,
and searches from the keyboard. Through the screen-reader interface it turns the window dark
and the sizes apparent (Settings and the toolbar), closing Settings with Escape. Chooses a
folder with Browse and checks that it is saved and restored (without scanning) after a restart,
then scans a folder whose name is not UTF-8 from the name the window shows for it. Starts it
with a folder on the command line, which it scans at once, and with a path that names nothing,
which it refuses on the status line. Every wait is bounded.
"""

import argparse
import configparser
import os
import re
import shutil
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The gi bindings flag some interface calls as deprecated in favour of ones this Debian lacks.
warnings.filterwarnings("ignore", category=DeprecationWarning)

FINAL_STATUS = re.compile(r"^\d+ entries · \d+\.\d\ds")


class Failure(Exception):
    pass


def log(text):
    print(f"e2e: {text}", flush=True)


def wait_for(what, probe, timeout=20.0, interval=0.1):
    """Calls probe until it returns something truthy; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            value = probe()
            if value:
                return value
        except gi.repository.GLib.Error as error:  # the application may still be starting
            last_error = error
        time.sleep(interval)
    raise Failure(f"timed out waiting for {what}" + (f" (last error: {last_error})" if last_error else ""))


def run(*args, timeout=15):
    return subprocess.run(args, check=True, timeout=timeout, capture_output=True, text=True).stdout


# --- accessibility helpers --------------------------------------------------------------------

def children(node):
    node.clear_cache()
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def walk(node, depth=0, limit=40):
    yield node
    if depth >= limit:
        return
    for child in children(node):
        if child is not None:
            yield from walk(child, depth + 1, limit)


def find(root, name=None, role=None, predicate=None):
    for node in walk(root):
        try:
            if name is not None and node.get_name() != name:
                continue
            if role is not None and node.get_role_name() != role:
                continue
            if predicate is not None and not predicate(node):
                continue
            return node
        except gi.repository.GLib.Error:
            continue
    return None


def application(pid):
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def enabled(node):
    node.clear_cache()
    states = node.get_state_set()
    return states.contains(Atspi.StateType.ENABLED) and states.contains(Atspi.StateType.SENSITIVE)


def text_of(node):
    node.clear_cache()
    if "Text" not in node.get_interfaces():
        return node.get_name()
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def do_named_action(node, *names):
    if "Action" not in node.get_interfaces():
        raise Failure(f"{node.get_name()!r} has no actions")
    available = [Atspi.Action.get_action_name(node, i) for i in range(Atspi.Action.get_n_actions(node))]
    for i, candidate in enumerate(available):
        if candidate.lower() in [n.lower() for n in names]:
            if not Atspi.Action.do_action(node, i):
                raise Failure(f"action {candidate!r} on {node.get_name()!r} was refused")
            return
    raise Failure(f"{node.get_name()!r} offers {available}, none of {names}")


class ChildrenChanges:
    """Records the sources of "object:children-changed" events, as a screen reader hears them."""

    def __init__(self):
        self.sources = []
        self.listener = Atspi.EventListener.new(self._record)
        self.listener.register("object:children-changed")

    def _record(self, event):
        self.sources.append(event.source)

    def pump(self):
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)

    def clear(self):
        self.pump()
        self.sources.clear()

    def heard_from(self, name):
        self.pump()
        for source in self.sources:
            try:
                if source.get_name() == name:
                    return True
            except GLib.Error:
                continue
        return False

    def stop(self):
        self.listener.deregister("object:children-changed")


def centre(node):
    extents = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


# --- the application --------------------------------------------------------------------------

class App:
    def __init__(self, path, log_path, arguments=()):
        self.log = open(log_path, "a")
        self.log_path = log_path
        self.process = subprocess.Popen([path, *arguments], stdout=self.log, stderr=subprocess.STDOUT)
        self.root = wait_for("the application on the accessibility bus", self._registered, 30)
        self.window = wait_for("the main window", lambda: find(self.root, name="Plotmere", role="frame"))
        self.xid = wait_for("the X window", self._xid)

    def _registered(self):
        if self.process.poll() is not None:
            self.log.flush()
            with open(self.log_path, errors="replace") as log:
                tail = log.read()[-2000:]
            raise Failure(f"the application ended with status {self.process.returncode} while starting: {tail}")
        return application(self.process.pid)

    def _xid(self):
        try:
            ids = run("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid), "--name", "^Plotmere$")
        except subprocess.CalledProcessError:
            return None
        return ids.split()[0] if ids.split() else None

    def window_named(self, title):
        try:
            ids = run("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid), "--name", f"^{title}$")
        except subprocess.CalledProcessError:
            return None
        return ids.split()[0] if ids.split() else None

    # Keys go to the main window unless another of the application's windows is given.
    def keys(self, *keys, xid=None):
        run("xdotool", "windowfocus", "--sync", xid or self.xid)
        run("xdotool", "key", "--clearmodifiers", *keys)

    def type(self, text, xid=None):
        run("xdotool", "windowfocus", "--sync", xid or self.xid)
        run("xdotool", "type", "--clearmodifiers", "--delay", "8", text, timeout=60)

    def click(self, node):
        x, y = centre(node)
        run("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")

    def quit(self):
        if self.process.poll() is None:
            self.keys("ctrl+q")
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                raise Failure("the application did not quit on Ctrl+Q")
        self.log.close()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)
        self.log.close()


def make_fixture(folder):
    os.makedirs(os.path.join(folder, "Documents", "Letters"))
    with open(os.path.join(folder, "Documents", "report.txt"), "wb") as out:
        out.write(b"r" * 40000)
    with open(os.path.join(folder, "Documents", "Letters", "letter.txt"), "wb") as out:
        out.write(b"l" * 12000)
    with open(os.path.join(folder, "archive.bin"), "wb") as out:
        out.write(b"a" * 200000)
    open(os.path.join(folder, "Empty file"), "wb").close()


def make_folder_named_in_bytes(parent):
    folder = os.path.join(os.fsencode(parent), b"odd \xff name")
    os.makedirs(folder)
    with open(os.path.join(folder, b"inside.bin"), "wb") as out:
        out.write(b"i" * 5000)
    return folder


def status_line(app):
    # The status line is the footer's label whose name is a status text; find it by content.
    def probe():
        node = find(app.window, role="label", predicate=lambda n: FINAL_STATUS.match(n.get_name() or ""))
        return node.get_name() if node is not None else None
    return probe


def footer_shows(app, folder):
    return lambda: find(app.window, role="label", predicate=lambda n: (n.get_name() or "").endswith(" – " + folder))


def scan_and_explore(app, fixture, artifacts):
    changes = ChildrenChanges()
    field = wait_for("the folder field", lambda: find(app.window, name="Folder or volume", role="text"))
    app.click(field)
    app.keys("ctrl+a")
    app.type(fixture)
    wait_for("the typed path in the field", lambda: text_of(field) == fixture, 10)
    # Nothing has asked for the map's entries yet; the new frame must still say they changed.
    changes.clear()
    app.keys("Return")
    status = wait_for("the final status line", status_line(app), 30)
    log(f"scan finished: {status}")
    wait_for("the map to announce its new entries", lambda: changes.heard_from("Storage map"), 10)
    changes.stop()
    log("the map announced that its entries changed")

    group = wait_for("the storage map", lambda: find(app.window, name="Storage map"))
    entries = wait_for("the map's entries", lambda: [c for c in children(group) if c.get_role_name() == "push button"])
    names = [e.get_name() for e in entries]
    log(f"map entries: {names}")
    if len(entries) != 3:
        raise Failure(f"expected 3 entries at the root, got {names}")
    empty = [e for e in entries if "Empty file" in e.get_name()]
    if not empty or not empty[0].get_name().startswith("0 B"):
        raise Failure(f"the zero-size entry is not listed: {names}")

    selected = wait_for("the selected-entry footer", lambda: find(app.window, name="Selected entry"))
    selected.clear_cache()
    if selected.get_description() != "No entry selected":
        raise Failure(f"before selecting, the footer reads {selected.get_description()!r}")
    archive = next(e for e in entries if "archive.bin" in e.get_name())
    # The map lists new elements for the new frame, so the name is taken before pressing.
    wanted = archive.get_name()
    do_named_action(archive, "press", "click")

    def footer_names_selection():
        selected.clear_cache()
        return selected.get_description() == wanted
    try:
        wait_for("the footer to name the selected entry", footer_names_selection, 10)
    except Failure:
        raise Failure(f"the footer reads {selected.get_description()!r} (name {selected.get_name()!r}),"
                      f" not {wanted!r}")
    log(f"selected: {wanted}")

    up = find(app.window, name="Up", role="push button")
    if up is None:
        raise Failure("no Up button in the toolbar")
    if enabled(up):
        raise Failure("Up is enabled at the scan root")
    group.clear_cache()
    folder = next(e for e in children(group) if "Documents" in e.get_name())
    do_named_action(folder, "Open folder")
    wait_for("Up to become enabled after opening a folder", lambda: enabled(up), 10)
    viewed = os.path.join(fixture, "Documents")
    wait_for("the footer to show the opened folder", footer_shows(app, viewed), 10)
    log("opened Documents; Up is enabled")

    shot = os.path.join(artifacts, "e2e-window.png")
    run("import", "-window", "root", shot, timeout=30)
    log(f"screenshot saved to {shot}")

    # The menu shortcuts are the window's whatever has focus: the map takes only its own keys.
    app.click(group)
    app.keys("ctrl+Up")
    wait_for("Ctrl+Up with the map focused to go up", footer_shows(app, fixture), 10)
    log("Ctrl+Up went up while the map had focus")


SEARCH_STATUS = re.compile(r"^[\d,]+ match(es)? · ")


def table_column(table, column=0):
    table.clear_cache()
    return [Atspi.Table.get_accessible_at(table, row, column).get_name()
            for row in range(Atspi.Table.get_n_rows(table))]


def selected_rows(table):
    table.clear_cache()
    return [row for row in range(Atspi.Table.get_n_rows(table)) if Atspi.Table.is_row_selected(table, row)]


def footer_selects(app, path):
    selected = find(app.window, name="Selected entry")

    def probe():
        selected.clear_cache()
        return (selected.get_description() or "").endswith(" – " + path + " · file") or \
            (selected.get_description() or "").endswith(" – " + path + " · folder")
    return probe


def list_beside_the_map(app, fixture):
    """Ctrl+L shows the list: sorted by size, its selection one with the map's both ways."""
    app.keys("ctrl+l")
    table = wait_for("the list beside the map", lambda: find(app.window, name="Entries", role="table"), 10)
    names = wait_for("the list's rows", lambda: table_column(table) if Atspi.Table.get_n_rows(table) == 3 else None, 10)
    if names != ["archive.bin", "Documents", "Empty file"]:
        raise Failure(f"the list is not sorted by size: {names}")
    log(f"the list shows {names}, largest first")

    # The map's selection becomes the list's.
    group = wait_for("the storage map", lambda: find(app.window, name="Storage map"))
    empty = next(e for e in children(group) if "Empty file" in e.get_name())
    do_named_action(empty, "press", "click")
    wait_for("the list to select what the map selected", lambda: selected_rows(table) == [2], 10)
    # Keys in the list move the map's selection.
    app.click(Atspi.Table.get_accessible_at(table, 2, 0))
    app.keys("Up")
    wait_for("Up in the list to select Documents in the map",
             footer_selects(app, os.path.join(fixture, "Documents")), 10)
    log("the list and the map share their selection both ways")


def largest_files(app, fixture):
    app.keys("ctrl+shift+l")
    window = wait_for("the Largest Files window", lambda: find(app.root, name="Largest Files", role="dialog"), 10)
    table = wait_for("the largest files", lambda: find(window, name="Largest files", role="table"), 10)
    names = wait_for("the largest files' rows", lambda: table_column(table) or None, 10)
    if names[:3] != ["archive.bin", "report.txt", "letter.txt"]:
        raise Failure(f"the largest files are {names}")
    app.click(Atspi.Table.get_accessible_at(table, 1, 0))
    wait_for("choosing report.txt to show it in the map",
             footer_selects(app, os.path.join(fixture, "Documents", "report.txt")), 10)
    xid = wait_for("the Largest Files X window", lambda: app.window_named("Largest Files"), 10)
    app.keys("Escape", xid=xid)
    log(f"Largest Files lists {names} and shows the chosen one")


def search_by_keyboard(app, fixture, artifacts):
    """Ctrl+F, a pattern, Down into the results, Return shows the match; Escape ends it."""
    app.keys("ctrl+f")
    app.type("*.txt")
    status = wait_for("the search's status line", lambda: find(
        app.window, role="label", predicate=lambda n: SEARCH_STATUS.match(n.get_name() or "")), 10)
    counted = status.get_name()
    if not counted.startswith("2 matches · "):
        raise Failure(f"the search status reads {counted!r}")
    results = wait_for("the search results", lambda: find(app.window, name="Search results", role="table"), 10)
    names = wait_for("two results", lambda: table_column(results) if Atspi.Table.get_n_rows(results) == 2 else None, 10)
    if names != ["report.txt", "letter.txt"]:
        raise Failure(f"the results are {names}")
    app.keys("Down", "Down", "Return")
    wait_for("the chosen result to be shown and selected",
             footer_selects(app, os.path.join(fixture, "Documents", "Letters", "letter.txt")), 10)
    wait_for("its folder to be viewed", footer_shows(app, os.path.join(fixture, "Documents", "Letters")), 10)
    shot = os.path.join(artifacts, "e2e-search.png")
    run("import", "-window", "root", shot, timeout=30)
    log(f"screenshot of the list and the search saved to {shot}")
    app.keys("ctrl+f", "Escape")
    wait_for("Escape to end the search", status_line(app), 10)
    log(f"searched *.txt from the keyboard: {counted}, results {names}")


def compare_with_earlier_scan(app, fixture, work, app_path):
    """An export written before the tree changed, scanned again and compared with: tiles and the
    Biggest Changes rows say what changed, a gone entry included."""
    baseline = os.path.join(work, "baseline.json")
    scanner = os.path.join(os.path.dirname(app_path), "plotmere-scan")
    run(scanner, fixture, "-o", baseline, timeout=60)
    app.keys("ctrl+0")  # the full map: the search left a folder viewed
    group = wait_for("the storage map", lambda: find(app.window, name="Storage map"))
    archive = lambda: next((c.get_name() for c in children(group) if "archive.bin" in (c.get_name() or "")), None)
    before = wait_for("archive.bin in the map", archive, 10)
    with open(os.path.join(fixture, "archive.bin"), "ab") as out:
        out.write(b"g" * 300000)
    with open(os.path.join(fixture, "Documents", "new.bin"), "wb") as out:
        out.write(b"n" * 50000)
    gone = os.path.join(fixture, "Documents", "Letters", "letter.txt")
    os.remove(gone)
    app.keys("ctrl+r")
    wait_for("the scan of the changed tree", lambda: archive() not in (None, before), 30)

    app.keys("ctrl+shift+c")
    chooser = wait_for("the Compare With dialog", lambda: find(app.root, name="Compare With", role="dialog"), 10)
    scan_file = wait_for("Scan File…", lambda: find(chooser, name="Scan File…", role="push button"), 10)
    do_named_action(scan_file, "press", "click")
    dialog = wait_for("the scan file dialog", lambda: find(app.root, name="Compare with Scan File"), 10)
    field = wait_for("the file name field", lambda: find(
        dialog, role="text", predicate=lambda n: "name" in (n.get_name() or "").lower()), 10)
    Atspi.EditableText.set_text_contents(field, baseline)
    wait_for("the file name in the field", lambda: text_of(field) == baseline, 10)
    accept = wait_for("the dialog's Compare button", lambda: find(
        dialog, name="Compare", role="push button", predicate=enabled), 10)
    do_named_action(accept, "press", "click")
    status = wait_for("the comparison's status line", lambda: find(
        app.window, role="label", predicate=lambda n: (n.get_name() or "").startswith("Since ")), 30)
    log(f"comparing: {status.get_name()}")
    named = wait_for("archive.bin's change in its name", lambda: (archive() or "") if " since " in (archive() or "")
                     else None, 10)
    if " · +" not in named:
        raise Failure(f"archive.bin did not grow in its name: {named}")
    log(f"the map names the change: {named}")

    app.keys("ctrl+shift+b")
    window = wait_for("the Biggest Changes window", lambda: find(app.root, name="Biggest Changes", role="dialog"), 10)
    table = wait_for("the biggest changes", lambda: find(window, name="Biggest changes", role="table"), 10)
    paths = wait_for("the biggest changes' rows", lambda: table_column(table) or None, 10)
    changes = table_column(table, 1)
    if gone not in paths or not changes[paths.index(gone)].endswith(" · gone"):
        raise Failure(f"the gone file is not listed as gone: {list(zip(paths, changes))}")
    if os.path.join(fixture, "Documents", "new.bin") not in paths:
        raise Failure(f"the new file is not listed: {paths}")
    xid = wait_for("the Biggest Changes X window", lambda: app.window_named("Biggest Changes"), 10)
    app.keys("Escape", xid=xid)
    log(f"Biggest Changes lists {list(zip(paths, changes))}")


def pixel_lightness(xid, x, y):
    """The lightness (0-255) of one pixel of an X window."""
    colour = run("import", "-window", xid, "-crop", f"1x1+{x}+{y}", "-format", "%[fx:int(255*lightness)]", "info:",
                 timeout=30)
    return int(colour.strip() or 0)


def segment(node):
    return node.get_role_name() in ("check box", "toggle button", "radio button")


def settings_by_assistive_tools(app):
    """The Settings window is a window named Settings; a screen reader's Toggle on a segmented
    option applies it (the window turns dark, the sizes turn apparent), and Escape closes it."""
    def settings_xid():
        # Every criterion must hold (xdotool's search takes any one of them by default).
        try:
            ids = run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(app.process.pid),
                      "--name", "^Settings$")
        except subprocess.CalledProcessError:
            return None
        return ids.split()[0] if ids.split() else None

    def open_settings():
        do_named_action(button, "press", "click")
        return wait_for("the Settings window", lambda: find(app.root, name="Settings", role="frame"), 10)

    def close_settings():
        app.keys("Escape", xid=wait_for("the Settings X window", settings_xid, 10))
        wait_for("Escape to close Settings", lambda: settings_xid() is None, 10)

    button = wait_for("the toolbar's Settings", lambda: find(app.window, name="Settings", role="push button"), 10)
    window = open_settings()
    dark = wait_for("the Dark option", lambda: find(window, name="Dark", predicate=segment), 10)
    before = pixel_lightness(app.xid, 4, 4)
    do_named_action(dark, "toggle")
    close_settings()
    wait_for("the window to turn dark", lambda: pixel_lightness(app.xid, 4, 4) < 100, 10)
    log(f"Toggle on Dark turned the window dark (lightness {before} to {pixel_lightness(app.xid, 4, 4)})")
    window = open_settings()
    do_named_action(wait_for("the System option", lambda: find(window, name="System", predicate=segment), 10),
                    "toggle")
    close_settings()
    wait_for("the window to follow the system again", lambda: pixel_lightness(app.xid, 4, 4) > 150, 10)

    viewed = wait_for("the viewed folder's line", lambda: find(
        app.window, role="label", predicate=lambda n: " – " in (n.get_name() or "")), 10)
    allocated = viewed.get_name()
    apparent = wait_for("the Apparent option", lambda: find(app.window, name="Apparent", predicate=segment), 10)
    do_named_action(apparent, "toggle")
    wait_for("the sizes to turn apparent", lambda: viewed.clear_cache() or viewed.get_name() != allocated, 10)
    log(f"Toggle on Apparent measured again: {allocated!r} became {viewed.get_name()!r}")
    do_named_action(find(app.window, name="Allocated", predicate=segment), "toggle")
    wait_for("the sizes to turn allocated", lambda: viewed.clear_cache() or viewed.get_name() == allocated, 10)


def scan_folder_set_by_assistive_tool(app, folder):
    """Voice control and automation set the field's text through the accessibility interface."""
    field = wait_for("the folder field", lambda: find(app.window, name="Folder or volume", role="text"))
    Atspi.EditableText.set_text_contents(field, folder)
    wait_for("the folder in the field", lambda: text_of(field) == folder, 10)
    scan = wait_for("the Scan button", lambda: find(app.window, name="Scan", role="push button"), 10)
    do_named_action(scan, "press", "click")
    wait_for("the scan of the folder set through the accessibility interface", footer_shows(app, folder), 30)
    log(f"scanned the folder set through the accessibility interface: {folder}")


def scan_folder_named_in_bytes(app, folder_bytes):
    """A folder whose name is not UTF-8 is shown with U+FFFD; given as that text, the folder
    shown is the folder scanned."""
    shown = folder_bytes.decode("utf-8", "replace")
    scan_folder_set_by_assistive_tool(app, shown)
    group = wait_for("the storage map", lambda: find(app.window, name="Storage map"))
    names = wait_for("the folder's entries", lambda: [c.get_name() for c in children(group)], 10)
    if not any("inside.bin" in name for name in names):
        raise Failure(f"the folder named in bytes was not scanned: entries {names}")
    log("scanned a folder whose name is not UTF-8 from its displayed name")


def folder_on_the_command_line(app_path, app_log, fixture, artifacts):
    """`plotmere FOLDER`, as a file manager's Open With runs it, scans FOLDER at once and leaves
    the remembered folder as it was; a path that names nothing is refused on the status line."""
    remembered = settings_line("native.folderBookmark.v1")
    app = App(app_path, app_log, [os.path.join(fixture, "Documents", "..")])
    try:
        status = wait_for("the command line's folder to be scanned", status_line(app), 30)
        wait_for("the map of the command line's folder", footer_shows(app, fixture), 10)
        field = find(app.window, name="Folder or volume", role="text")
        if text_of(field) != fixture:
            raise Failure(f"the folder field shows {text_of(field)!r}, not {fixture!r}")
        shot = os.path.join(artifacts, "e2e-command-line-folder.png")
        run("import", "-window", "root", shot, timeout=30)
        log(f"plotmere FOLDER scanned it at once ({status}); screenshot {shot}")
        app.quit()
    finally:
        app.kill()
    if settings_line("native.folderBookmark.v1") != remembered:
        raise Failure("scanning the command line's folder replaced the remembered folder")

    missing = os.path.join(fixture, "no such thing")
    app = App(app_path, app_log, [missing])
    try:
        wanted = f"No folder or scan file at “{missing}”"
        wait_for("the refusal on the status line",
                 lambda: find(app.window, role="label", predicate=lambda n: n.get_name() == wanted), 10)
        if find(app.window, role="label", predicate=lambda n: (n.get_name() or "") == "Ready to scan") is None:
            raise Failure("a path that names nothing started something")
        log("a path that names nothing is refused on the status line")
        app.quit()
    finally:
        app.kill()


def choose_folder_with_browse(app, folder):
    # With no window manager the toolkit takes a window as active when it is clicked, not when the
    # display's focus moves to it; the Largest Files window may still be the active one (Escape
    # does not close it), and Ctrl+O would go there. A click on the footer's folder line makes the
    # main window active.
    app.click(wait_for("the footer's folder line", lambda: find(
        app.window, role="label", predicate=lambda n: " – " in (n.get_name() or "")), 10))
    wait_for("the main window to be active",
             lambda: app.window.get_state_set().contains(Atspi.StateType.ACTIVE), 10)
    app.keys("ctrl+o")
    dialog = wait_for("the folder chooser",
                      lambda: find(app.root, name="Choose a folder or volume", role="dialog"), 15)

    def name_field():
        # The chooser's own line for a typed folder: its lowest text field.
        fields = [n for n in walk(dialog) if n.get_role_name() == "text" and "EditableText" in n.get_interfaces()]
        return max(fields, key=lambda n: centre(n)[1]) if fields else None
    field = wait_for("the chooser's name field", name_field, 10)
    # The chooser is the toolkit's own dialog: it is filled in and confirmed through the
    # screen-reader interface, which does not depend on which window has the keyboard.
    Atspi.EditableText.set_text_contents(field, folder)
    wait_for("the typed folder in the chooser", lambda: text_of(field) == folder, 10)
    choose = wait_for("the chooser's Choose button", lambda: find(dialog, name="Choose", role="push button"), 10)
    do_named_action(choose, "press", "click")
    wait_for("the chooser to close", lambda: find(app.root, name="Choose a folder or volume", role="dialog") is None, 10)


def settings_file():
    return os.path.join(os.environ["XDG_CONFIG_HOME"], "Brindlework", "Plotmere.ini")


def settings_line(key):
    with open(settings_file(), encoding="utf-8", errors="replace") as settings:
        return next((line for line in settings if line.startswith(key + "=")), None)


def saved_keys():
    parser = configparser.RawConfigParser(strict=False)
    parser.optionxform = str
    parser.read(settings_file(), encoding="utf-8")
    return {key for section in parser.sections() for key in parser[section]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()

    fixture = os.path.join(args.work, "fixture")
    make_fixture(fixture)
    odd_folder = make_folder_named_in_bytes(args.work)
    app_log = os.path.join(args.artifacts, "plotmere.log")
    app = None
    try:
        app = App(args.app, app_log)
        scan_and_explore(app, fixture, args.artifacts)
        settings_by_assistive_tools(app)
        list_beside_the_map(app, fixture)
        largest_files(app, fixture)
        search_by_keyboard(app, fixture, args.artifacts)
        compare_with_earlier_scan(app, fixture, args.work, args.app)
        scan_folder_set_by_assistive_tool(app, os.path.join(fixture, "Documents", "Letters"))

        chosen = os.path.join(fixture, "Documents")
        choose_folder_with_browse(app, chosen)
        field = find(app.window, name="Folder or volume", role="text")
        wait_for("the chosen folder in the field", lambda: text_of(field) == chosen, 10)
        app.quit()
        keys = saved_keys()
        if "native.folderBookmark.v1" not in keys:
            raise Failure(f"the chosen folder was not saved in {settings_file()}: {sorted(keys)}")
        log("the chosen folder is saved in the settings file")

        app = App(args.app, app_log)
        field = wait_for("the folder field after the restart",
                         lambda: find(app.window, name="Folder or volume", role="text"))
        wait_for("the restored folder in the field", lambda: text_of(field) == chosen, 10)
        time.sleep(0.5)
        if find(app.window, role="label", predicate=lambda n: (n.get_name() or "") == "Ready to scan") is None:
            raise Failure("the restored folder started a scan by itself")
        log("after the restart the folder is restored and nothing was scanned")
        scan_folder_named_in_bytes(app, odd_folder)
        app.quit()
        app = None
        folder_on_the_command_line(args.app, app_log, fixture, args.artifacts)
    except Exception as failure:  # every failure ends the same way: message, screenshot, exit 1
        print(f"e2e window test FAILED: {failure!r}" if not isinstance(failure, Failure)
              else f"e2e window test FAILED: {failure}", file=sys.stderr)
        try:
            run("import", "-window", "root", os.path.join(args.artifacts, "e2e-failure.png"), timeout=30)
        except Exception:  # the screenshot is a help, not a requirement
            pass
        return 1
    finally:
        if app is not None:
            app.kill()
    print("e2e window test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
