#!/usr/bin/env python3
"""Start-up time and memory of the client beside the floor (a minimal WebKitGTK window on
the same page). Run under scripts/with-display:
  scripts/with-display -- python3 bench/startup.py --client build/brelun-app --floor build/bench/floor_webview
Time: from the process's start to the desk page's load event (the page reports it to the
fixture desk). Memory: PSS of the UI, web and network processes at that moment.
Phases: both programs write "startup-mark PHASE MICROSECONDS" lines (monotonic clock) on
standard error when NATIVE_STARTUP_MARKS=1; each phase is shown as the time since spawn.
Only the processes a run started are ended: its own process group and the descendants
seen while it ran."""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness as h  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--client", required=True)
parser.add_argument("--floor", required=True)
# Pairs of starts. On this host one start of a program takes from about 360 to 580 ms, the
# next one anything else in that range: the ratio of 11 pairs has a spread (standard
# deviation) of 0.04 to 0.06, that of 41 pairs about 0.02.
parser.add_argument("--runs", type=int, default=41)
args = parser.parse_args()


def start_time(pid):
    """The kernel's start time of a process (to tell a reused PID apart), or None."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[19])
    except (OSError, IndexError, ValueError):
        return None


def tree(pid):
    """The process and all its descendants, each with its start time."""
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
    return {p: start_time(p) for p in out}


def kind(pid):
    """Which of the three processes a PID is: web, network or (anything else) the UI."""
    try:
        with open(f"/proc/{pid}/comm") as f:
            name = f.read().strip()
    except OSError:
        return "ui"
    return "web" if name.startswith("WebKitWebProces") else "network" if name.startswith("WebKitNetwork") else "ui"


def pss_kib(pids):
    """PSS by kind of process."""
    total = {"ui": 0, "web": 0, "network": 0}
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total[kind(p)] += int(line.split()[1])
        except OSError:
            pass
    return total


def end(proc, started):
    """Ends the run's process group, then any descendant that left it, by PID."""
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()
    for pid, when in started.items():
        if when is not None and start_time(pid) == when:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline and any(
            when is not None and start_time(pid) == when for pid, when in started.items()):
        time.sleep(0.02)


def marks(path, spawned_us):
    """First time of each phase, in ms since spawn."""
    out = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[0] == "startup-mark" and parts[1] not in out:
                out[parts[1]] = (int(parts[2]) - spawned_us) / 1000
    return out


def once(command, desk):
    before = len(desk.reports())
    env = dict(os.environ, NATIVE_STARTUP_MARKS="1")
    with tempfile.NamedTemporaryFile("w+", prefix="startup-marks.") as err:
        start = time.monotonic()
        proc = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=err, env=env, start_new_session=True)
        started = {}
        try:
            h.wait_until(lambda: len(desk.reports()) > before, 30, 0.005, "the load event")
            elapsed = time.monotonic() - start
            time.sleep(0.3)  # let the processes settle before reading their memory
            started = tree(proc.pid)
            memory = pss_kib(started)
        finally:
            started.update(tree(proc.pid))
            end(proc, started)
        time.sleep(0.3)
        phases = marks(err.name, int(start * 1e6))
    phases["load-event"] = elapsed * 1000
    return elapsed, memory, phases


PHASES = ["main", "context", "toolkit", "web-context", "loop-ready", "web-view", "window-shown", "tray-start",
          "tray-picture", "tray-library", "tray-indicator", "tray-active", "setup-done", "page-committed",
          "page-finished", "load-event"]

desk = h.Desk(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
try:
    results = {"client": [], "floor": []}
    # Interleaved, so that both see the same machine, and each goes first in every other
    # pair, so that neither always starts just after the other's processes were ended.
    commands = {"floor": [args.floor, h.DESK + "/app"], "client": [args.client]}
    for run in range(args.runs):
        for k in (("floor", "client") if run % 2 == 0 else ("client", "floor")):
            results[k].append(once(commands[k], desk))
    med = {k: (statistics.median(t for t, _, _ in v) * 1000, statistics.median(sum(m.values()) for _, m, _ in v) / 1024)
           for k, v in results.items()}
    print(f"phase (ms since spawn, median of {args.runs})   floor   client")
    for phase in PHASES:
        row = []
        for k in ("floor", "client"):
            times = [p[phase] for _, _, p in results[k] if phase in p]
            row.append(f"{statistics.median(times):7.1f}" if len(times) == len(results[k]) else "      -")
        if row != ["      -", "      -"]:
            print(f"  {phase:<38}{row[0]}  {row[1]}")
    for part in ("ui", "web", "network"):
        print(f"  PSS of the {part + ' process':<30}" + "  ".join(
            f"{statistics.median(m[part] for _, m, _ in results[k]) / 1024:7.1f}" for k in ("floor", "client")) + "  MiB")
    for k in ("floor", "client"):
        print(f"{k:>6}: start to load event {med[k][0]:7.1f} ms, PSS {med[k][1]:6.1f} MiB (median of {args.runs})")
    # The ratio is taken within each pair, then the median of the pairs' ratios: this host
    # slows for seconds at a time, and a slow spell mostly falls on both runs of a pair.
    pairs = list(zip(results["client"], results["floor"]))
    time_ratio = statistics.median(c[0] / f[0] for c, f in pairs)
    pss_ratio = statistics.median(sum(c[1].values()) / sum(f[1].values()) for c, f in pairs)
    print(f"ratio (median of the {len(pairs)} pairs' ratios): time {time_ratio:.3f}x, memory {pss_ratio:.3f}x")
    print(f"figure startup-time {med['client'][0]:.1f} {med['floor'][0]:.1f} {time_ratio:.4f}")
    print(f"figure startup-pss {med['client'][1]:.1f} {med['floor'][1]:.1f} {pss_ratio:.4f}")
finally:
    desk.close()
