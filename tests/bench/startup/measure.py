#!/usr/bin/python3
"""Start-up marks and memory (RSS and PSS) of two programs, median of N runs each.
Run on the private desktop with the fixture server, from the build folder:
  tests/e2e/harness/run-e2e -- /usr/bin/python3 tests/bench/startup/measure.py \
      build/default/tests/bench/startup/startup_probe build/default/tests/bench/startup/startup_minimal_webkit [N]"""
import os
import select
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.environ["LINTAVEL_HARNESS_DIR"])
import e2e  # noqa: E402


def tree_memory_kib(pid):
    """Resident (RSS) and proportional (PSS) memory of a process and all its descendants. PSS shares
    each page among the processes that map it, so libraries the processes share count once."""
    rss, pss = 0, 0
    for current in e2e.process_tree(pid):
        try:
            with open(f"/proc/{current}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Pss:"):
                        pss += int(line.split()[1])
        except OSError:
            pass
    return rss, pss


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


def resting_memory(binary, settle_s=3.0):
    """RSS and PSS of the whole tree once the main window is up and the program is idle."""
    process = spawn(binary)
    shown = wait_for_mark(process, "main_shown", 0, 30.0)
    time.sleep(settle_s)
    memory = tree_memory_kib(process.pid) if shown is not None else (float("nan"), float("nan"))
    process.kill()
    process.wait()
    return memory


def main():
    probe, minimal = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    programs = (("lintavel", probe), ("minimal WebKitGTK", minimal))
    shown, memory, splash = {}, {}, {}
    for name, binary in programs:
        shown[name] = median_of([one_run(binary, "main_shown") for _ in range(runs)])
        print(f"{name}: main shown measured", file=sys.stderr, flush=True)
        memory[name] = resting_memory(binary)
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
              f"tree at rest: RSS {memory[name][0] / 1024:7.1f} MiB, PSS {memory[name][1] / 1024:7.1f} MiB   "
              f"(runs without a mark: "
              f"{splash[name][1]} + {shown[name][1]})")
    a, b = programs[0][0], programs[1][0]
    print(f"ratio lintavel/minimal: splash {splash[a][0] / splash[b][0]:.2f}, main {shown[a][0] / shown[b][0]:.2f}, "
          f"memory RSS {memory[a][0] / memory[b][0]:.2f}, PSS {memory[a][1] / memory[b][1]:.2f}")


if __name__ == "__main__":
    main()
