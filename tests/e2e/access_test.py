#!/usr/bin/env python3
"""The access rules and the shell's plug-ins through the real client: the fixture desk
page calls the app and window commands on its own window, which the X server then shows;
its link clicks reach the opener (a recording stand-in on PATH) exactly as the link
interception says; the opener refuses file: and named programs; then the same window on
another origin is refused every command and its link click opens nothing."""
import argparse
import os
import tempfile
import time

import harness as h

parser = argparse.ArgumentParser()
parser.add_argument("--binary", required=True)
parser.add_argument("--opener", required=True)
args = parser.parse_args()

PAGES = os.path.join(h.HERE, "pages_access")
state = {}


def ok(value):
    return {"ok": True, "value": value}


def err(text):
    return {"ok": False, "error": text}


def setup():
    tmp = tempfile.mkdtemp(prefix="access-e2e.")
    bin_dir = os.path.join(tmp, "bin")
    state["records"] = os.path.join(tmp, "records")
    os.makedirs(bin_dir)
    os.makedirs(state["records"])
    os.symlink(args.opener, os.path.join(bin_dir, "xdg-open"))
    state["desk"] = h.Desk(PAGES)
    state["client"] = h.Client(args.binary, {"PATH": bin_dir + ":" + os.environ["PATH"],
                                             "OPENER_RECORD_DIR": state["records"]})
    state["window"] = h.wait_window("Varnoth", 60)


def results(suite):
    return state["desk"].wait_report(lambda r: r.get("suite") == suite, 60, f"the {suite} report")["results"]


def opened():
    names = sorted(n for n in os.listdir(state["records"]) if n.endswith(".args"))
    out = []
    for name in names:
        with open(os.path.join(state["records"], name), "rb") as f:
            out.append(f.read().decode())
    return sorted(out)


def frame_extents(window):
    # _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
    line = h.x("xprop", "-id", str(window), "_NET_FRAME_EXTENTS")
    return [int(v) for v in line.split("=")[1].split(",")]


def test_app_queries_answer_the_record():
    r = results("access-desk")
    h.check(r["name"] == ok("Varnoth"), f"name {r['name']}")
    h.check(r["version"] == ok("1.0.19"), f"version {r['version']}")
    h.check(r["identifier"] == ok("net.devazidud.desktop"), f"identifier {r['identifier']}")


def test_window_commands_act_on_the_desk_window():
    r = results("access-desk")
    for name in ("set-size", "set-position", "on-top", "not-resizable"):
        h.check(r[name] == ok(None), f"{name}: {r[name]}")
    h.check(r["title"] == ok("Varnoth"), f"title {r['title']}")
    h.check(r["is-on-top"] == ok(True) and r["is-resizable"] == ok(False),
            f"queries after the setters: {r['is-on-top']} {r['is-resizable']}")
    x, y, width, height = h.geometry(state["window"])
    h.check((width, height) == (900, 600), f"X size {width}x{height}")
    left, _, top, _ = frame_extents(state["window"])
    scale = r["scale"]["value"]
    h.check(r["outer-position"] == ok({"x": (x - left) * scale, "y": (y - top) * scale}),
            f"outer_position {r['outer-position']} against the frame at {(x - left, y - top)}")
    h.check((x - left, y - top) == (100, 80), f"the frame is at {(x - left, y - top)}")
    h.check("_NET_WM_STATE_ABOVE" in h.x("xprop", "-id", str(state["window"]), "_NET_WM_STATE"), "kept above")


def test_opener_scope_and_refusals():
    r = results("access-desk")
    h.check(r["file-url"] == err("Not allowed to open url file:///etc/passwd"), f"file: {r['file-url']}")
    h.check(r["named-program"] == err("Not allowed to open url https://example.org/named"),
            f"named program {r['named-program']}")
    h.check(r["window-create"] == err("Command plugin:window|create not allowed by ACL"), f"{r['window-create']}")


def test_link_interception():
    r = results("access-desk")
    want = {"blank-https": True, "ctrl-https": True, "middle": False, "alt": False, "blank-ftp": False}
    h.check(r["links"] == ok(want), f"cancelled clicks {r['links']}")
    got = h.wait_until(lambda: len(opened()) >= 2 and opened(), 20, 0.1, "two opener starts")
    h.check(got == ["https://example.org/blank\0", "https://example.org/ctrl\0"], f"openers got {got!r}")


def test_other_origin_is_refused_and_opens_nothing():
    r = results("access-other")
    h.check(r["name"] == err("Command plugin:app|name not allowed by ACL"), f"name {r['name']}")
    h.check(r["outer-position"] == err("Command plugin:window|outer_position not allowed by ACL"),
            f"outer_position {r['outer-position']}")
    h.check(r["open-url"] == err("Command plugin:opener|open_url not allowed by ACL"), f"open_url {r['open-url']}")
    h.check(r["link"] == ok(True), f"the foreign link click is cancelled: {r['link']}")
    time.sleep(1.0)  # an opener started by mistake would have recorded itself by now
    h.check(len(opened()) == 2, f"openers after the foreign page: {opened()!r}")


def test_close_exits_zero():
    h.close_window(state["window"])
    status, _, _ = state["client"].wait(30)
    h.check(status == 0, f"status {status}")


try:
    setup()
    h.run_tests([test_app_queries_answer_the_record, test_window_commands_act_on_the_desk_window,
                 test_opener_scope_and_refusals, test_link_interception, test_other_origin_is_refused_and_opens_nothing,
                 test_close_exits_zero])
finally:
    if "client" in state:
        state["client"].kill()
    if "desk" in state:
        state["desk"].close()
