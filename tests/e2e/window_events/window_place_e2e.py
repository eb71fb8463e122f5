"""Window places and drops end to end, with the fixture page of this folder listening to every window event.

    window_place_e2e.py CASE LINTAVEL_DEV

Cases:
  place_at_scale_1, place_at_scale_2  sizes and positions reach the page in physical pixels at the
      desktop's scale factor (set through XSETTINGS); a window hidden by its close request and shown
      again from the tray's open entry comes back where it was, partly off-screen too, round after
      round, and so does a minimized one restored; only real moves are reported.
  maximized_at_scale_2, maximized_at_scale_3  the size and place the window manager gives a
      maximized window reach the page as the X server has them; minimized and restored, or hidden
      and shown again, it comes back maximized and the page hears no move or resize.
  drop_with_undecodable_name  files and text dragged together, one file's name not UTF-8: the page
      hears the whole drop, that name with U+FFFD for the bytes that are not UTF-8.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.environ["LINTAVEL_HARNESS_DIR"])
import e2e  # noqa: E402
from window_events_e2e import (PYTHON, DesktopSettings, FixtureServer, centre, drag,  # noqa: E402
                               window_id)

HERE = os.path.dirname(os.path.abspath(__file__))
MAIN_TITLE = "Lintavel"
OPEN_ENTRY = "باز کردن لینتاول"


class Case:
    """The fixture server, the desktop's settings and the application, started and ended together."""

    def __init__(self, binary, scale=1):
        self.server = FixtureServer()
        self.settings = DesktopSettings("Adwaita", 1)
        self.scale = scale
        self.app = None
        self.binary = binary
        self.failures = []

    def expect(self, condition, what):
        print(f"{'ok  ' if condition else 'FAIL'} {what}")
        if not condition:
            self.failures.append(what)

    def start(self):
        self.app = e2e.App(self.binary)
        e2e.wait_until(self.server.listening.is_set, timeout=30, what="the page to listen")
        self.main = window_id(MAIN_TITLE, self.app.pid)
        # The hand-over is over once the splash window has gone.
        self.server.wait_for("kesta://destroyed")
        if self.scale != 1:
            self.settings.change("Adwaita", self.scale)
            self.server.wait_for("kesta://scale-change", lambda p: p["scaleFactor"] == self.scale)

    def events(self, name):
        return self.server.received(name)

    def settled_geometry(self):
        """The main window's inner geometry once it has stopped changing for a moment."""
        last = [None, time.monotonic()]

        def steady():
            now = e2e.inner_geometry(self.main)
            if now != last[0]:
                last[:] = [now, time.monotonic()]
            return now if time.monotonic() - last[1] > 0.5 else None
        return e2e.wait_until(steady, what="the main window to settle", interval=0.05)

    def run(self, body):
        try:
            body(self)
        except e2e.Failure as failure:
            self.failures.append(str(failure))
            print(f"FAIL {failure}")
            print("events seen:", self.server.events[-40:])
            if self.app:
                print(self.app.stderr()[-3000:])
        finally:
            if self.app:
                self.app.stop()
            self.settings.stop()
            self.server.httpd.shutdown()
        return 1 if self.failures else 0


def hide_by_close(case):
    e2e.request_close(MAIN_TITLE)


def minimize(case):
    subprocess.run(["xdotool", "windowminimize", str(case.main)], check=True)


def comes_back(case, leave, what):
    """The window leaves the screen as `leave` makes it and the tray's open entry brings it back: it
    is back where it was, and the page heard no move or resize on the way."""
    before = case.settled_geometry()
    seen = len(case.server.events)
    leave(case)
    e2e.wait_until(lambda: e2e.map_state(case.main) == "IsUnMapped", what=f"the main window to go ({what})")
    time.sleep(0.5)  # nothing can signal that nothing happens: give a stray move time to arrive
    item = e2e.wait_until(lambda: next(iter(e2e.tray_items()), None), what="the tray item")
    open_entry = next(e for e in e2e.tray_menu_layout(item) if e["label"] == OPEN_ENTRY)
    e2e.tray_click(item, open_entry["id"])
    e2e.wait_until(lambda: e2e.map_state(case.main) == "IsViewable", what=f"the main window back ({what})")
    back = case.settled_geometry()
    time.sleep(0.5)
    heard = [e for e in case.server.events[seen:] if e["event"] in ("kesta://move", "kesta://resize")]
    case.expect(back == before and not heard, f"{what}: left at {before}, back at {back}, heard {heard}")


