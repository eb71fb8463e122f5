"""The page bridge end to end: lintavel-dev on a private desktop loads the fixture pages of this folder,
which call the bridge and post their checks back to the fixture server run here.

    bridge_e2e.py checks|hostile LINTAVEL_DEV
    bridge_e2e.py bench LINTAVEL_DEV FLOOR [ROUNDS]

`hostile` runs the pages of fixture/hostile: a page that hooks everything it can and hunts for the
invoke key over both transports, a flood of wrong-key calls, and calls in flight at reloads.

The bench mode times invoke in lintavel-dev against its floor, a plain fetch from the same page to a
custom scheme that a bare WebKitGTK program (FLOOR) answers with fixed bytes; the two programs take
turns, ROUNDS times (default 3).
"""
import collections
import http.server
import json
import os
import statistics
import sys
import threading

sys.path.insert(0, os.environ["LINTAVEL_HARNESS_DIR"])
import e2e  # noqa: E402
from services import DesktopServices  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "fixture")


def try_bind(handler):
    try:
        return http.server.ThreadingHTTPServer(("127.0.0.1", 3000), handler)
    except OSError:
        return None


def serve(mode, reports):
    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=FIXTURE, **kwargs)

        def do_GET(self):
            path, _, query = self.path.partition("?")
            if mode == "bench" and path == "/":
                self.path = "/bench.html" + ("?" + query if query else "")
            if mode == "hostile" and self.path in ("/", "/hostile-sw.js"):
                # The service worker sits at the root so that its scope holds the page at "/".
                self.path = "/hostile/index.html" if self.path == "/" else "/hostile/sw.js"
            super().do_GET()

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
            reports.append(json.loads(body))
            self.send_response(204)
            self.end_headers()

        def log_message(self, *args):
            pass

    return start_server(Handler)


def start_server(handler):
    """Serves port 3000 with `handler` on a thread of its own."""
    # Port 3000 is the web application's fixed development address; other test runs on the machine
    # may hold it for a while.
    server = e2e.wait_until(lambda: try_bind(handler), timeout=120, what="port 3000 to be free", interval=0.2)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def print_results(reports):
    failed = 0
    for report in reports:
        for result in report["results"]:
            mark = "ok  " if result["ok"] else "FAIL"
            failed += not result["ok"]
            print(f"{mark} {report['page']}: {result['name']} {result['detail']}")
    return failed


def expect(condition, text, detail=""):
    print(f"{'ok  ' if condition else 'FAIL'} {text} {detail if not condition else ''}")
    return 0 if condition else 1


def hostile(binary):
    pages = ["hostile scheme", "hostile host message", "wrong keys", "reload"]
    reports = []
    with DesktopServices() as services:
        server = serve("hostile", reports)
        app = e2e.App(binary)
        try:
            e2e.wait_until(lambda: len(reports) >= len(pages), timeout=150, what="the hostile pages to report")
            # Calls are still on their way when the last page reports: what they cause (notifications,
            # browser starts, diagnostics) is counted once it has stopped coming.
            e2e.wait_until_settled(lambda: (len(services.notifications()), len(services.browser_starts()),
                                            app.stderr().count("\n")),
                                   quiet=2.0, timeout=60, what="the calls in flight to land")
            failed = print_results(reports)
            failed += expect([r["page"] for r in reports] == pages, "pages in order", [r["page"] for r in reports])
            summaries = collections.Counter(n["summary"] for n in services.notifications())
            leaks = [s for s in summaries if s.startswith("LEAK")]
            failed += expect(not leaks, "no string a hook saw works as the invoke key", leaks[:5])
            for label in ("scheme", "host message"):
                failed += expect(summaries[f"hostile page: {label}"] == 1, f"the {label} call ran once under the hooks",
                                 summaries[f"hostile page: {label}"])
            failed += expect(summaries["wrong key"] == 0, "no wrong-key call ran")
            rounds = {n: summaries[f"reload round {n}"] for n in range(1, 51)}
            failed += expect(all(count == 1 for count in rounds.values()),
                             "each notification followed by a reload ran once",
                             {n: c for n, c in rounds.items() if c != 1})
            starts = collections.Counter(argv[0] for argv in services.browser_starts())
            wanted = {f"https://lintavel.ir/reload-{i}": 1 for i in range(20)}
            failed += expect(dict(starts) == wanted, "each update link in flight at the reload opened once", dict(starts))
            dropped = [line for line in app.stderr().splitlines() if "wrong invoke key" in line]
            # Three documents sent wrong keys: the two hunting pages and the flood.
            failed += expect(len(dropped) == 3, "one diagnostic line per document with wrong keys", len(dropped))
            return 1 if failed else 0
        finally:
            app.stop()
            server.shutdown()


def figures_line(name, figures):
    return (f"{name}: mean {figures['mean'] * 1000:.0f} µs, batch median {figures['median'] * 1000:.0f} µs, "
            f"batch p99 {figures['p99'] * 1000:.0f} µs")


def one_report(binary, reports):
    """Runs `binary` until its page has posted one report, and returns that report."""
    reports.clear()
    app = e2e.App(binary)
    try:
        e2e.wait_until(lambda: reports, timeout=600, what="the round-trip measurements")
        return reports[0]
    finally:
        app.stop()


def bench(binary, floor, rounds, reports):
    ratios = []
    for round_number in range(1, rounds + 1):
        shell = one_report(binary, reports)
        base = one_report(floor, reports)["fetch"]
        invoke = shell["invoke"]
        print(f"round {round_number}")
        print("  " + figures_line("invoke", invoke))
        print("  " + figures_line("floor (plain fetch, fixed answer)", base))
        print("  " + figures_line("lintavel-dev plain fetch (refused at once)", shell["fetch"]))
        print("  " + figures_line("lintavel-dev fetch with the headers (refused)", shell["headed"]))
        ratio = invoke["mean"] / base["mean"]
        ratios.append(ratio)
        print(f"  invoke / floor: means {ratio:.2f}, p99 {invoke['p99'] / base['p99']:.2f}", flush=True)
    print(f"median ratio of the means over {rounds} rounds: {statistics.median(ratios):.2f}")
    return 0


def main():
    mode, binary = sys.argv[1], sys.argv[2]
    if mode == "hostile":
        return hostile(binary)
    reports = []
    server = serve(mode, reports)
    try:
        if mode == "bench":
            return bench(binary, sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else 3, reports)
        app = e2e.App(binary)
        try:
            e2e.wait_until(lambda: len(reports) >= 2, timeout=60, what="both fixture pages to report")
            failed = print_results(reports)
            dropped = [line for line in app.stderr().splitlines() if "wrong invoke key" in line]
            print(f"{'ok  ' if len(dropped) == 1 else 'FAIL'} one diagnostic line for the dropped call: {dropped}")
            failed += len(dropped) != 1
            return 1 if failed else 0
        finally:
            app.stop()
    finally:
        server.shutdown()


if __name__ == "__main__":
    sys.exit(main())
