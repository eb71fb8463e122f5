"""Answers and calls across a document's life, in lintavel-dev with the real engine.

    documents_e2e.py answers|leaving|bodies|returns|stays|events LINTAVEL_DEV

The fixture pages (fixture/documents) are served on port 3000, so http://localhost:3000 is the granted
origin and http://127.0.0.1:3000 an origin that every command refuses. Each page goes on to the next
step of the mode's plan through /next, which redirects across the two origins.

`answers`: a granted page asks for its saved settings (one answer over 10,240 bytes) from pagehide and
visibilitychange listeners, with the call scheme blocked by its content-security policy and without,
and navigates to a document of the other origin that hooks every page-reachable function: nothing of
those answers reaches it, not even as an unknown callback. Then pages that hook Map.prototype.get,
JSON.parse and the like read their own answers, over both transports, and no hook is handed one.

`leaving`: pages make notification calls from pagehide, beforeunload and visibilitychange listeners
and just before leaving, over the call scheme and (content-security policy) over host messages; each
notification shows exactly once. Last, closing the window (which only hides it) lets calls made in a
visibilitychange listener run once and resolve.

`returns`: a granted page asks for its settings (carrying a marker) from a pagehide listener, on the call
scheme and (content-security policy) on host messages, and goes to a document of the other origin that
hooks every page-reachable function and then goes back: the page comes back from the back/forward
cache and each call settles once, with its answer; the other origin sees none of them.

`stays`: navigations to an answer without content (of either origin) and to a download fire beforeunload
and leave the page in place: afterwards a byte payload reaches the command as bytes again (the call
scheme), and the calls made in beforeunload show their notifications once each.

`bodies`: how call-scheme requests end by the body they carry: a wrong key fails to load at once, with
a large body or a small one, instead of being held open; refused calls are answered from their
headers; an admitted call's large body is read. (The memory this saves is measured by
tests/bench/bridge/refused_bodies.py.)

`events`: a granted page listens to its own event and the window's, and as it leaves emits an event
carrying a marker and listens to one more; the next document, of the other origin and then of the same
one, defines the listener registry as a proxy that claims every listener, and the window is resized,
hidden and shown while it waits: no listen script and no delivery of the earlier document runs there.
Then a granted page that reloads itself listens again and receives its own event and the window's,
and one restored from the back/forward cache receives events through the listener it made before.
"""
import collections
import http.server
import subprocess
import json
import os
import secrets
import sys
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.environ["LINTAVEL_HARNESS_DIR"], HERE]
import e2e  # noqa: E402
from bridge_e2e import expect, print_results  # noqa: E402
from services import DesktopServices  # noqa: E402

FIXTURE = os.path.join(HERE, "fixture")
GRANTED = "http://localhost:3000/documents/"
OTHER = "http://127.0.0.1:3000/documents/"


def answers_plan():
    a, b, c, d = (f"MARK-{name}-{secrets.token_hex(6)}" for name in "ABCD")
    return [GRANTED + f"granted.html?csp=1&marker={a}", OTHER + f"later.html?marker={a}",
            GRANTED + f"granted.html?csp=0&marker={b}", OTHER + f"later.html?marker={b}",
            GRANTED + f"own.html?csp=0&marker={c}", GRANTED + f"own.html?csp=1&marker={d}",
            GRANTED + "done.html"]


def events_plan():
    a, b, c, d = (f"MARK-{name}-{secrets.token_hex(6)}" for name in "ABCD")
    return [GRANTED + f"listening.html?marker={a}", OTHER + f"overhear.html?marker={a}",
            GRANTED + f"listening.html?marker={b}", GRANTED + f"overhear.html?marker={b}",
            GRANTED + f"reload.html?marker={c}", GRANTED + f"cached.html?marker={d}",
            GRANTED + "done.html"], (a, b, c)


# Markers of pages waiting for the test, which may go on (see fixture/documents/events.js).
RELEASED = set()


LEAVING_PLAN = [GRANTED + "leave.html?event=pagehide&tag=A", GRANTED + "leave.html?event=beforeunload&tag=B",
                OTHER + "pass.html", GRANTED + "leave.html?event=visibilitychange&tag=C",
                GRANTED + "leave.html?event=none&tag=F", GRANTED + "leave.html?event=pagehide&tag=D&csp=1",
                OTHER + "pass.html", GRANTED + "leave.html?event=beforeunload&tag=E&csp=1",
                GRANTED + "leave.html?event=visibilitychange&tag=G&csp=1", OTHER + "pass.html",
                GRANTED + "hide.html"]


def returns_plan():
    a, b = (f"MARK-{name}-{secrets.token_hex(6)}" for name in "AB")
    return [GRANTED + f"back.html?csp=0&marker={a}", GRANTED + f"back.html?csp=1&marker={b}", GRANTED + "done.html"]


STAYS_PLAN = [GRANTED + "stay.html?to=/nocontent&tag=S", GRANTED + "stay.html?to=/download&tag=T",
              GRANTED + "stay.html?to=http%3A%2F%2F127.0.0.1%3A3000%2Fnocontent&tag=U", GRANTED + "done.html"]


