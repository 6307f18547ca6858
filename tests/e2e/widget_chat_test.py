#!/usr/bin/env python3
"""The widget window's chat through the real client: a message typed in the chat bar
goes through the program's HTTP relay to the fixture assistant service at the address
and with the key that the build wrote into the widget page, and the answer is drawn in
the window. The fixture answers by echoing the message; the message carries a Markdown
picture of one colour, which only the rendered answer draws.

Runs inside scripts/with-display."""
import argparse
import base64
import json
import os
import struct
import subprocess
import tempfile
import threading
import time
import urllib.parse
import zlib

import harness as h
import widget_harness as w

parser = argparse.ArgumentParser()
parser.add_argument("--binary", required=True)
parser.add_argument("--bus-tool", required=True)
parser.add_argument("--widget-page", required=True, help="the widget page as the build wrote it")
parser.add_argument("--node", default="node")
parser.add_argument("--assistant", required=True, help="the fixture assistant service (node script)")
args = parser.parse_args()

MARK = (0x1F, 0xC8, 0x8A)
state = {}


def png(width, height, rgb):
    """A PNG of one colour, without colour-space chunks, so that it is drawn unchanged."""
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


MESSAGE = "Carre ![carre](data:image/png;base64," + base64.b64encode(png(32, 32, MARK)).decode() + ")"


class Assistant:
    """The fixture assistant service on the widget page's address, logging each request."""

    def __init__(self, url, key):
        port = urllib.parse.urlsplit(url).port
        self.log = os.path.join(tempfile.mkdtemp(prefix="widget-chat."), "requests.jsonl")
        self.proc = subprocess.Popen([args.node, args.assistant, "--port", str(port), "--key", key, "--log", self.log],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        first = []
        reader = threading.Thread(target=lambda: first.append(self.proc.stdout.readline()), daemon=True)
        reader.start()
        reader.join(15)
        if not first or not first[0].startswith("listening"):
            self.close()
            raise h.Failure(f"the fixture assistant could not start on port {port} (is the port in use?)")

    def requests(self):
        try:
            with open(self.log, encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def wait(self, method, path, timeout=30):
        return h.wait_until(lambda: [r for r in self.requests() if (r["method"], r["path"]) == (method, path)],
                            timeout, 0.1, f"{method} {path} at the fixture assistant")[0]

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait()


def relayed(request):
    # The program's relay sends what the page gave it; the web view's own requests would
    # carry its user agent and the page's origin.
    headers = request["headers"]
    return "origin" not in headers and "AppleWebKit" not in headers.get("user-agent", "")


def setup():
    url, key = w.widget_page_settings(args.widget_page)
    state["key"] = key
    state["assistant"] = Assistant(url, key)
    try:
        state["session"] = w.Session(args.binary, args.bus_tool)
    except BaseException:
        state["assistant"].close()
        raise
    state["session"].add_cleanup(state["assistant"].close)


def test_opening_the_chat_asks_for_the_history_through_the_relay():
    g = state["session"].open_assistant()
    h.check(w.size(g) == w.OPEN_SIZE, f"the chat did not open: the window is at {g}")
    history = state["assistant"].wait("GET", "/api/memory")
    h.check(history["query"] == {"user_id": "default"}, f"history query {history['query']}")
    h.check(history["key"] == state["key"] and history["authorized"], f"history key {history['key']!r}")
    h.check(relayed(history), f"the history request did not come through the relay: {history['headers']}")


def test_a_typed_message_goes_through_the_relay_and_its_answer_is_drawn():
    session = state["session"]
    g = w.settled_geometry(session.widget)
    box = (g[0], g[1], g[0] + g[2], g[1] + g[3])
    h.check(w.Screen().count(MARK, box) == 0, "the picture's colour is on screen before the answer")
    # The open chat put the focus into its text area.
    subprocess.run(["xdotool", "type", "--delay", "4", MESSAGE], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)

    chat = state["assistant"].wait("POST", "/api/chat")
    h.check(chat["body"] == json.dumps({"message": MESSAGE, "user_id": "default"}, separators=(",", ":")),
            f"chat body {chat['body']!r}")
    h.check(chat["key"] == state["key"] and chat["headers"].get("content-type") == "application/json",
            f"chat headers {chat['headers']}")
    h.check(relayed(chat), f"the chat request did not come through the relay: {chat['headers']}")
    # In the window the chat is asked in one piece, never streamed.
    h.check(not [r for r in state["assistant"].requests() if r["path"] == "/api/chat/stream"],
            "the widget asked for a streamed chat")

    # The fixture's answer echoes the message; rendered, it draws the 32 x 32 picture.
    seen = [0]

    def drawn():
        seen[0] = w.Screen().count(MARK, box)
        return seen[0] >= 32 * 32 // 2

    try:
        h.wait_until(drawn, 20, 0.3, "the answer's picture")
    except h.Failure:
        raise h.Failure(f"timed out waiting for the answer's picture: {seen[0]} of its {32 * 32} pixels "
                        "on screen") from None


def main():
    try:
        setup()
    except Exception as e:  # noqa: BLE001 - reported like a failed test
        print(f"FAIL setup: {e}", flush=True)
        raise SystemExit(1)
    try:
        h.run_tests([
            test_opening_the_chat_asks_for_the_history_through_the_relay,
            test_a_typed_message_goes_through_the_relay_and_its_answer_is_drawn,
        ])
    finally:
        state["session"].close()


main()
