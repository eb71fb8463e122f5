"""Memory of the whole application (the shell and its web-engine processes) before and after a page
sends 20,000 calls with a wrong invoke key. Not a CTest test; run it on the private desktop:

    tests/e2e/harness/run-e2e --no-fixture -- /usr/bin/python3 tests/bench/bridge/wrong_key_flood.py build/default/lintavel-dev [--control]

It prints the resident set (RSS) and the proportional set (PSS) of the process tree and of each
process, in MB. With --control the requests carry no key header at all and are answered at once
(500), which shows what 20,000 ordinary requests leave behind in the same processes.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measured_pages  # noqa: E402

CALLS = 20000

KEY_HEADER = "'Kesta-Invoke-Key': String(i).padStart(20, 'x')"

PAGE = """<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Wrong keys</title></head><body><script>
const calls = %d;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
window.addEventListener('load', async () => {
  await sleep(3000);
  await fetch('/measure/before', { method: 'POST' });
  let settled = 0;
  for (let i = 0; i < calls; i++) {
    fetch('ipc://localhost/get_desktop_app_info', {
      method: 'POST', body: '{}',
      headers: { 'Content-Type': 'application/json', 'Kesta-Callback': String(i), 'Kesta-Error': '2', %s },
    }).then(() => settled++, () => settled++);
  }
  // Calls that stay open never settle: wait until the rest did, or at most a minute.
  for (let waited = 0; settled < calls - 8 && waited < 60000; waited += 100) await sleep(100);
  await sleep(3000);
  await fetch('/measure/after', { method: 'POST', body: JSON.stringify({ settled }) });
});
</script></body></html>"""


def main():
    binary = sys.argv[1]
    control = "--control" in sys.argv[2:]
    figures, stderr = measured_pages.measure(binary, {"/": PAGE % (CALLS, "" if control else KEY_HEADER)},
                                             "the flood to end")
    lines = sum("wrong invoke key" in line for line in stderr.splitlines())
    before, after = figures["before"], figures["after"]
    what = "requests without a key header" if control else "wrong-key calls"
    print(f"{CALLS} {what}, {after['settled']} ended, {lines} diagnostic line(s)")
    for index, name in enumerate(("RSS", "PSS")):
        total = name.lower() + "_mb"
        print(f"{name} of the process tree: before {before[total]:.1f} MB, after {after[total]:.1f} MB, "
              f"growth {after[total] - before[total]:+.1f} MB")
        for process, figures_after in after["each"].items():
            start = before["each"].get(process, (0.0, 0.0))[index]
            print(f"    {process}: {start:.1f} -> {figures_after[index]:.1f} MB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
