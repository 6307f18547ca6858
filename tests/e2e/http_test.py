#!/usr/bin/env python3
"""The HTTP relay through the real client: the desk page calls http_get and http_post on
the fixture desk and receives the texts; two calls are answered in completion order."""
import argparse
import os

import harness as h

parser = argparse.ArgumentParser()
parser.add_argument("--binary", required=True)
args = parser.parse_args()


def test_relay_from_the_desk_page():
    desk = h.Desk(os.path.join(h.HERE, "pages_http"))
    client = h.Client(args.binary)
    try:
        r = desk.wait_report(lambda r: r.get("suite") == "http", 60, "the http report")["results"]
        h.check(r["texts"]["value"] == ["lent", "rapide é"], f"texts {r['texts']}")
        h.check(r["order"]["value"] == ["fast", "slow"], f"answers in completion order: {r['order']}")
        h.check(r["post"] == {"ok": True, "value": ""}, f"post {r['post']}")
        h.check(any(x.get("suite") == "posted" for x in desk.reports()), "the posted body reached the server")
        h.check(r["not-found-body"] == {"ok": True, "value": "not found"}, f"a 404 body is a success {r['not-found-body']}")
        h.check(r["line-feed-header"] == {"ok": False, "error": "builder error"}, f"{r['line-feed-header']}")
        h.check(r["ftp"] == {"ok": False, "error": "builder error for url (ftp://x.example/)"}, f"{r['ftp']}")
        h.check(r["no-body"]["error"] == "invalid args `body` for command `http_post`: "
                "command http_post missing required key body", f"{r['no-body']}")
    finally:
        client.kill()
        desk.close()


h.run_tests([test_relay_from_the_desk_page])
