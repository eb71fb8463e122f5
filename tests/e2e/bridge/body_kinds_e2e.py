"""Request bodies of every kind, by every route and sender, against lintavel-dev with the real engine.

    body_kinds_e2e.py LINTAVEL_DEV

The top page (http://localhost:3000, the granted origin), a frame of another origin
(http://127.0.0.1:3000) and a dedicated worker of the top page send the call scheme bodies of every
kind (Blob, File, FormData holding a file, URLSearchParams, ArrayBuffer, text, a stream) by fetch,
XMLHttpRequest, navigator.sendBeacon and a form posted into a frame, with a wrong key and with none;
the top page's own invoke sends them with the right key after page code has hooked every type test
its encoder could consult. Afterwards the program is still running and a good call is answered.

The engine's reader of custom-scheme request bodies crashes the UI process on a blob-backed body, so
the shell must never read the body of a request that page code could have made. The table of
outcomes is printed; a case that ends the program is named.
"""
import http.server
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.environ["LINTAVEL_HARNESS_DIR"], HERE]
import e2e  # noqa: E402
from bridge_e2e import expect, print_results, start_server  # noqa: E402

FIXTURE = os.path.join(HERE, "fixture")


def serve(state):
    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=FIXTURE, **kwargs)

        def do_GET(self):
            if self.path == "/":
                self.path = "/body_kinds/top.html"
            super().do_GET()

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
            if self.path == "/progress":
                state["in flight"] = body.decode()
            elif self.path == "/outcomes":
                state["outcomes"] = json.loads(body)
            elif self.path == "/report":
                state["report"] = json.loads(body)
            self.send_response(204)
            self.end_headers()

        def log_message(self, *args):
            pass

    return start_server(Handler)


# What each key may meet: a wrong key is dropped (the request fails to load, nothing answers) unless
# its headers are refused first; no key is refused on its headers; the right key is answered.
ALLOWED = {
    "wrong": ("failed to load", "answered 500 "),
    "none": ("answered 500 ", "frame loaded", "beacon "),
    "right": ("resolved ", "rejected "),
}


def outcome_allowed(case):
    outcome = case["outcome"]
    # The engine itself refuses some kinds by some routes: a beacon to any scheme but http(s) throws,
    # and a stream body to a custom scheme fails to load whatever it carries.
    refused_by_engine = outcome.startswith("threw ") or (case["kind"] == "stream" and outcome == "failed to load")
    return outcome.startswith(ALLOWED[case["key"]]) or refused_by_engine


def main():
    binary = sys.argv[1]
    state = {}
    server = serve(state)
    app = e2e.App(binary)
    try:
        e2e.wait_until(lambda: "report" in state or not app.alive(), timeout=240, what="the page to report")
        failed = expect(app.alive(), "the program is still running",
                        f"(ended with status {app.process.returncode} while sending: {state.get('in flight')}; "
                        f"{app.stderr()[-2000:]})")
        if not app.alive():
            return 1
        time.sleep(3.0)  # the engine's crash came some seconds after the request
        failed += expect(app.alive(), "the program is still running a while later")
        outcomes = state.get("outcomes", [])
        for case in outcomes:
            mark = "ok  " if outcome_allowed(case) else "FAIL"
            failed += mark == "FAIL"
            print(f"{mark} {case['sender']:6} {case['route']:6} {case['kind']:15} {case['key']:5} {case['outcome'][:90]}")
        senders = sorted({case["sender"] for case in outcomes})
        failed += expect(senders == ["bridge", "frame", "top", "worker"], "every sender ran its cases", senders)
        failed += print_results([state["report"]])
        return 1 if failed else 0
    finally:
        app.stop()
        server.shutdown()


if __name__ == "__main__":
    sys.exit(main())
