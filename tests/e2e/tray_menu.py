#!/usr/bin/env python3
"""The tray icon and its menu, through the real binary and the status-notifier protocol.

A fake watcher of the tests' own (tray_bus watch) takes the place of the desktop's status
area host, so the client registers its item on the private session bus; the menu is then
read and clicked over the dbusmenu interface, as a host would. Runs inside
scripts/with-display."""
import argparse
import contextlib
import json
import os
import queue
import re
import shutil
import signal
import stat
import struct
import subprocess
import tempfile
import threading
import time

import harness as h

parser = argparse.ArgumentParser()
parser.add_argument("--binary", required=True)
parser.add_argument("--bus-tool", required=True)
parser.add_argument("--hide-indicator", required=True)
parser.add_argument("--late-bus", required=True)
args = parser.parse_args()

TRAY_ID = "brelun_tray"
TOOLTIP = "Varnoth \u2014 Assistant"
ITEMS = ["Ouvrir l'assistant", "Afficher / masquer le blob", "Quitter"]
WIDGET_TITLE = TOOLTIP  # the widget window's title
WIDGET_SIZE = (68, 68)
WIDGET_MARGIN = 10
# What the widget page makes of the window once its chat is open.
WIDGET_OPEN_SIZE = (520, 560)


def bus(*command):
    out = subprocess.run([args.bus_tool, *command], capture_output=True, text=True, timeout=30)
    h.check(out.returncode == 0, f"tray_bus {command[0]} failed: {out.stderr.strip()}")
    return json.loads(out.stdout) if out.stdout.strip() else None


class Watcher:
    """The fake status-notifier watcher, with the events it printed."""

    def __init__(self):
        self.proc = subprocess.Popen([args.bus_tool, "watch"], stdout=subprocess.PIPE, text=True)
        self.events = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        event = self.next_event(10)
        h.check(event["event"] == "ready", f"watcher did not start: {event}")

    def _read(self):
        for line in self.proc.stdout:
            self.events.put(json.loads(line))

    def next_event(self, timeout):
        try:
            return self.events.get(timeout=timeout)
        except queue.Empty:
            raise h.Failure("timed out waiting for the watcher") from None

    def registered_item(self, timeout=60):
        deadline = time.time() + timeout
        while True:
            event = self.next_event(max(0.1, deadline - time.time()))
            if event["event"] == "registered":
                return event["sender"], event["service"]

    def close(self):
        self.proc.terminate()
        self.proc.wait()


class Tray:
    """The client's tray item as a status area host sees it."""

    def __init__(self, watcher):
        self.name, path = watcher.registered_item()
        h.check(path.startswith("/"), f"item registered without an object path: {path}")
        self.path = path
        self.properties = bus("item", self.name, self.path)
        self.menu_path = self.properties["Menu"]

    def items(self):
        return bus("menu", self.name, self.menu_path)["items"]

    def click(self, label, ends_client=False):
        ids = [item["id"] for item in self.items() if item.get("label") == label]
        h.check(len(ids) == 1, f"no single menu item {label!r}")
        command = ["click", self.name, self.menu_path, str(ids[0])]
        if ends_client:
            # The client may end before its answer to the click leaves.
            subprocess.run([args.bus_tool, *command], capture_output=True, timeout=30)
        else:
            bus(*command)


@contextlib.contextmanager
def running_client(env=None):
    """The fixture desk, the watcher and the client; ended in reverse order."""
    with contextlib.ExitStack() as stack:
        desk_server = h.Desk()
        stack.callback(desk_server.close)
        watcher = Watcher()
        stack.callback(watcher.close)
        client = h.Client(args.binary, env)
        stack.callback(client.kill)
        desk = h.wait_window("Varnoth", 60)
        try:
            tray = Tray(watcher)
        except h.Failure as failure:
            # What the indicator library said is the only clue to an item that never came.
            raise h.Failure(f"{failure}; client stderr: {client.stderr()[-2000:]}") from None
        yield client, tray, desk


def wm_state(window):
    return h.x("xprop", "-id", str(window), "_NET_WM_STATE")


def is_mapped(window):
    return "IsViewable" in h.x("xwininfo", "-id", str(window))


def active_window():
    out = h.x("xprop", "-root", "_NET_ACTIVE_WINDOW")
    match = re.search(r"window id # (0x[0-9a-f]+)", out)
    return int(match.group(1), 16) if match else None


def work_area():
    values = h.x("xprop", "-root", "_NET_WORKAREA").split("=")[1].split(",")
    return tuple(int(v) for v in values[:4])


def wait_for_the_desk_checks():
    # The desk page's own checks resize the widget window, expecting none; they must be
    # over before a widget window comes.
    h.wait_until(lambda: any(r.get("suite") == "bridge" for r in json.loads(h.http(h.DESK + "/reports"))),
                 60, 0.1, "the desk page's checks")


