#!/usr/bin/env python3
"""The widget window of the real client under a compositing manager: its page grows and
shrinks it around the launcher's corner, the launcher drags the whole window, the grip
enlarges it, a right click changes the launcher's shape and stores the whole theme
record, and around the launcher's disc the desktop shows through.

One client for the whole file; the tests run in order, each starting from the state the
one before left. Runs inside scripts/with-display --compositor."""
import argparse
import json
import os
import time

import harness as h
import widget_harness as w

parser = argparse.ArgumentParser()
parser.add_argument("--binary", required=True)
parser.add_argument("--bus-tool", required=True)
args = parser.parse_args()

BACKDROP = "#3c78d8"
# The record the fixture desk's settings put into the theme store (pages_widget/app.html):
# an accent of its own, which the widget must keep when it writes the record back.
STORED_RECORD = {"shape": "helm", "accent": "#2e9e5b", "theme": "light"}
THEME_FILE = os.path.join(os.environ["XDG_CONFIG_HOME"], "brelun", "theme.json")
state = {}


def widget():
    return state["session"].widget


def geometry(wanted=None, timeout=20):
    return w.settled_geometry(widget(), wanted, timeout)


def closed_home():
    """Where the closed window sits at first: the bottom-left of the work area."""
    area = [int(v) for v in h.x("xprop", "-root", "_NET_WORKAREA").split("=")[1].split(",")[:4]]
    return area[0] + w.MARGIN, area[1] + area[3] - w.MARGIN - w.CLOSED_SIZE[1]


def click_launcher():
    x, y = w.disc_centre(h.geometry(widget()))
    # A press and a release apart, as a hand makes them, once the pointer has settled on
    # the launcher.
    w.pointer(("mousemove", x, y), ("sleep", 0.3), ("mousedown", 1), ("sleep", 0.08), ("mouseup", 1))
    w.park_pointer()


def stored_record():
    try:
        with open(THEME_FILE) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def setup():
    session = w.Session(args.binary, args.bus_tool)
    state["session"] = session
    # The desk hands its settings to the theme store shortly after its page has loaded;
    # the widget then starts with them.
    h.wait_until(lambda: stored_record() == STORED_RECORD, 30, 0.1, "the desk's record in theme.json")
    x, y = closed_home()
    # Below the widget, over the bottom-left corner of the screen.
    proc, _ = w.backdrop(BACKDROP, 0, y - 600, 700, 760)
    session.add_cleanup(proc.kill)
    state["home"] = (x, y)


def test_first_open_grows_the_window_upwards_from_its_corner():
    g = state["session"].open_assistant()
    x, y = state["home"]
    h.check(w.size(g) == w.OPEN_SIZE, f"the open chat left the window at {g}")
    h.check(g[:2] == (x, y - w.GROWTH), f"open window at {g[:2]}, expected {(x, y - w.GROWTH)}")


def test_a_click_closes_it_back_to_the_launcher_where_it_was():
    state["closed_at"] = time.time()
    click_launcher()
    g = geometry(lambda g: w.size(g) == w.CLOSED_SIZE)
    h.check(g == (*state["home"], *w.CLOSED_SIZE), f"closed window at {g}, expected {state['home']} 68x68")


def test_around_the_disc_the_desktop_shows_through():
    g = geometry()
    x, y, width, height = g
    behind = w.hex_colour(BACKDROP)
    # The window's corners lie outside the disc; only the launcher's soft shadow tints them.
    corners = [(x + 1, y + 1), (x + width - 2, y + 1), (x + 1, y + height - 2), (x + width - 2, y + height - 2)]
    centre_x, centre_y = w.disc_centre(g)

    def disc(screen):
        return [screen.at(centre_x + dx, centre_y + dy) for dx in range(-20, 21, 2) for dy in range(-20, 21, 2)]

    def fault(screen):
        """What the screen shows wrong, or None."""
        if screen.at(x - 5, y + 10) != behind:
            return f"no backdrop beside the widget: {screen.at(x - 5, y + 10)}"
        for cx, cy in corners:
            if w.distance(screen.at(cx, cy), behind) > 40:
                return f"corner {(cx - x, cy - y)} shows {screen.at(cx, cy)}, not the backdrop {behind}"
        # The disc itself is opaque and drawn in the stored accent (green), not the backdrop.
        r, gr, b = screen.mean((centre_x - 12, centre_y - 12, centre_x + 12, centre_y + 12))
        if not (gr > r + 30 and gr > b + 30):
            return f"the disc is not drawn in the stored accent: mean {(r, gr, b)}"
        return None

    # The closing spin of the wheel lasts 3 s from the click on the page's clock. The screen
    # shows the page's drawing only at its next paint, which a busy machine gives seconds
    # after the window's resize: wait for a drawing without fault that stays the same from
    # one capture to the next, the spin's end.
    time.sleep(max(0.0, state["closed_at"] + 3.5 - time.time()))
    seen = {"fault": "no capture", "disc": None}

    def at_rest():
        screen = w.Screen()
        before, seen["disc"] = seen["disc"], disc(screen)
        seen["fault"] = fault(screen)
        if seen["fault"] is None and seen["disc"] != before:
            seen["fault"] = "the launcher's drawing still changes"
        return seen["fault"] is None

    try:
        h.wait_until(at_rest, 20, 0.2, "the closed launcher drawn at rest")
    except h.Failure:
        raise h.Failure(seen["fault"]) from None
    state["disc"] = seen["disc"]