def serve(plan, reports):
    def step_url(index):
        address = plan[index]
        return address + ("&" if "?" in address else "?") + f"step={index + 1}"

    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=FIXTURE, **kwargs)

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            query = dict(urllib.parse.parse_qsl(url.query))
            if url.path == "/proceed":
                answer = b"yes" if query.get("marker") in RELEASED else b"no"
                self.send_response(200)
                self.send_header("Content-Length", str(len(answer)))
                self.end_headers()
                self.wfile.write(answer)
                return
            if url.path in ("/", "/next"):
                self.send_response(302)
                self.send_header("Location", step_url(int(query.get("step", 0))))
                self.end_headers()
                return
            if url.path == "/nocontent":
                self.send_response(204)
                self.end_headers()
                return
            if url.path == "/download":
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Disposition", 'attachment; filename="stay.bin"')
                self.send_header("Content-Length", "4")
                self.end_headers()
                self.wfile.write(b"stay")
                return
            super().do_GET()

        def end_headers(self):
            if "csp=1" in self.path:
                # The call scheme is outside connect-src: calls go as host messages.
                self.send_header("Content-Security-Policy", "connect-src 'self'")
            self.send_header("Cache-Control", "no-store")
            super().end_headers()

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
            reports.append(json.loads(body))
            self.send_response(204)
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 3000), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def run_plan(binary, plan, pages):
    """Runs the pages of `plan`, which report as `pages` (by their first word), and checks them."""
    reports = []
    server = serve(plan, reports)
    app = e2e.App(binary)
    try:
        e2e.wait_until(lambda: any(r["page"] == "done" for r in reports), timeout=90, what="the pages to finish")
        failed = print_results(reports)
        seen = [r["page"].split(" ")[0] for r in reports]
        return failed + expect(seen == list(pages), "every page reported, in order", seen)
    finally:
        app.stop()
        server.shutdown()


def leaving(binary):
    reports = []
    with DesktopServices() as services:
        server = serve(LEAVING_PLAN, reports)
        app = e2e.App(binary)
        try:
            e2e.wait_until(lambda: any(r["page"] == "hide armed" for r in reports), timeout=90,
                           what="the leaving pages to finish")
            time.sleep(1.0)
            e2e.request_close("Lintavel")
            e2e.wait_until(lambda: any(r["page"] == "hidden" for r in reports), timeout=20,
                           what="the hidden page's calls to settle")
            time.sleep(2.0)  # notifications still on their way
            failed = print_results(reports)
            shown = collections.Counter(n["summary"] for n in services.notifications())
            for tag, what in (("A", "pagehide, call scheme"), ("B", "beforeunload, call scheme"),
                              ("C", "visibilitychange, call scheme"), ("F", "just before leaving, call scheme"),
                              ("D", "pagehide, host messages"), ("E", "beforeunload, host messages"),
                              ("G", "visibilitychange, host messages"), ("H", "visibilitychange as the window hides")):
                counts = [shown[f"{tag} {i}"] for i in range(10)]
                failed += expect(counts == [1] * 10, f"calls made in {what} run exactly once", counts)
            return failed
        finally:
            app.stop()
            server.shutdown()


def stays(binary):
    with DesktopServices() as services:
        failed = run_plan(binary, STAYS_PLAN, ("stay", "stay", "stay", "done"))
        time.sleep(2.0)  # notifications still on their way
        shown = collections.Counter(n["summary"] for n in services.notifications())
        for tag in "STU":
            for name, what in ((tag, "as the navigation starts"), (f"{tag} left", "as the page then leaves")):
                counts = [shown[f"{name} {i}"] for i in range(10)]
                failed += expect(counts == [1] * 10, f"calls made in beforeunload {what} ({tag}) run exactly once",
                                 counts)
        return failed


def stir_window(window, size):
    """A resize, then a blur and a focus, as the window manager causes them."""
    subprocess.run(["xdotool", "windowsize", "--sync", str(window), *map(str, size)], check=True)
    time.sleep(0.3)
    subprocess.run(["xdotool", "windowminimize", "--sync", str(window)], check=True)
    time.sleep(0.3)
    subprocess.run(["xdotool", "windowactivate", "--sync", str(window)], check=True)
    time.sleep(0.5)


def events(binary):
    plan, markers = events_plan()
    reports = []
    server = serve(plan, reports)
    app = e2e.App(binary)
    try:
        sizes = iter([(900, 700), (1000, 760), (860, 640)])
        for marker in markers:
            e2e.wait_until(lambda: any(r["page"] == "waiting " + marker for r in reports), timeout=60,
                           what=f"the page {marker} to wait")
            # Found once the page shows: until the hand-over the splash window has the same title.
            window = e2e.shown_window("Lintavel", app.pid)["id"]
            stir_window(window, next(sizes))
            RELEASED.add(marker)
        e2e.wait_until(lambda: any(r["page"] == "done" for r in reports), timeout=60, what="the pages to finish")
        failed = print_results(reports)
        seen = [r["page"].split(" ")[0] for r in reports if not r["page"].startswith("waiting")]
        expected = ["listening", "overhear", "listening", "overhear", "reload", "cached", "done"]
        return failed + expect(seen == expected, "every page reported, in order", seen)
    finally:
        app.stop()
        server.shutdown()


def main():
    mode, binary = sys.argv[1], sys.argv[2]
    if mode == "answers":
        failed = run_plan(binary, answers_plan(), ("granted", "later", "granted", "later", "own", "own", "done"))
    elif mode == "returns":
        failed = run_plan(binary, returns_plan(), ("later", "back", "later", "back", "done"))
    elif mode == "stays":
        failed = stays(binary)
    elif mode == "events":
        failed = events(binary)
    elif mode == "bodies":
        failed = run_plan(binary, [GRANTED + "bodies.html", GRANTED + "done.html"], ("bodies", "done"))
    else:
        failed = leaving(binary)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
