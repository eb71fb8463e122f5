#!/usr/bin/python3
"""Start-up marks and resident memory of two programs, median of N runs each.
Run on the private desktop with the fixture server, from the build folder:
  tests/e2e/harness/run-e2e -- /usr/bin/python3 tests/bench/startup/measure.py \
      build/default/tests/bench/startup/startup_probe build/default/tests/bench/startup/startup_minimal_webkit [N]"""
import os
import select
import statistics
import subprocess
import sys
import time


def tree_rss_kib(pid):
    """Resident memory of a process and all its descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            children.setdefault(parent, []).append(int(entry))
        except (OSError, IndexError, ValueError):
            pass
    total, todo = 0, [pid]
    while todo:
        current = todo.pop()
        todo.extend(children.get(current, []))
        try:
            with open(f"/proc/{current}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def wait_for_mark(process, until, start, timeout_s):
    """Milliseconds from `start` to the process's mark `until`, or None when it never came."""
    deadline = time.monotonic() + timeout_s
    buffer = b""
    while time.monotonic() < deadline:
        ready, _, _ = select.select([process.stdout], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            return None
        chunk = os.read(process.stdout.fileno(), 4096)
        if not chunk:
            return None
        buffer += chunk
        for line in buffer.decode().splitlines():
            name, value = line.split()
            if name == until:
                return float(value) - start
    return None


def spawn(binary):
    return subprocess.Popen([binary], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            env={**os.environ, "LINTAVEL_BENCH_STAY": "1"})


def one_run(binary, until, timeout_s=30.0):
    """Milliseconds from the spawn to the mark `until` (None when it never came)."""
    start = time.monotonic() * 1000
    process = spawn(binary)
    elapsed = wait_for_mark(process, until, start, timeout_s)
    process.kill()
    process.wait()
    return elapsed


def median_of(values):
    measured = [v for v in values if v is not None]
    return (statistics.median(measured) if measured else float("nan")), len(values) - len(measured)


def resting_rss(binary, settle_s=3.0):
    """Resident memory of the whole tree once the main window is up and the program is idle."""
    process = spawn(binary)
    shown = wait_for_mark(process, "main_shown", 0, 30.0)
    time.sleep(settle_s)
    rss = tree_rss_kib(process.pid) if shown is not None else float("nan")
    process.kill()
    process.wait()
    return rss


def main():
    probe, minimal = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    programs = (("lintavel", probe), ("minimal WebKitGTK", minimal))
    shown, memory, splash = {}, {}, {}
    for name, binary in programs:
        shown[name] = median_of([one_run(binary, "main_shown") for _ in range(runs)])
        print(f"{name}: main shown measured", file=sys.stderr, flush=True)
        memory[name] = resting_rss(binary)
    # With the web application down the splash page is the only page that loads, so its mark is
    # never cut short by the hand-over.
    fixture = os.environ.get("LINTAVEL_FIXTURE_PID")
    if fixture:
        os.kill(int(fixture), 15)
        time.sleep(0.5)
    for name, binary in programs:
        splash[name] = median_of([one_run(binary, "splash_loaded") for _ in range(runs)])
        print(f"{name}: splash measured", file=sys.stderr, flush=True)
    for name, _ in programs:
        print(f"{name:20s} splash loaded {splash[name][0]:8.1f} ms   main shown {shown[name][0]:8.1f} ms   "
              f"tree RSS at rest {memory[name] / 1024:7.1f} MiB   (runs without a mark: "
              f"{splash[name][1]} + {shown[name][1]})")
    a, b = programs[0][0], programs[1][0]
    print(f"ratio lintavel/minimal: splash {splash[a][0] / splash[b][0]:.2f}, main {shown[a][0] / shown[b][0]:.2f}, "
          f"memory {memory[a] / memory[b]:.2f}")


if __name__ == "__main__":
    main()
