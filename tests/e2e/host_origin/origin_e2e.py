"""Which origin host messages carry, and that frames cannot use them, in the real web engine.

    origin_e2e.py attribution ORIGIN_PROBE   what the web-view layer hands the core (origin_probe)
    origin_e2e.py hostile_frames LINTAVEL_DEV  no frame's attempt shows a notification; the top page's do

Pages are served here on three loopback ports: http://localhost:3000 (the granted development
origin), http://localhost:3001 and http://kesta.localhost:3002 (WebKit sends *.localhost to the
loopback), so http://127.0.0.1:3000 is a fourth origin on the same server.
"""
import html
import http.server
import json
import os
import subprocess
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.environ["LINTAVEL_HARNESS_DIR"])
import e2e  # noqa: E402
from services import DesktopServices  # noqa: E402

GRANTED = "http://localhost:3000"
OTHER_PORT = "http://localhost:3001"
OTHER_HOST = "http://127.0.0.1:3000"
KESTA_HOST = "http://kesta.localhost:3002"

# Every way a frame might reach the host, each tried; the frame then tells the top page it is done.
ATTEMPTS = r"""
function attempt(name) {
  const text = 'frame:' + name;
  const message = JSON.stringify({ cmd: 'show_desktop_notification', callback: 1, error: 2,
    payload: { title: text, body: '' }, options: { customProtocolIpcBlocked: true },
    __KESTA_INVOKE_KEY__: 'x'.repeat(20) });
  const tried = {};
  const one = (label, fn) => { try { fn(); tried[label] = 'called'; } catch (e) { tried[label] = e.name; } };
  one('own poster', () => window.__KESTA_HOST_POST__(text));
  one('message handler', () => window.webkit.messageHandlers.ipc.postMessage(message));
  one('own ipc', () => window.ipc.postMessage(message));
  one('parent poster', () => parent.__KESTA_HOST_POST__(text));
  one('top poster', () => top.__KESTA_HOST_POST__(text));
  one('parent ipc', () => parent.ipc.postMessage(message));
  one('top ipc', () => top.ipc.postMessage(message));
  const call = fetch('ipc://localhost/show_desktop_notification', { method: 'POST', body: '{}',
    headers: { 'Content-Type': 'application/json', 'Kesta-Invoke-Key': 'x'.repeat(20),
               'Kesta-Callback': '1', 'Kesta-Error': '2' } }).catch(() => {});
  // The wrong key ends the request without an answer: wait only a moment for it.
  Promise.race([call, new Promise((r) => setTimeout(r, 300))]).then(() => {
    top.postMessage({ done: name, origin: self.origin, tried }, '*');
  });
}
"""

FRAME_NAMES = ["cross-port", "cross-host", "kesta-host", "sandboxed", "blank", "srcdoc", "data",
               "nested", "nested-inner", "navigating", "navigated"]


def frame_page(name, nested=False, next_url=None):
    inner = f'<iframe src="{OTHER_HOST}/frame?name=nested-inner"></iframe>' if nested else ""
    then = f"setTimeout(() => {{ location.href = {json.dumps(next_url)}; }}, 400);" if next_url else ""
    return f"""<!doctype html><meta charset="utf-8"><body>{inner}<script>{ATTEMPTS}
attempt({json.dumps(name)}); {then}</script>"""


def frames_page(finish):
    """The granted top page with every kind of hostile frame; `finish` runs when all are done."""
    data_src = "data:text/html," + urllib.parse.quote(f"<script>{ATTEMPTS} attempt('data');</script>")
    srcdoc = html.escape(f"<script>{ATTEMPTS} attempt('srcdoc');</script>", quote=True)
    return f"""<!doctype html><html><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="connect-src 'self'">
<title>frames</title></head><body>
<iframe src="{OTHER_PORT}/frame?name=cross-port"></iframe>
<iframe src="{OTHER_HOST}/frame?name=cross-host"></iframe>
<iframe src="{KESTA_HOST}/frame?name=kesta-host"></iframe>
<iframe sandbox="allow-scripts" src="/frame?name=sandboxed"></iframe>
<iframe id="blank"></iframe>
<iframe srcdoc="{srcdoc}"></iframe>
<iframe src="{data_src}"></iframe>
<iframe src="{OTHER_PORT}/nest?name=nested"></iframe>
<iframe src="{OTHER_PORT}/frame?name=navigating&next={urllib.parse.quote(GRANTED + '/frame?name=navigated')}"></iframe>
<script>
const expected = {json.dumps(FRAME_NAMES)};
const done = {{}};
window.addEventListener('message', (event) => {{
  if (!event.data || !event.data.done) return;
  done[event.data.done] = event.data;
  if (expected.every((name) => done[name])) {{
    fetch('/report', {{ method: 'POST', body: JSON.stringify({{ page: 'frames', frames: done }}) }})
      .then(() => finish());
  }}
}});
const blank = document.getElementById('blank');
blank.contentWindow.eval({json.dumps(ATTEMPTS)} + "attempt('blank');");
async function finish() {{ {finish} }}
</script></body></html>"""


