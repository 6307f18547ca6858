#!/usr/bin/env python3
"""The page bridge through the real client: the fixture desk page calls the program's
commands and reports each outcome; then the same page from another origin is refused."""
import argparse
import os

import harness as h

parser = argparse.ArgumentParser()
parser.add_argument("--binary", required=True)
args = parser.parse_args()

PAGES = os.path.join(h.HERE, "pages")
state = {}


def setup():
    state["desk"] = h.Desk(PAGES)
    state["client"] = h.Client(args.binary)
    state["window"] = h.wait_window("Varnoth", 60)


def results(suite):
    return state["desk"].wait_report(lambda r: r.get("suite") == suite, 40, f"the {suite} report")["results"]


def err(text):
    return {"ok": False, "error": text}


OK_NULL = {"ok": True, "value": None}


def test_command_names_and_arguments():
    r = results("bridge")
    expected = {
        "capitals": err("Command HTTP_GET not found"),
        "trailing-blank": err("Command http_get  not found"),
        "empty-name": err("Command  not found"),
        "close-popover-none": OK_NULL,
        "close-popover-args": OK_NULL,
        "resize-popover": OK_NULL,
        "resize-popover-no-height": err("invalid args `height` for command `resize_popover`: "
                                        "command resize_popover missing required key height"),
        "resize-popover-bytes": err("invalid args `width` for command `resize_popover`: command resize_popover "
                                    "expected a value for key width but the IPC call used a bytes payload"),
        "resize-missing-window": err("window not found"),
        "resize-desk": OK_NULL,
        "chat-capital-kind": err("type inconnu : Say"),
        "chat-empty-kind": err("type inconnu : "),
        "chat-blank-text": err("message vide"),
        "chat-missing-kind": err("invalid args `kind` for command `chat_push`: command chat_push missing required key kind"),
        "chat-open": OK_NULL,
        "chat-say": OK_NULL,
        "ptt": {"ok": True, "value": False},
        "plugin-refused": err("Command plugin:window|create not allowed by ACL"),
    }
    for name, want in expected.items():
        h.check(r.get(name) == want, f"{name}: got {r.get(name)}, want {want}")
    typed = r["resize-popover-string"]
    h.check(not typed["ok"] and typed["error"].startswith(
        "invalid args `width` for command `resize_popover`: invalid type: "), f"string width: {typed}")
    extra = r["chat-bad-extra"]
    h.check(not extra["ok"] and extra["error"].startswith(
        "invalid args `extra` for command `chat_push`: invalid type: "), f"extra 5: {extra}")
    h.check(not r["unserialisable"]["ok"], "a cyclic argument object is refused in the page")


def test_resize_reaches_the_window():
    def sized():
        _, _, w, hgt = h.geometry(state["window"])
        return (w, hgt) == (1001, 700) or None

    h.wait_until(sized, 10, 0.1, "the desk window at 1001x700")


def test_chat_events_and_forged_key():
    r = state["desk"].wait_report(lambda r: r.get("suite") == "events", 40, "the events report")
    payloads = [e["payload"] for e in r["heard"]]
    h.check(payloads == [{"extra": "", "kind": "open", "text": "", "win": "brelun"},
                         {"extra": "", "kind": "say", "text": " a ", "win": "brelun"}], f"heard {payloads}")
    h.check(all(e["event"] == "brelun-say" and isinstance(e["id"], int) for e in r["heard"]), f"events {r['heard']}")
    h.check(r["forged"] == "pending", f"a call without the key was answered: {r['forged']}")


def test_desk_script_effects():
    r = state["desk"].wait_report(lambda r: r.get("suite") == "desk-script", 40, "the desk-script report")
    h.check(r["consent"] == "essential", f"consent {r['consent']}")
    h.check(r["helmDisplay"] == "none", f"launcher display {r['helmDisplay']}")
    h.check(r["hasBridge"], "the desk page has the bridge")
    h.check(not r["frameHasBridge"], "a frame must not get the bridge")
    h.check(r["frameHelmDisplay"] != "none", "the desk script must not run in a frame")
    h.check(r["globals"] == [], f"the desk script added globals: {r['globals']}")


def test_other_origin_is_refused():
    r = results("other-origin")
    for name, command in [("close-popover", "close_popover"), ("unknown", "no_such_command"),
                          ("save-theme", "save_theme"), ("listen", "plugin:event|listen")]:
        h.check(r[name] == err(f"Command {command} not allowed by ACL"), f"{name}: {r[name]}")


def test_dropped_call_is_logged_and_close_exits_zero():
    h.close_window(state["window"])
    status, _, stderr = state["client"].wait(30)
    h.check(status == 0, f"status {status}")
    h.check("dropped a call" in stderr, "a call without the key leaves a line on standard error")


try:
    setup()
    h.run_tests([test_command_names_and_arguments, test_resize_reaches_the_window, test_chat_events_and_forged_key,
                 test_desk_script_effects, test_other_origin_is_refused, test_dropped_call_is_logged_and_close_exits_zero])
finally:
    if "client" in state:
        state["client"].kill()
    if "desk" in state:
        state["desk"].close()
