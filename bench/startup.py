#!/usr/bin/env python3
"""Start-up time and memory of the client beside the floor (a minimal WebKitGTK window on
the same page). Run under scripts/with-display:
  scripts/with-display -- python3 bench/startup.py --client build/brelun-app --floor build/bench/floor_webview
Time: from the process's start to the desk page's load event (the page reports it to the
fixture desk). Memory: PSS of the UI, web and network processes at that moment."""
import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness as h  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--client", required=True)
parser.add_argument("--floor", required=True)
parser.add_argument("--runs", type=int, default=7)
args = parser.parse_args()


def tree(pid):
    """The process and all its descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except OSError:
                pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo += children.get(p, [])
    return out


def pss_kib(pids):
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def once(command, desk):
    before = len(desk.reports())
    start = time.monotonic()
    proc = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    h.wait_until(lambda: len(desk.reports()) > before, 30, 0.005, "the load event")
    elapsed = time.monotonic() - start
    time.sleep(0.3)  # let the processes settle before reading their memory
    memory = pss_kib(tree(proc.pid))
    proc.kill()
    proc.wait()
    subprocess.run(["pkill", "-f", "WebKitWebProcess|WebKitNetworkProcess"], stderr=subprocess.DEVNULL)
    time.sleep(0.3)
    return elapsed, memory


desk = h.Desk(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
try:
    results = {"client": [], "floor": []}
    for _ in range(args.runs):  # interleaved, so both see the same machine
        results["floor"].append(once([args.floor, h.DESK + "/app"], desk))
        results["client"].append(once([args.client], desk))
    med = {k: (statistics.median(t for t, _ in v) * 1000, statistics.median(m for _, m in v) / 1024)
           for k, v in results.items()}
    for k in ("floor", "client"):
        print(f"{k:>6}: start to load event {med[k][0]:7.1f} ms, PSS {med[k][1]:6.1f} MiB (median of {args.runs})")
    print(f"ratio: time {med['client'][0] / med['floor'][0]:.3f}x, memory {med['client'][1] / med['floor'][1]:.3f}x "
          f"(goal: 1.05x each)")
finally:
    desk.close()