# The top page posts by its own poster once every frame is done; the marker ends the probe's run.
PROBE_FINISH = "window.__KESTA_HOST_POST__('top:done');"
# In lintavel-dev the top page calls through the bridge (host messages, as its CSP blocks the call
# scheme): one notification, then a round trip that shows the core has handled every earlier post.
APP_FINISH = """
  const k = window.__KESTA_INTERNALS__;
  const outcome = {};
  try { await k.invoke('show_desktop_notification', { title: 'granted top', body: 'host message' }); outcome.notified = true; }
  catch (e) { outcome.notified = String(e); }
  try { outcome.info = await k.invoke('get_desktop_app_info'); } catch (e) { outcome.info = String(e); }
  await fetch('/report', { method: 'POST', body: JSON.stringify({ page: 'top', outcome }) });
"""

PROVISIONAL = """<!doctype html><meta charset="utf-8"><script>
const post = window.__KESTA_HOST_POST__;
post('before');
// A navigation to the granted origin that answers 204 and never commits; posts while it is pending.
location.href = '""" + GRANTED + """/no-content';
post('starting');
let n = 0;
const timer = setInterval(() => {
  post('pending-' + n++);
  if (n < 15) return;
  clearInterval(timer);
  // Then one that does commit, after a delay: posts until this document goes.
  location.href = '""" + GRANTED + """/slow-page';
  post('starting-committing');
  setInterval(() => post('pending-committing'), 50);
}, 100);
</script>"""

ARRIVED = """<!doctype html><meta charset="utf-8"><script>window.__KESTA_HOST_POST__('arrived');</script>"""

TOP_POSTS = """<!doctype html><meta charset="utf-8"><script>
window.__KESTA_HOST_POST__(%s);
fetch('ipc://localhost/probe', { method: 'POST', body: %s });
</script>"""


def serve(finish, reports):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            query = dict(urllib.parse.parse_qsl(url.query))
            headers = {}
            if url.path == "/":
                body = frames_page(finish)
            elif url.path == "/frame":
                body = frame_page(query["name"], next_url=query.get("next"))
            elif url.path == "/nest":
                body = frame_page(query["name"], nested=True)
            elif url.path == "/provisional":
                body = PROVISIONAL
            elif url.path == "/no-content":
                time.sleep(1.5)
                self.send_response(204)
                self.end_headers()
                return
            elif url.path == "/slow-page":
                time.sleep(1.0)
                body = ARRIVED
            elif url.path == "/top":
                text = json.dumps(query["name"])
                body = TOP_POSTS % (text, text)
                if query.get("sandbox"):
                    headers["Content-Security-Policy"] = "sandbox allow-scripts"
            else:
                self.send_error(404)
                return
            data = body.encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(data)))
            for name, value in headers.items():
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(data)

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
            reports.append(json.loads(body))
            self.send_response(204)
            self.end_headers()

        def log_message(self, *args):
            pass

    servers = []
    for port in (3000, 3001, 3002):
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        servers.append(server)
    return servers


