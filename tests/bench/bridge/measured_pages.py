"""What the bridge's memory scripts share: lintavel-dev on pages served here, which post to
/measure/<name> when the process tree's memory is to be taken, with figures of their own as the body."""
import http.server
import json
import os
import sys
import threading

sys.path.insert(0, os.environ["LINTAVEL_HARNESS_DIR"])
import e2e  # noqa: E402


def field_kb(path, name):
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(name + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def memory(root):
    """RSS and PSS in MB of each process of the tree under `root`, their sums, and `root`'s own RSS."""
    each = {}
    for pid in e2e.process_tree(root):
        try:
            with open(f"/proc/{pid}/comm") as f:
                name = f.read().strip()
        except OSError:
            continue
        each[f"{name} ({pid})"] = (field_kb(f"/proc/{pid}/status", "VmRSS") / 1024,
                                   field_kb(f"/proc/{pid}/smaps_rollup", "Pss") / 1024)
    return {"each": each, "rss_mb": sum(r for r, _ in each.values()), "pss_mb": sum(p for _, p in each.values()),
            "shell_rss_mb": field_kb(f"/proc/{root}/status", "VmRSS") / 1024}


def measure(binary, pages, what):
    """Runs `binary` on `pages` (path to HTML text; "/" is the first page) until the pages have posted
    /measure/after. Gives the figures by name and the shell's error output."""
    figures = {}
    app = None

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = pages.get(self.path, pages["/"]).encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_POST(self):
            extra = self.rfile.read(int(self.headers.get("Content-Length", 0)))
            figures[self.path.rsplit("/", 1)[1]] = {**memory(app.pid), **(json.loads(extra) if extra else {})}
            self.send_response(204)
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 3000), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    app = e2e.App(binary)
    try:
        e2e.wait_until(lambda: "after" in figures, timeout=180, what=what)
        return figures, app.stderr()
    finally:
        app.stop()
        server.shutdown()