def test_a_right_click_changes_the_shape_and_stores_the_whole_record():
    g = geometry()
    x, y = w.disc_centre(g)
    w.pointer(("mousemove", x, y), ("click", 3))
    w.park_pointer()

    def saved():
        record = stored_record()
        return record if record and record.get("shape") != STORED_RECORD["shape"] else None

    record = h.wait_until(saved, 20, 0.1, "the record with the new shape in theme.json")
    h.check(record == {**STORED_RECORD, "shape": "compass"}, f"stored record {record}")
    # No toggle of the chat on the right button's release.
    h.check(geometry() == g, f"the right click moved or resized the window: {geometry()}")
    # The page changes the drawing before it stores the record, but the screen shows the
    # change only at the page's next frame, which a busy machine gives a second or more
    # later.
    changed = [0]

    def drawn_anew():
        screen = w.Screen()
        disc = [screen.at(x + dx, y + dy) for dx in range(-20, 21, 2) for dy in range(-20, 21, 2)]
        changed[0] = sum(1 for a, b in zip(disc, state["disc"]) if w.distance(a, b) > 40)
        return changed[0] > 20

    try:
        h.wait_until(drawn_anew, 20, 0.2, "the launcher drawn in its new shape")
    except h.Failure:
        raise h.Failure(f"the launcher's drawing did not change ({changed[0]} points differ)") from None


