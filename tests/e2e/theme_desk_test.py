#!/usr/bin/env python3
"""The theme store, desk navigation and external opening through the real client: the
fixture desk page calls the commands; the desk script's theme sync reaches the file; the
routes and the opener stand-in record where things went."""
import argparse
import os
import shutil
import tempfile

import harness as h

parser = argparse.ArgumentParser()
parser.add_argument("--binary", required=True)
parser.add_argument("--pages", required=True)
parser.add_argument("--opener", required=True)
args = parser.parse_args()

state = {}
DEFAULT = '{"shape":"helm","accent":"#F07840","theme":"light"}'


def theme_file():
    return os.path.join(os.environ["XDG_CONFIG_HOME"], "brelun", "theme.json")


def setup():
    state["tmp"] = tempfile.mkdtemp()
    bin_dir = os.path.join(state["tmp"], "bin")
    records = os.path.join(state["tmp"], "records")
    os.makedirs(bin_dir)
    os.makedirs(records)
    os.symlink(args.opener, os.path.join(bin_dir, "xdg-open"))
    state["records"] = records
    state["desk"] = h.Desk(args.pages)
    state["client"] = h.Client(args.binary, {"PATH": bin_dir + ":" + os.environ["PATH"],
                                             "OPENER_RECORD_DIR": records})
    h.wait_window("Varnoth", 60)


def report(suite):
    return state["desk"].wait_report(lambda r: r.get("suite") == suite, 60, f"the {suite} report")


def test_theme_and_external_answers():
    r = report("theme-external")
    res = r["results"]
    want = {
        "save-abc": {"ok": True, "value": None},
        "load-abc": {"ok": True, "value": "abc"},
        "save-missing": {"ok": False, "error": "invalid args `themeJson` for command `save_theme`: "
                                              "command save_theme missing required key themeJson"},
        "external-js": {"ok": False, "error": "schéma non autorisé : javascript"},
        "external-none": {"ok": False, "error": "adresse vide ou sans schéma"},
        "external-mail": {"ok": True, "value": None},
        "external-web": {"ok": True, "value": None},
    }
    for name, expected in want.items():
        h.check(res.get(name) == expected, f"{name}: got {res.get(name)}, want {expected}")
    h.check("abc" in r["heard"], f"the page heard {r['heard']}")
    h.check(DEFAULT in r["heard"], f"the desk script's first sync was not announced: {r['heard']}")


def test_openers_started_with_the_trimmed_addresses():
    def started():
        found = []
        for name in os.listdir(state["records"]):
            if name.endswith(".args") and os.path.exists(os.path.join(state["records"], name[:-5] + ".done")):
                with open(os.path.join(state["records"], name), "rb") as f:
                    found.append(f.read().decode())
        return sorted(found) if len(found) == 2 else None

    got = h.wait_until(started, 20, 0.1, "two opener starts")
    h.check(got == sorted(["mailto:a@b.c\0", "https://example.com/X?a=1&b=$(id)\0"]), f"openers got {got!r}")


def test_desk_script_change_reaches_the_file_and_every_window():
    r = report("accent")
    want = '{"shape":"helm","accent":"#00AAFF","theme":"light"}'
    h.check(r["stored"] == want, f"stored {r['stored']}")
    with open(theme_file(), encoding="utf-8") as f:
        on_disk = f.read()
    h.check(on_disk == want, f"theme file holds {on_disk!r}")
    h.check(want in r["heard"], f"the change event was not heard: {r['heard']}")


def test_route_without_and_with_a_router():
    h.check(report("route")["path"] == "/app/sales-order/SO-1x1", "the desk was not sent to the sanitised route")
    r = report("router")
    h.check(r["route"] == "todo" and r["path"] == "/app/sales-order/SO-1x1", f"router {r}")
    h.check(report("router-answer")["answer"] == {"ok": True, "value": None}, "open_desk_route answer")


try:
    setup()
    h.run_tests([test_theme_and_external_answers, test_openers_started_with_the_trimmed_addresses,
                 test_desk_script_change_reaches_the_file_and_every_window, test_route_without_and_with_a_router])
finally:
    if "client" in state:
        state["client"].kill()
    if "desk" in state:
        state["desk"].close()
    if "tmp" in state:
        shutil.rmtree(state["tmp"], ignore_errors=True)