def widget_windows():
    # Mapped or not: the window exists as long as the client keeps it. xdotool walks the
    # whole window tree and ends on the X error of a window that goes away under it (the
    # window manager drops the frame of a window just hidden), printing nothing: that says
    # nothing of the client's windows, and the walk is made again.
    for _ in range(10):
        out = subprocess.run(["xdotool", "search", "--name", f"^{WIDGET_TITLE}$"], capture_output=True, text=True)
        if "BadWindow" not in out.stderr:
            break
    h.check(out.returncode in (0, 1) and not out.stderr.strip(),
            f"xdotool search failed ({out.returncode}): {out.stderr.strip()}")
    return [int(w) for w in out.stdout.split()]


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    h.check(head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is no PNG")
    return struct.unpack(">II", head[16:24])


def quit_and_expect_zero(client, tray):
    tray.click("Quitter", ends_client=True)
    status, _, err = client.wait(60)
    h.check(status == 0, f"status {status} after Quitter, stderr: {err[-2000:]}")


def test_item_shows_the_menu_and_quitter_exits_zero():
    with running_client() as (client, tray, desk):
        props = tray.properties
        h.check(props["Id"] == TRAY_ID, f"id {props['Id']!r}")
        # The library has no tooltip; the item's title carries the text.
        h.check(props["Title"] == TOOLTIP, f"title {props['Title']!r}")
        h.check(props["Status"] == "Active", f"status {props['Status']!r}")

        # The picture: the record's 32 x 32 window icon, as a PNG in a private folder.
        folder = props["IconThemePath"]
        picture = os.path.join(folder, props["IconName"] + ".png")
        info = os.stat(folder)
        h.check(stat.S_IMODE(info.st_mode) == 0o700 and info.st_uid == os.getuid(),
                f"picture folder mode {oct(info.st_mode)}")
        h.check(png_size(picture) == (32, 32), f"picture size {png_size(picture)}")

        items = tray.items()
        h.check([i.get("label") for i in items] == ITEMS, f"menu {items}")
        for item in items:
            h.check(item.get("enabled", True) and item.get("visible", True), f"item not usable: {item}")
            h.check("shortcut" not in item, f"item with an accelerator: {item}")

        h.check(is_mapped(desk), "the desk window is not open")
        quit_and_expect_zero(client, tray)
        h.check(not os.path.exists(folder), f"picture folder {folder} left behind")


def preloaded(library):
    # A sanitized build wants its runtime first among the preloaded libraries.
    return {"LD_PRELOAD": library,
            "ASAN_OPTIONS": ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))}


def test_item_registers_when_the_library_hears_of_the_watcher_before_it_has_its_bus():
    # The indicator library's two first answers, its session bus and the watcher's name,
    # come back in either order; the fixture makes it the one that once left the item
    # unregistered for good.
    with running_client(preloaded(args.late_bus)) as (client, tray, desk):
        h.check(tray.properties["Id"] == TRAY_ID, f"id {tray.properties['Id']!r}")
        h.check([i.get("label") for i in tray.items()] == ITEMS, "the menu did not come with the item")
        quit_and_expect_zero(client, tray)


def test_widget_window_comes_with_the_first_open_and_toggles():
    with running_client() as (client, tray, desk):

        # No widget window yet: the toggle finds nothing and changes nothing.
        tray.click("Afficher / masquer le blob")
        time.sleep(1.0)
        h.check(widget_windows() == [], "a widget window appeared on the toggle")
        h.check(client.proc.poll() is None, "the client ended on the toggle")

        wait_for_the_desk_checks()
        tray.click("Ouvrir l'assistant")
        widget = h.wait_until(lambda: next((w for w in widget_windows() if is_mapped(w)), None), 60, 0.1,
                              "the widget window")
        h.check(active_window() == widget, "the widget window does not have the focus")
        state = wm_state(widget)
        for flag in ("_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"):
            h.check(flag in state, f"{flag} missing: {state.strip()}")
        extents = h.x("xprop", "-id", str(widget), "_NET_FRAME_EXTENTS")
        h.check(re.search(r"=\s*0, 0, 0, 0", extents), f"the widget window is decorated: {extents.strip()}")
        h.check("Depth: 32" in h.x("xwininfo", "-id", str(widget)), "the widget window has no alpha channel")
        h.check("brelun-app" in h.x("xprop", "-id", str(widget), "WM_CLASS"), "not one of the program's windows")

        # At the bottom-left corner of the work area. The chat that the open script opens
        # grows the window upwards and to the right, its bottom-left corner kept, in
        # steps that the page issues one by one: wait for one of the two settled shapes.
        area_x, area_y, _, area_h = work_area()

        def settled():
            x, y, width, height = h.geometry(widget)
            corner = (x, y + height) == (area_x + WIDGET_MARGIN, area_y + area_h - WIDGET_MARGIN)
            return corner and (width, height) in (WIDGET_SIZE, WIDGET_OPEN_SIZE)

        h.wait_until(settled, 20, 0.1, "the widget window settled at the work area's bottom-left corner")

        # A second open only shows and focuses the same window.
        tray.click("Ouvrir l'assistant")
        time.sleep(0.5)
        h.check(widget_windows() == [widget], f"widget windows {widget_windows()}")
        h.check(is_mapped(widget) and active_window() == widget, "the widget window is not shown and focused")

        tray.click("Afficher / masquer le blob")
        h.wait_until(lambda: not is_mapped(widget), 20, 0.1, "the widget window to hide")
        found = widget_windows()
        h.check(found == [widget], f"the hidden widget window was destroyed: widget windows {found}")
        tray.click("Afficher / masquer le blob")
        h.wait_until(lambda: is_mapped(widget), 20, 0.1, "the widget window to show again")
        h.wait_until(lambda: active_window() == widget, 20, 0.1, "the focus on the widget window")

        quit_and_expect_zero(client, tray)