def test_dragging_the_launcher_moves_the_window_without_opening_the_chat():
    g = geometry()
    x, y = w.disc_centre(g)
    # Past the 4 px threshold the page hands the move to the window manager, which then
    # follows the pointer from where it was at that moment. A busy machine's page gets
    # there a second or more later, and moves made before then would be lost to the
    # window: the pointer, held past the threshold, goes a pixel right and back until the
    # window follows it, the sign that the window manager has the move.
    w.pointer(("mousemove", x, y), ("mousedown", 1), ("sleep", 0.2), ("mousemove", x + 10, y))
    seen = [g]

    def follows():
        for step in (x + 11, x + 10):
            w.pointer(("mousemove", step, y))
            for _ in range(3):
                seen[0] = h.geometry(widget())
                if seen[0][:2] != g[:2]:
                    return True
                time.sleep(0.03)
        return False

    try:
        h.wait_until(follows, 20, 0.1, "the window following the launcher's drag")
    except h.Failure:
        w.pointer(("mouseup", 1))
        raise h.Failure(f"the window stayed at {seen[0][:2]} while the launcher was dragged past its threshold: "
                        "the window manager never got the move") from None
    target = (x + 10 + 290, 150)
    steps = [("mousemove", x + 10, y)]
    for i in range(1, 11):
        steps += [("mousemove", x + 10 + (target[0] - x - 10) * i // 10, y + (target[1] - y) * i // 10),
                  ("sleep", 0.05)]
    w.pointer(*steps)
    expected = (g[0] + target[0] - (x + 10), g[1] + target[1] - y)

    def near(got):
        return abs(got[0] - expected[0]) <= 6 and abs(got[1] - expected[1]) <= 6

    # The button is let go once the window manager has followed the last move; if it never
    # does, the checks below say where the window stayed.
    try:
        h.wait_until(lambda: near(h.geometry(widget())), 20, 0.1, "the window at the drag's end")
    except h.Failure:
        pass
    w.pointer(("mouseup", 1))
    w.park_pointer()
    moved = geometry()
    h.check(w.size(moved) == w.CLOSED_SIZE, f"the drag toggled the chat: {moved}")
    h.check(near(moved), f"the window is at {moved[:2]} after the drag, expected about {expected}")
    time.sleep(1.0)  # room for a change that must not come
    h.check(geometry() == moved, f"the window changed after the drag: {geometry()}")


def test_opening_near_the_top_stops_at_y_zero():
    g = geometry()
    h.check(g[1] < w.GROWTH, f"precondition: the window at y {g[1]} is not near the top")
    click_launcher()
    opened = geometry(lambda g: w.size(g) == w.OPEN_SIZE)
    h.check(opened == (g[0], 0, *w.OPEN_SIZE), f"open window at {opened}, expected {(g[0], 0)} 520x560")


def test_the_grip_enlarges_the_window_and_never_below_the_open_size():
    g = geometry()

    def near(got, want):
        # The page drops the sizes handed over while a resize waits for its frame, so the
        # last move may be a pixel or two ahead of the size.
        return got[:2] == g[:2] and all(abs(a - b) <= 2 for a, b in zip(got[2:], want))

    def drag(dx, dy, want):
        # The grip: 20 x 20 at the bottom right of the text area's wrapper, left of the
        # three-column button grid (98 px), in the chat bar 8 px from the window's bottom.
        now = geometry()
        grip_x = now[0] + now[2] - 8 - 1 - 12 - 98 - 8 - 10
        grip_y = now[1] + now[3] - 8 - 1 - 10 - 10
        steps = [("mousemove", grip_x, grip_y), ("mousedown", 1), ("sleep", 0.1)]
        for i in range(1, 9):
            steps += [("mousemove", grip_x + dx * i // 8, grip_y + dy * i // 8), ("sleep", 0.05)]
        w.pointer(*steps)

        # Sizes handed over while a resize waits for its animation frame are dropped, and
        # a busy machine gives that frame well over a second later: the frame then carries
        # the size of an early move, and the later ones are gone. So the pointer, held on
        # the grip, moves a pixel off its last position and back until the window has the
        # size of that position, the way a hand's small moves take effect once the frame has
        # come. A page whose frame never comes, or whose grip lost the pointer, never gets
        # there.
        last = [now]

        def given_again():
            w.pointer(("mousemove", grip_x + dx - 1, grip_y + dy), ("mousemove", grip_x + dx, grip_y + dy))
            last[0] = h.geometry(widget())
            return near(last[0], want)

        try:
            h.wait_until(given_again, 20, 0.2, "the window at the grip's last position")
        except h.Failure:
            raise h.Failure(f"the grip held at its last position left the window at {last[0]}, "
                            f"expected {want[0]}x{want[1]} at {g[:2]}") from None
        finally:
            w.pointer(("mouseup", 1))
        return geometry()

    bigger = drag(120, 80, (640, 640))
    h.check(near(bigger, (640, 640)), f"after the grip's drag the window is {bigger}, expected 640x640")
    smaller = drag(-150, -120, w.OPEN_SIZE)
    h.check(smaller == g, f"a drag up and left made the window {smaller}, expected it back at {g}")
    bigger = drag(60, 40, (580, 600))
    h.check(near(bigger, (580, 600)), f"a second drag did not start again from 520x560: {bigger}")
    w.park_pointer()


def test_closing_after_the_grip_moves_down_the_full_growth_to_the_launcher_size():
    g = geometry()
    click_launcher()
    closed = geometry(lambda g: w.size(g) == w.CLOSED_SIZE)
    h.check(closed == (g[0], g[1] + w.GROWTH, *w.CLOSED_SIZE),
            f"closed window at {closed}, expected {(g[0], g[1] + w.GROWTH)} 68x68")


def run_in_order(tests):
    """Each test starts from the state the one before left, so after a failure the rest
    are reported as not run."""
    failed = None
    for test in tests:
        if failed:
            print(f"FAIL {test.__name__}: not run, {failed} failed", flush=True)
            continue
        try:
            test()
            print(f"ok   {test.__name__}", flush=True)
        except Exception as e:  # noqa: BLE001 - every failure is reported the same way
            failed = test.__name__
            print(f"FAIL {test.__name__}: {e}", flush=True)
    return failed is None


def main():
    try:
        setup()
        passed = run_in_order([
            test_first_open_grows_the_window_upwards_from_its_corner,
            test_a_click_closes_it_back_to_the_launcher_where_it_was,
            test_around_the_disc_the_desktop_shows_through,
            test_a_right_click_changes_the_shape_and_stores_the_whole_record,
            test_dragging_the_launcher_moves_the_window_without_opening_the_chat,
            test_opening_near_the_top_stops_at_y_zero,
            test_the_grip_enlarges_the_window_and_never_below_the_open_size,
            test_closing_after_the_grip_moves_down_the_full_growth_to_the_launcher_size,
        ])
    except Exception as e:  # noqa: BLE001 - reported like a failed test
        print(f"FAIL setup: {e}", flush=True)
        passed = False
    finally:
        if "session" in state:
            state["session"].close()
    raise SystemExit(0 if passed else 1)


main()
