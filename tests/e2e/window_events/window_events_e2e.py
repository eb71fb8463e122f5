"""Window events end to end: the fixture page of this folder listens to every window event, and the test
causes each one the way a desktop does: the splash closing at the hand-over, the window moved, resized,
unfocused and focused, files and text dragged from another program (drag_source.py) onto the page, the
desktop's theme and scale factor changed through its XSETTINGS (xsettingsd), and a close request.

    window_events_e2e.py LINTAVEL_DEV
"""
import http.server
import json
import os
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.environ["LINTAVEL_HARNESS_DIR"])
import e2e  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "fixture")
PYTHON = "/usr/bin/python3"


class FixtureServer:
    """Serves the fixture page, holds its load until it listens, and records what it posts."""

    def __init__(self):
        self.events = []
        self.dom_drops = []
        self.listening = threading.Event()
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=FIXTURE, **kwargs)

            def do_GET(self):
                if self.path == "/held.png":
                    server.listening.wait(60)
                    self.send_error(404)
                    return
                super().do_GET()

            def do_POST(self):
                body = json.loads(self.rfile.read(int(self.headers.get("Content-Length", 0))))
                if self.path == "/event":
                    server.events.append(body)
                elif self.path == "/dom-drop":
                    server.dom_drops.append(body)
                elif self.path == "/listening":
                    server.listening.set()
                self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass

        def bind():
            try:
                return http.server.ThreadingHTTPServer(("127.0.0.1", 3000), Handler)
            except OSError:
                return None

        self.httpd = e2e.wait_until(bind, timeout=120, what="port 3000 to be free", interval=0.2)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def received(self, name, accept=lambda payload: True):
        return [e["payload"] for e in self.events if e["event"] == name and accept(e["payload"])]

    def wait_for(self, name, accept=lambda payload: True, timeout=15):
        return e2e.wait_until(lambda: self.received(name, accept), timeout=timeout, what=name)[-1]


class DesktopSettings:
    """The desktop's XSETTINGS, served by xsettingsd from a file the test rewrites."""

    def __init__(self, theme, scale):
        self.path = os.path.join(e2e.ROOT, "xsettingsd.conf")
        self.write(theme, scale)
        self.process = subprocess.Popen(["xsettingsd", "-c", self.path], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        e2e.wait_until(lambda: self.seen_theme() == theme, what="xsettingsd to serve the theme")

    def write(self, theme, scale):
        with open(self.path, "w") as f:
            f.write(f'Net/ThemeName "{theme}"\nGdk/WindowScalingFactor {scale}\n')

    def change(self, theme, scale):
        self.write(theme, scale)
        self.process.send_signal(signal.SIGHUP)

    @staticmethod
    def seen_theme():
        """The theme name a newly started GTK program reads."""
        return e2e.run(PYTHON, "-c", "import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk; "
                       "print(Gtk.Settings.get_default().props.gtk_theme_name)").strip()

    def stop(self):
        self.process.terminate()
        self.process.wait()


def window_id(title, pid=None):
    def found():
        args = ["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"]
        if pid:
            args[2:2] = ["--pid", str(pid)]
        ids = e2e.run(*args).split()
        return int(ids[0]) if ids else None
    return e2e.wait_until(found, what=f"the window {title!r}")


def centre(window):
    x, y, width, height = e2e.inner_geometry(window)
    return x + width // 2, y + height // 2


def drag(points, release=True):
    """Presses the first button at the first point and moves through the others in small steps, as a
    hand does; GTK starts a drag only after the pointer has moved past its threshold."""
    subprocess.run(["xdotool", "mousemove", *map(str, points[0]), "mousedown", "1"], check=True)
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        for step in range(1, 13):
            x, y = x0 + (x1 - x0) * step // 12, y0 + (y1 - y0) * step // 12
            subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)
            time.sleep(0.04)
    time.sleep(0.3)
    if release:
        subprocess.run(["xdotool", "mouseup", "1"], check=True)


