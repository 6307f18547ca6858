#!/usr/bin/env python3
"""Reads the output of bench/run on standard input and prints one table of the goals:
each figure for the client and the floor, their ratio, the goal and whether it holds."""
import re
import statistics
import sys

text = sys.stdin.read()


def find(pattern):
    """The figures the pattern's groups catch; where the line is printed by several runs of
    a benchmark, each figure's median over them."""
    found = [m.groups() for m in re.finditer(pattern, text, re.M)]
    if not found:
        return None
    return [statistics.median(float(g.replace(",", "")) for g in column) for column in zip(*found)]


rows = []


def row(name, client, floor, ratio, goal, holds, fmt):
    rows.append((name, client, floor, ratio, goal, holds, fmt))


# The start-up lines carry the medians and the median of the pairs' ratios.
t = find(r"^figure startup-time (\S+) (\S+) (\S+)$")
if t:
    row("start to the desk page's load event", f"{t[0]:.1f} ms", f"{t[1]:.1f} ms", f"{t[2]:.3f}x", "<= 1.03x",
        t[2] <= 1.03, None)
m = find(r"^figure startup-pss (\S+) (\S+) (\S+)$")
if m:
    row("memory (PSS, all processes) at that moment", f"{m[0]:.1f} MiB", f"{m[1]:.1f} MiB", f"{m[2]:.3f}x",
        "<= 1.03x", m[2] <= 1.03, None)
fs = find(r"^floor \(bare echo\): sequential round trip .*median (\S+) us, p99 (\S+) us")
cs = find(r"^shell bridge: sequential round trip .*median (\S+) us, p99 (\S+) us")
if fs and cs:
    rm, rp = cs[0] / fs[0], cs[1] / fs[1]
    row("bridge round trip, median", f"{cs[0]:.0f} us", f"{fs[0]:.0f} us", f"{rm:.2f}x", "<= 1.10x", rm <= 1.10, None)
    row("bridge round trip, p99", f"{cs[1]:.0f} us", f"{fs[1]:.0f} us", f"{rp:.2f}x", "<= 1.15x", rp <= 1.15, None)
ft = find(r"^floor \(bare echo\): 10,000 calls with 100 in flight: (\S+) calls/s")
ct = find(r"^shell bridge: 10,000 calls with 100 in flight: (\S+) calls/s")
if ft and ct:
    r = ct[0] / ft[0]
    row("bridge calls per second, 100 in flight", f"{ct[0]:.0f}", f"{ft[0]:.0f}", f"{r:.2f}x", ">= 0.85x", r >= 0.85,
        None)
fg = find(r"^floor \(bare echo\): UI process private memory, .*\(([+-]\d+) KiB\)")
cg = find(r"^shell bridge: UI process private memory, .*\(([+-]\d+) KiB\)")
if fg and cg:
    row("UI memory growth over 100,000 calls", f"{cg[0] / 1024:+.1f} MiB", f"{fg[0] / 1024:+.1f} MiB",
        f"{(cg[0] - fg[0]) / 1024:+.1f} MiB", "<= floor + 1 MiB", cg[0] <= fg[0] + 1024, None)
rb = find(r"^100 MB body: peak memory growth (\S+) MiB = (\S+)x the body")
if rb:
    row("relay, 100 MB body: peak growth / body", f"{rb[1]:.2f}x", "-", "-", "<= 1.3x", rb[1] <= 1.3, None)

widths = [max(len(str(r[i])) for r in rows + [("figure", "client", "floor", "ratio", "goal", "", None)])
          for i in range(5)]
head = ("figure", "client", "floor", "ratio", "goal")
print("== goals")
print("  ".join(h.ljust(w) for h, w in zip(head, widths)) + "  holds")
for r in rows:
    print("  ".join(str(v).ljust(w) for v, w in zip(r[:5], widths)) + ("  yes" if r[5] else "  NO"))
missing = 7 - len(rows)
if missing > 0:
    print(f"({missing} figure(s) missing: a benchmark did not print them)")
