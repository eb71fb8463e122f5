"""The shell's memory before and after a cross-origin frame sends five 100 MB bodies to the call scheme
in requests that are refused. Not a CTest test; run it on the private desktop:

    tests/e2e/harness/run-e2e --no-fixture -- /usr/bin/python3 tests/bench/bridge/refused_bodies.py build/default/lintavel-dev [wrong-key|no-key]

wrong-key (the default): the requests carry a wrong invoke key, so the shell drops them; no-key: they
carry none, so the shell answers 500. It prints the resident set (RSS) of the shell process and of its
web-engine processes, in MB, and how the frame's requests ended.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measured_pages  # noqa: E402

TOP = """<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Refused bodies</title></head><body>
<iframe src="http://127.0.0.1:3000/frame"></iframe><script>
window.addEventListener('message', async (event) => {
  if (event.data === 'ready') {
    await new Promise((resolve) => setTimeout(resolve, 3000));
    await fetch('/measure/before', { method: 'POST' });
    event.source.postMessage('send', '*');
  } else if (event.data && event.data.ended) {
    await new Promise((resolve) => setTimeout(resolve, 5000));
    await fetch('/measure/after', { method: 'POST', body: JSON.stringify(event.data) });
  }
});
</script></body></html>"""

FRAME = """<!doctype html><meta charset="utf-8"><script>
// A JSON text, so that only the key can refuse it.
const body = '"' + 'x'.repeat(100 * 1024 * 1024 - 2) + '"';
const outcomes = [];
window.addEventListener('message', async () => {
  const started = performance.now();
  const calls = [];
  for (let i = 0; i < 5; i++) {
    calls.push(Promise.race([
      fetch('ipc://localhost/get_desktop_app_info', { method: 'POST', body,
        headers: { 'Content-Type': 'application/json', 'Kesta-Callback': '1', 'Kesta-Error': '2'%s } })
        .then((r) => outcomes.push('answered ' + r.status), () => outcomes.push('failed to load')),
      new Promise((resolve) => setTimeout(() => resolve(outcomes.push('still open after 30 s')), 30000)),
    ]));
  }
  await Promise.all(calls);
  parent.postMessage({ ended: true, outcomes, seconds: (performance.now() - started) / 1000 }, '*');
});
parent.postMessage('ready', '*');
</script>"""


def main():
    binary = sys.argv[1]
    mode = sys.argv[2] if len(sys.argv) > 2 else "wrong-key"
    key = ", 'Kesta-Invoke-Key': 'x'.repeat(20)" if mode == "wrong-key" else ""
    figures, _ = measured_pages.measure(binary, {"/": TOP, "/frame": FRAME % key}, "the refused bodies to end")
    before, after = figures["before"], figures["after"]
    print(f"five 100 MB bodies, {mode}: {after['outcomes']} in {after['seconds']:.1f} s")
    shell_before, shell_after = before["shell_rss_mb"], after["shell_rss_mb"]
    print(f"shell RSS: before {shell_before:.1f} MB, after {shell_after:.1f} MB, growth {shell_after - shell_before:+.1f} MB")
    for process, (rss, _) in after["each"].items():
        print(f"    {process}: {before['each'].get(process, (0.0, 0.0))[0]:.1f} -> {rss:.1f} MB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