def main():
    binary = sys.argv[1]
    dragged_file = os.path.join(e2e.ROOT, "dragged file ü.txt")
    with open(dragged_file, "w") as f:
        f.write("dragged")
    dragged_text = "dragged text «سلام»"

    server = FixtureServer()
    settings = DesktopSettings("HighContrast", 1)
    source = subprocess.Popen([PYTHON, os.path.join(HERE, "drag_source.py"), dragged_file, dragged_text])
    app = None
    failures = []

    def expect(condition, what):
        print(f"{'ok  ' if condition else 'FAIL'} {what}")
        if not condition:
            failures.append(what)

    try:
        source_window = window_id("drag-source", source.pid)
        subprocess.run(["xdotool", "windowmove", "--sync", str(source_window), "1080", "60"], check=True)

        app = e2e.App(binary)
        e2e.wait_until(server.listening.is_set, timeout=30, what="the page to listen")
        main_window = window_id("Lintavel", app.pid)

        # The hand-over closes the splash window: its close request and its end reach the page.
        server.wait_for("kesta://close-requested")
        server.wait_for("kesta://destroyed")
        expect(True, "close-requested and destroyed of the splash window")

        subprocess.run(["xdotool", "windowmove", "--sync", str(main_window), "0", "0"], check=True)
        moved = server.wait_for("kesta://move")
        expect(set(moved) == {"x", "y"}, f"move payload {moved}")
        subprocess.run(["xdotool", "windowsize", "--sync", str(main_window), "900", "700"], check=True)
        resized = server.wait_for("kesta://resize", lambda p: p == {"width": 900, "height": 700})
        expect(True, f"resize payload {resized}")

        # A click gives a window the focus, as the window manager sees it.
        for window, name in ((source_window, "kesta://blur"), (main_window, "kesta://focus")):
            count = len(server.received(name))
            subprocess.run(["xdotool", "mousemove", *map(str, centre(window)), "click", "1"], check=True)
            e2e.wait_until(lambda: len(server.received(name)) > count, what=name)
        expect(True, "blur and focus")

        # Files and text dropped from another program.
        start = centre(source_window)
        target = centre(main_window)
        drag([start, target, (target[0] + 40, target[1] + 30)])
        entered = server.wait_for("kesta://drag-enter")
        expect(entered.get("paths") == [dragged_file] and entered.get("text") == dragged_text
               and set(entered["position"]) == {"x", "y"}, f"drag-enter payload {entered}")
        over = server.wait_for("kesta://drag-over")
        expect(set(over) == {"position"}, f"drag-over payload {over}")
        dropped = server.wait_for("kesta://drag-drop")
        main_x, main_y, main_width, main_height = e2e.inner_geometry(main_window)
        expect(dropped.get("paths") == [dragged_file] and dropped.get("text") == dragged_text
               and dropped["position"] == {"x": target[0] + 40 - main_x, "y": target[1] + 30 - main_y},
               f"drag-drop payload {dropped} (inner area at {main_x},{main_y})")
        e2e.wait_until(lambda: server.dom_drops, what="the page's own drop event")
        expect("text/uri-list" in server.dom_drops[0]["types"],
               f"the page still receives the drop itself: {server.dom_drops[0]}")
        expect(not server.received("kesta://drag-leave"), "no drag-leave before a drop")

        # A drag that passes over the page and goes back.
        drag([centre(source_window), target, centre(source_window)])
        left = server.wait_for("kesta://drag-leave")
        expect(left is None, f"drag-leave payload {left}")
        expect(len(server.received("kesta://drag-drop")) == 1, "no second drop")


        settings.change("Adwaita-dark", 1)
        expect(server.wait_for("kesta://theme-changed") == "dark", "theme-changed to a dark theme")
        settings.change("Adwaita", 1)
        expect(server.wait_for("kesta://theme-changed", lambda p: p == "light") == "light",
               "theme-changed back to a light theme")

        settings.change("Adwaita", 2)
        scaled = server.wait_for("kesta://scale-change")
        expect(scaled.get("scaleFactor") == 2 and set(scaled.get("size", {})) == {"width", "height"},
               f"scale-change payload {scaled}")

        e2e.request_close("Lintavel")
        server.wait_for("kesta://close-requested", lambda p: len(server.received("kesta://close-requested")) > 1)
        expect(True, "close-requested of the main window")

        expect(not server.received("page-error"), f"the page listened without error {server.received('page-error')}")
        seen = {e["event"] for e in server.events}
        # No page exists early enough to hear a window or web view being made: the headless layer's tests
        # cover those two.
        missing = {"kesta://" + name for name in (
            "resize", "move", "close-requested", "destroyed", "blur", "focus", "scale-change", "drag-enter",
            "drag-over", "drag-drop", "drag-leave", "theme-changed")} - seen
        expect(not missing, f"every event that the desktop can cause was seen (missing: {sorted(missing)})")
        faults = [line for line in app.stderr().splitlines() if "CRITICAL" in line or "WARNING" in line]
        expect(not faults, f"no GLib warnings from the application: {faults}")
    except e2e.Failure as failure:
        failures.append(str(failure))
        print(f"FAIL {failure}")
        print("events seen:", json.dumps(server.events, ensure_ascii=False)[:3000])
        if app:
            print(app.stderr()[-3000:])
    finally:
        if app:
            app.stop()
        source.terminate()
        source.wait()
        settings.stop()
        server.httpd.shutdown()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