def place(case):
    case.start()
    # The window manager takes sizes and positions in the X server's (physical) pixels.
    subprocess.run(["xdotool", "windowsize", "--sync", str(case.main), "1000", "800"], check=True)
    resized = case.server.wait_for("kesta://resize", lambda p: p == {"width": 1000, "height": 800}, timeout=5)
    case.expect(True, f"resize in physical pixels {resized}")
    # Frame places: on screen, and partly off it past each edge (the inner area lies inside the frame).
    for round_ in range(2):
        for frame in ((200, 171), (-200, -5), (900, 700)):
            seen = len(case.events("kesta://move"))
            subprocess.run(["xdotool", "windowmove", "--sync", str(case.main), *map(str, frame)], check=True)
            x, y, width, height = case.settled_geometry()
            e2e.wait_until(lambda: {"x": x, "y": y} in case.events("kesta://move")[seen:], timeout=5,
                           what=f"a move to {x},{y}")
            case.expect((width, height) == (1000, 800), f"moved in physical pixels to {x},{y}, inner size "
                        f"{width}x{height}")
            comes_back(case, hide_by_close, f"round {round_}, hidden at inner {(x, y)}")
    comes_back(case, minimize, "minimized")


def maximized(case):
    case.start()
    subprocess.run(["wmctrl", "-ir", str(case.main), "-b", "add,maximized_vert,maximized_horz"], check=True)
    e2e.wait_until(lambda: "MAXIMIZED_HORZ" in e2e.xprop(case.main, "_NET_WM_STATE"), what="maximized")
    x, y, width, height = case.settled_geometry()
    time.sleep(0.5)
    heard = (case.events("kesta://resize")[-1], case.events("kesta://move")[-1])
    case.expect(heard == ({"width": width, "height": height}, {"x": x, "y": y}),
                f"maximized: heard {heard}, the X server has {width}x{height} at {x},{y}")
    for leave, what in ((minimize, "minimized while maximized"), (hide_by_close, "hidden while maximized")):
        comes_back(case, leave, what)
        case.expect("MAXIMIZED_HORZ" in e2e.xprop(case.main, "_NET_WM_STATE"), f"{what}: back maximized")


def drop_with_undecodable_name(case):
    good = os.path.join(e2e.ROOT, "plain.txt")
    bad = os.fsencode(e2e.ROOT) + b"/bad\xff\xfe.txt"
    for name in (os.fsencode(good), bad):
        with open(name, "w") as f:
            f.write("dragged")
    text = "dragged text"
    source = subprocess.Popen([PYTHON, os.path.join(HERE, "drag_source.py"), good, text, bad])
    try:
        source_window = window_id("drag-source", source.pid)
        subprocess.run(["xdotool", "windowmove", "--sync", str(source_window), "1080", "60"], check=True)
        case.start()
        target = centre(case.main)
        drag([centre(source_window), target, (target[0] + 40, target[1] + 30)])
        lossy = e2e.ROOT + "/bad\ufffd\ufffd.txt"
        for name in ("kesta://drag-enter", "kesta://drag-drop"):
            payload = case.server.wait_for(name, timeout=10)
            case.expect(payload.get("paths") == [good, lossy] and payload.get("text") == text,
                        f"{name} payload {payload}")
    finally:
        source.terminate()
        source.wait()


def main():
    name, binary = sys.argv[1], sys.argv[2]
    cases = {
        "place_at_scale_1": (place, 1),
        "place_at_scale_2": (place, 2),
        "maximized_at_scale_2": (maximized, 2),
        "maximized_at_scale_3": (maximized, 3),
        "drop_with_undecodable_name": (drop_with_undecodable_name, 1),
    }
    body, scale = cases[name]
    return Case(binary, scale).run(body)


if __name__ == "__main__":
    sys.exit(main())
