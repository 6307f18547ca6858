#!/usr/bin/env python3
"""The client starts, shows the desk window, and ends with status 0 when it is closed."""
import argparse

import harness as h

parser = argparse.ArgumentParser()
parser.add_argument("--binary", required=True)
args = parser.parse_args()


def test_start_and_close_exits_zero():
    desk = h.Desk()
    client = h.Client(args.binary)
    try:
        window = h.wait_window("Varnoth", 60)
        h.close_window(window)
        status, _, err = client.wait(60)
        h.check(status == 0, f"status {status}, stderr: {err[-2000:]}")
    finally:
        client.kill()
        desk.close()


h.run_tests([test_start_and_close_exits_zero])
