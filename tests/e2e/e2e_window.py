#!/usr/bin/python3
"""End-to-end check of the Plotmere window, run by scripts/e2e-window.sh.

Expects a display, a session bus with the accessibility bus, a throw-away HOME and
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 in the environment. Types a fixture path into the folder
field, scans with Return, then through the screen-reader interface finds the storage map and
its entries (the zero-size one included), selects one, opens a folder, and checks what the
window shows after each step. Chooses a folder with Browse and checks that it is saved and
restored (without scanning) after a restart. Every wait is bounded.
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
from gi.repository import Atspi  # noqa: E402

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


def centre(node):
    extents = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


# --- the application --------------------------------------------------------------------------

class App:
    def __init__(self, path, log_path):
        self.log = open(log_path, "a")
        self.process = subprocess.Popen([path], stdout=self.log, stderr=subprocess.STDOUT)
        self.root = wait_for("the application on the accessibility bus", lambda: application(self.process.pid), 30)
        self.window = wait_for("the main window", lambda: find(self.root, name="Plotmere", role="frame"))
        self.xid = wait_for("the X window", self._xid)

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


def status_line(app):
    # The status line is the footer's label whose name is a status text; find it by content.
    def probe():
        node = find(app.window, role="label", predicate=lambda n: FINAL_STATUS.match(n.get_name() or ""))
        return node.get_name() if node is not None else None
    return probe


def scan_and_explore(app, fixture, artifacts):
    field = wait_for("the folder field", lambda: find(app.window, name="Folder or volume", role="text"))
    app.click(field)
    app.keys("ctrl+a")
    app.type(fixture)
    wait_for("the typed path in the field", lambda: text_of(field) == fixture, 10)
    app.keys("Return")
    status = wait_for("the final status line", status_line(app), 30)
    log(f"scan finished: {status}")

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
    wait_for("the footer to show the opened folder",
             lambda: find(app.window, role="label", predicate=lambda n: (n.get_name() or "").endswith(" – " + viewed)),
             10)
    log("opened Documents; Up is enabled")

    shot = os.path.join(artifacts, "e2e-window.png")
    run("import", "-window", "root", shot, timeout=30)
    log(f"screenshot saved to {shot}")


def choose_folder_with_browse(app, folder):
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
    app_log = os.path.join(args.artifacts, "plotmere.log")
    app = None
    try:
        app = App(args.app, app_log)
        scan_and_explore(app, fixture, args.artifacts)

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
        app.quit()
        app = None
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