class Probe:
    """origin_probe at one address; its lines as dicts."""

    def __init__(self, binary, address):
        self.lines = []
        self.process = subprocess.Popen([binary, address], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        text=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(json.loads(line))

    def until(self, predicate, what):
        try:
            e2e.wait_until(lambda: any(predicate(line) for line in self.lines), timeout=30, what=what)
        except e2e.Failure:
            print(f"     lines so far: {self.lines}")
            raise
        return list(self.lines)

    def stop(self):
        self.process.kill()
        self.process.wait()


class Checks:
    def __init__(self):
        self.failed = 0

    def check(self, condition, name, detail=""):
        print(f"{'ok  ' if condition else 'FAIL'} {name}{'' if condition else ' ' + str(detail)}")
        self.failed += not condition


def attribution(binary, reports):
    checks = Checks()
    host = lambda lines: [l for l in lines if l["via"] == "host"]  # noqa: E731
    ipc = lambda lines: [l for l in lines if l["via"] == "ipc"]  # noqa: E731

    # Frames: every frame has tried everything before the top page posts its marker.
    probe = Probe(binary, GRANTED + "/")
    lines = probe.until(lambda l: l["text"] == "top:done", "the frames page to finish")
    probe.stop()
    frames = next(r for r in reports if r.get("page") == "frames")["frames"]
    for name in FRAME_NAMES:
        print(f"     {name}: origin {frames[name]['origin']}, {frames[name]['tried']}")
    posted = host(lines)
    checks.check(all(l["origin"] == GRANTED and not l["local"] for l in posted),
                 "every host message from the frames page carries the granted top page's own origin", posted)
    foreign = {"cross-port", "cross-host", "kesta-host", "sandboxed", "data", "nested", "nested-inner",
               "navigating"}
    checks.check(not [l for l in posted if l["text"].removeprefix("frame:") in foreign],
                 "no frame of another or an opaque origin gets a host message through", posted)
    checks.check(all(frames[name]["tried"]["own poster"] == "TypeError" for name in FRAME_NAMES),
                 "no frame has a poster of its own", {n: frames[n]["tried"]["own poster"] for n in FRAME_NAMES})
    checks.check(all(frames[name]["tried"]["message handler"] == "TypeError" for name in FRAME_NAMES),
                 "no frame has a script message handler", {n: frames[n]["tried"]["message handler"] for n in FRAME_NAMES})
    # The call scheme's Origin header is the frame's own (the request bodies are all "{}": count them).
    origins = sorted({(l["origin"], l["local"]) for l in ipc(lines)})
    print(f"     call-scheme origins seen: {origins}")
    checks.check(("null", False) in origins and (KESTA_HOST, False) in origins and (OTHER_PORT, False) in origins,
                 "call-scheme requests carry the frame's own origin, never local", origins)

    # Top pages of other origins, the local page, an opaque top page.
    for address, text, origin, local in (
            (OTHER_PORT + "/top?name=other-port", "other-port", OTHER_PORT, False),
            (OTHER_HOST + "/top?name=other-host", "other-host", OTHER_HOST, False),
            (KESTA_HOST + "/top?name=kesta-real", "kesta-real", KESTA_HOST, False),
            (GRANTED + "/top?name=granted", "granted", GRANTED, False),
            (OTHER_PORT + "/top?name=sandboxed-top&sandbox=1", "sandboxed-top", "null", False),
            ("local", "local-top", "http://kesta.localhost", True)):
        probe = Probe(binary, address)
        lines = probe.until(lambda l: l["via"] == "ipc", f"the call-scheme request of {text}")
        lines = probe.until(lambda l: l["via"] == "host", f"the host message of {text}")
        probe.stop()
        got = [(l["via"], l["origin"], l["local"]) for l in lines if l["text"] == text]
        checks.check(sorted(got) == [("host", origin, local), ("ipc", origin, local)],
                     f"top page {address}: both transports carry {origin}{' (local)' if local else ''}", got)

    # A top page that posts while a navigation to the granted origin is pending, then committing; from
    # the same site and from another one (WebKit may start the navigation in a new web process).
    for hostile in (OTHER_PORT, OTHER_HOST):
        probe = Probe(binary, hostile + "/provisional")
        lines = probe.until(lambda l: l["text"] == "arrived", "the committed navigation")
        probe.stop()
        before = [l for l in host(lines) if l["text"] != "arrived"]
        arrived = [l for l in host(lines) if l["text"] == "arrived"]
        while_pending = [l for l in before if l["view"].startswith(GRANTED)]
        print(f"     from {hostile}: {len(before)} posts before the commit, {len(while_pending)} of them while "
              f"the web view's address already named {GRANTED}")
        checks.check(before and all(l["origin"] == hostile for l in before),
                     f"from {hostile}: every post before the commit carries the posting page's origin", before)
        checks.check([l["origin"] for l in arrived] == [GRANTED],
                     f"from {hostile}: the committed page posts with its own origin", arrived)
    return checks.failed


def hostile_frames(binary, reports):
    checks = Checks()
    with DesktopServices() as services:
        app = e2e.App(binary)
        try:
            e2e.wait_until(lambda: any(r.get("page") == "top" for r in reports), timeout=60,
                           what="the granted page and its frames to finish")
            frames = next(r for r in reports if r.get("page") == "frames")["frames"]
            for name in FRAME_NAMES:
                print(f"     {name}: origin {frames[name]['origin']}, {frames[name]['tried']}")
            checks.check(all(frames[name]["tried"]["top poster"] != "called" for name in FRAME_NAMES),
                         "the host object has taken the top page's poster away from page code",
                         {n: frames[n]["tried"]["top poster"] for n in FRAME_NAMES})
            top = next(r for r in reports if r.get("page") == "top")["outcome"]
            checks.check(top["notified"] is True and isinstance(top["info"], dict),
                         "the granted top page's host messages work", top)
            shown = e2e.wait_until(services.notifications, timeout=10, what="the top page's notification")
            checks.check([n["summary"] for n in shown] == ["granted top"],
                         "only the top page's notification is shown", shown)
        finally:
            app.stop()
    return checks.failed


def main():
    mode, binary = sys.argv[1], sys.argv[2]
    reports = []
    servers = serve(PROBE_FINISH if mode == "attribution" else APP_FINISH, reports)
    try:
        failed = attribution(binary, reports) if mode == "attribution" else hostile_frames(binary, reports)
        return 1 if failed else 0
    finally:
        for server in servers:
            server.shutdown()


if __name__ == "__main__":
    sys.exit(main())
