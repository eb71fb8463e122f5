"""The fixture web application on http://localhost:3000, driven by the test.

The page (a driver under tests/e2e/acceptance/fixture) long-polls POST /plan for a list of command
calls, makes them one after another through window.__KESTA_INTERNALS__.invoke and POSTs every
outcome to /report. The test hands out plans with `call` and compares what comes back. A plan that
is never answered fails the test by its timeout, so a page that breaks cannot pass silently.

A plan stays on offer until a report for it arrives: a page that went away with its process (quit,
restart) takes nothing with it, and the next page makes the calls instead."""
import json
import os
import queue
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from e2e import Failure

FIXTURE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "acceptance", "fixture")
POLL_SECONDS = 2.0


class FixtureWebApp:
    def __init__(self, directory=FIXTURE_DIR, port=3000):
        self.directory = directory
        self._offer = threading.Condition()
        self._plan = None  # the plan on offer
        self._reports = queue.Queue()
        self._next_id = 0
        self.pages_open = threading.Event()  # GET / waits for it: lets a test look at the splash
        self.pages_open.set()
        self.page_loads = 0
        app = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *_):
                pass

            def _send(self, status, body, content_type):
                data = body.encode("utf-8") if isinstance(body, str) else body
                try:
                    self.send_response(status)
                    self.send_header("Content-Type", content_type)
                    self.send_header("Content-Length", str(len(data)))
                    self.send_header("Cache-Control", "no-store")
                    self.end_headers()
                    self.wfile.write(data)
                except (BrokenPipeError, ConnectionResetError):
                    pass  # a page that went away with its process; nothing is lost (see above)

            def do_GET(self):
                path = self.path.split("?", 1)[0]
                if path == "/":
                    app.pages_open.wait()
                    app.page_loads += 1
                    path = "/index.html"
                name = os.path.basename(path)
                full = os.path.join(app.directory, name)
                if "/" in path[1:] or not os.path.isfile(full):
                    self._send(404, "not found", "text/plain")
                    return
                kind = "text/html; charset=utf-8" if name.endswith(".html") else "text/javascript; charset=utf-8"
                with open(full, "rb") as f:
                    self._send(200, f.read(), kind)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                if self.path == "/plan":
                    after = json.loads(body.decode("utf-8"))["after"]
                    with app._offer:
                        app._offer.wait_for(lambda: app._plan is not None and app._plan["id"] > after,
                                            timeout=POLL_SECONDS)
                        plan = app._plan if app._plan is not None and app._plan["id"] > after else None
                    self._send(200, json.dumps(plan), "application/json")
                elif self.path == "/report":
                    report = json.loads(body.decode("utf-8"))
                    with app._offer:
                        if app._plan is not None and report.get("id") == app._plan["id"]:
                            app._plan = None
                    app._reports.put(report)
                    self._send(204, b"", "text/plain")
                else:
                    self._send(404, "not found", "text/plain")

        self._server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self._server.daemon_threads = True
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *_):
        self.pages_open.set()
        self._server.shutdown()
        self._server.server_close()

    def call(self, steps, timeout=30.0):
        """Runs [(command, args), ...] in the page; gives [{"ok": bool, "value"|"error": ...}, ...]."""
        self._next_id += 1
        plan_id = self._next_id
        with self._offer:
            self._plan = {"id": plan_id, "steps": [{"cmd": cmd, "args": args} for cmd, args in steps]}
            self._offer.notify_all()
        while True:
            try:
                report = self._reports.get(timeout=timeout)
            except queue.Empty:
                with self._offer:
                    self._plan = None
                raise Failure(f"the page did not answer plan {plan_id} within {timeout}s")
            if report.get("fault"):
                raise Failure(f"the page failed: {report['fault']}")
            if report.get("id") == plan_id:
                outcomes = report["outcomes"]
                if len(outcomes) != len(steps):
                    raise Failure(f"plan {plan_id}: {len(outcomes)} outcomes for {len(steps)} calls")
                return outcomes

    def call_one(self, cmd, args, timeout=30.0):
        return self.call([(cmd, args)], timeout)[0]


def ok(value=None):
    return {"ok": True, "value": value}


def err(text):
    return {"ok": False, "error": text}


def compare(cases, outcomes):
    """The mismatches between expected and actual outcomes, one line each, with the case's label."""
    lines = []
    for (label, _cmd, _args, expected), got in zip(cases, outcomes):
        if got != expected:
            lines.append(f"{label}: expected {json.dumps(expected, ensure_ascii=False)}, "
                         f"got {json.dumps(got, ensure_ascii=False)}")
    return lines