def window_manager_pid():
    """The window manager that scripts/with-display started beside this script."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/comm") as f:
                name = f.read().strip()
        except OSError:
            continue
        if name == "openbox" and int(fields[1]) == os.getppid():
            return int(entry)
    raise h.Failure("no window manager beside the test")


def test_widget_window_opens_at_its_corner_when_the_window_manager_places_it_late():
    # The window manager is held while the widget window is shown and its chat opens: the
    # page asks for the window's position before the window has one on the screen.
    with running_client() as (client, tray, desk):
        area_x, area_y, _, area_h = work_area()
        wait_for_the_desk_checks()
        manager = window_manager_pid()
        os.kill(manager, signal.SIGSTOP)
        try:
            tray.click("Ouvrir l'assistant")
            h.wait_until(widget_windows, 60, 0.1, "the widget window")
            # Time for the page's open steps, which do not wait for the window manager.
            time.sleep(1.0)
        finally:
            os.kill(manager, signal.SIGCONT)
        widget = h.wait_until(lambda: next((w for w in widget_windows() if is_mapped(w)), None), 60, 0.1,
                              "the widget window")

        def settled():
            x, y, width, height = h.geometry(widget)
            return (x, y + height, width, height) == (area_x + WIDGET_MARGIN, area_y + area_h - WIDGET_MARGIN,
                                                      *WIDGET_OPEN_SIZE)

        try:
            h.wait_until(settled, 20, 0.1, "the open widget window at the work area's bottom-left corner")
        except h.Failure as failure:
            raise h.Failure(f"{failure}: it is at {h.geometry(widget)}") from None
        quit_and_expect_zero(client, tray)


def test_terminating_signals_remove_the_picture_folder_and_end_the_client_by_them():
    tmp = tempfile.mkdtemp(prefix="tray-e2e-")
    try:
        # With a runtime folder (as the sealed environment gives one) the picture lives
        # there; without one, in the temporary folder.
        runtime = os.environ["XDG_RUNTIME_DIR"]
        for number, env, parent in [(signal.SIGTERM, {}, runtime),
                                    (signal.SIGINT, {"XDG_RUNTIME_DIR": None, "TMPDIR": tmp}, tmp),
                                    (signal.SIGHUP, {}, runtime)]:
            with running_client(env) as (client, tray, desk):
                folder = tray.properties["IconThemePath"]
                h.check(os.path.dirname(folder) == parent, f"picture folder {folder} not in {parent}")
                h.check(os.path.exists(os.path.join(folder, tray.properties["IconName"] + ".png")),
                        f"no picture in {folder}")
                client.proc.send_signal(number)
                status, _, err = client.wait(60)
                h.check(status == -number, f"status {status} after {number.name}, stderr: {err[-2000:]}")
                h.check(not os.path.exists(folder), f"picture folder {folder} left behind by {number.name}")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def test_without_an_indicator_library_start_up_ends_with_101():
    tmp = tempfile.mkdtemp(prefix="tray-e2e-")
    env = {**preloaded(args.hide_indicator), "TMPDIR": tmp}
    client = h.Client(args.binary, env)
    try:
        status, _, err = client.wait(60)
        h.check(status == 101, f"status {status}, stderr: {err[-2000:]}")
        lines = err.splitlines()
        start_at = next((i for i, l in enumerate(lines) if "could be loaded" in l), None)
        h.check(start_at is not None, f"no loader message in: {err[-2000:]}")
        h.check("libayatana-appindicator3" in lines[start_at] and "libappindicator3" in lines[start_at],
                f"message names no library: {lines[start_at]}")
        names = ["libayatana-appindicator3.so.1", "libayatana-appindicator3.so", "libappindicator3.so.1",
                 "libappindicator3.so"]
        errors = lines[start_at + 1:start_at + 5]
        h.check(len(errors) == 4 and all(n + ":" in e for n, e in zip(names, errors)),
                f"loader errors: {errors}")
        # The picture had been written for the icon; it went with the failed tray.
        h.check(os.listdir(tmp) == [], f"left in the temporary folder: {os.listdir(tmp)}")
    finally:
        client.kill()
        shutil.rmtree(tmp, ignore_errors=True)


h.run_tests([
    test_item_shows_the_menu_and_quitter_exits_zero,
    test_item_registers_when_the_library_hears_of_the_watcher_before_it_has_its_bus,
    test_widget_window_comes_with_the_first_open_and_toggles,
    test_widget_window_opens_at_its_corner_when_the_window_manager_places_it_late,
    test_terminating_signals_remove_the_picture_folder_and_end_the_client_by_them,
    test_without_an_indicator_library_start_up_ends_with_101,
])
