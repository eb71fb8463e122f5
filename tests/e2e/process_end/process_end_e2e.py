#!/usr/bin/python3
"""Ending on a signal as a desktop session or a user's kill does (SIGTERM, SIGINT, SIGHUP): the
process quits as the tray's quit entry does, with status 0, a save in progress complete and the
runtime folder with the tray picture removed, whenever the signal comes from the program's first
instruction on. Run one case inside the harness:
run-e2e --no-fixture -- process_end_e2e.py CASE path/to/lintavel-dev"""
import json
import os
import re
import signal
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import day  # noqa: E402
import e2e  # noqa: E402
from e2e import check, wait_until  # noqa: E402
from services import app_data_dir, data_file, save_temporaries  # noqa: E402
from web_app import FixtureWebApp  # noqa: E402

REMINDERS = "desktop_reminders.json"
# Enough reminders that writing the file takes a while, so the test can catch a save under way.
STORED = 30000
FAR_FUTURE = 4_102_444_800_000  # 2100-01-01
EXIT_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
# Milliseconds after the start: 0 is the first moment the program catches the signals; the others
# fall, on a desktop like the test's, while it loads its configuration, builds the shell or sets up
# its windows. Before the program's first instruction the dynamic loader loads its libraries (some
# 20 ms, a quarter of a second on a busy machine): no signal is sent before it has finished.
DELAYS_MS = (0, 300, 450, 600)


def runtime_folder(app):
    return os.path.join(os.environ["XDG_RUNTIME_DIR"], f"ir.lintavel.desk-{app.pid}")


def check_quit_cleanly(app, what):
    status = app.wait_exit(30)
    check(status == 0, f"{what}: exit status {status}; stderr: {app.stderr()}")
    check(not os.path.exists(runtime_folder(app)), f"{what}: the runtime folder is still there")


def each_signal_while_idle(binary):
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        app = e2e.App(binary)
        try:
            day.tray_item(app)
            check(os.path.isfile(os.path.join(runtime_folder(app), "ir.lintavel.desk-tray.png")),
                  "no tray picture in the runtime folder")
            os.kill(app.pid, number)
            check_quit_cleanly(app, signal.Signals(number).name)
        finally:
            app.stop()


def catches_exit_signals(pid):
    """The process has handlers of its own for the three signals (its SigCgt mask in /proc)."""
    try:
        with open(f"/proc/{pid}/status") as f:
            mask = next(int(line.split()[1], 16) for line in f if line.startswith("SigCgt:"))
    except (OSError, StopIteration):
        return False
    return all(mask >> (number - 1) & 1 for number in EXIT_SIGNALS)


def loader_done(app):
    """The dynamic loader has handed over to the program: with LD_DEBUG=statistics it reports its
    figures at that moment."""
    return re.search(rf"^\s*{app.pid}:\s+total startup time in dynamic loader", app.stderr(), re.M)


def sanitizer_runtime(binary):
    """The binary starts a sanitizer's runtime (AddressSanitizer) before its own code: the runtime
    sets itself up after the loader, and the program's first instruction comes only after that."""
    return "libasan" in e2e.run("readelf", "-d", binary)


def each_signal_from_the_start(binary):
    """A signal at any moment of the start, before any window exists or while they are set up,
    ends the process as the quit entry does, never by the signal's default action."""
    failures = []
    sanitized = sanitizer_runtime(binary)
    for delay in DELAYS_MS:
        for number in EXIT_SIGNALS:
            started = time.monotonic()
            app = e2e.App(binary, env={"LD_DEBUG": "statistics"})
            try:
                wait_until(lambda: loader_done(app) or not app.alive(), timeout=10, interval=0.0005,
                           what="the dynamic loader to finish")
                if sanitized:
                    wait_until(lambda: catches_exit_signals(app.pid) or not app.alive(), timeout=10,
                               interval=0.0005, what="the program to catch the signals")
                if started + delay / 1000 > time.monotonic():
                    time.sleep(started + delay / 1000 - time.monotonic())
                else:
                    wait_until(lambda: catches_exit_signals(app.pid) or not app.alive(), timeout=10,
                               interval=0.0005, what="the program to catch the signals")
                what = f"{signal.Signals(number).name} at {(time.monotonic() - started) * 1000:.0f} ms"
                os.kill(app.pid, number)
                check_quit_cleanly(app, what)
                print(f"{what}: exit status 0", flush=True)
            except e2e.Failure as failure:
                failures.append(str(failure))
            finally:
                app.stop()
    check(not failures, "\n".join(failures))


def signal_mask(pid, field):
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1], 16) for line in f if line.startswith(f"{field}:"))


def inherited_ignored_signal_stays_ignored(binary):
    """A signal the program is started with as ignored (SIGHUP under nohup, SIGINT as a shell sets
    it for a background job) is neither caught nor acted on; the other exit signals still end the
    program cleanly."""
    launchers = {
        signal.SIGHUP: ("nohup",),
        # What a shell without job control does for "program &"; "$0" is the program.
        signal.SIGINT: ("/bin/sh", "-c", "trap '' INT; exec \"$0\""),
    }
    for number, launcher in launchers.items():
        name = signal.Signals(number).name
        app = e2e.App(binary, launcher=launcher)
        try:
            day.tray_item(app)
            bit = 1 << (number - 1)
            check(signal_mask(app.pid, "SigIgn") & bit and not signal_mask(app.pid, "SigCgt") & bit,
                  f"{name} is not left ignored")
            caught = signal_mask(app.pid, "SigCgt")
            check(all(caught >> (other - 1) & 1 for other in EXIT_SIGNALS if other != number),
                  f"with {name} ignored, the other exit signals are not caught")
            os.kill(app.pid, number)
            # An ignored signal is dropped when it is sent; a caught one would have the program quit
            # at once. A while later it still runs and its tray menu answers.
            time.sleep(2)
            check(app.alive(), f"{name} ended the program: exit status {app.process.poll()}")
            check(e2e.tray_menu_layout(day.tray_item(app)), f"after {name}, the tray menu does not answer")
            os.kill(app.pid, signal.SIGTERM)
            check_quit_cleanly(app, f"SIGTERM with {name} ignored")
        finally:
            app.stop()


def reminder(rid):
    return {"id": rid, "title": f"کار {rid}", "body": "متن", "triggerAt": FAR_FUTURE, "repeatsDaily": False}


def sigterm_during_reminder_save(binary):
    os.makedirs(app_data_dir(), exist_ok=True)
    with open(data_file(REMINDERS), "w", encoding="utf-8") as f:
        json.dump([reminder(f"stored-{i}") for i in range(STORED)], f, ensure_ascii=False)
    with FixtureWebApp() as web:
        app, _ = day.start_ready(binary, web)
        try:
            caught = threading.Event()
            done = threading.Event()

            def signal_when_saving():
                # A save writes a temporary file beside the reminders file and renames it over.
                while not done.is_set():
                    if save_temporaries(REMINDERS):
                        os.kill(app.pid, signal.SIGTERM)
                        caught.set()
                        return

            watcher = threading.Thread(target=signal_when_saving)
            watcher.start()
            scheduled = []
            try:
                for n in range(20):
                    scheduled.append(f"new-{n}")
                    try:
                        web.call_one("schedule_desktop_task_reminder", {"payload": reminder(scheduled[-1])},
                                     timeout=10)
                    except e2e.Failure:
                        pass  # the page went with the process
                    if caught.is_set() or not app.alive():
                        break
            finally:
                done.set()
                watcher.join()
            check(caught.is_set(), "no save was caught under way")
            check_quit_cleanly(app, "SIGTERM during a save")
        finally:
            app.stop()
    leftovers = save_temporaries(REMINDERS)
    check(not leftovers, f"a save was cut off: {leftovers}")
    with open(data_file(REMINDERS), encoding="utf-8") as f:
        ids = {r["id"] for r in json.load(f)}
    # The save under way when the signal came is whole, with the reminder it was made for.
    missing = [rid for rid in scheduled if rid not in ids]
    check(not missing, f"the file lacks {missing}")
    check(len(ids) == STORED + len(scheduled), f"the file holds {len(ids)} reminders")


if __name__ == "__main__":
    e2e.main({
        "each_signal_while_idle": each_signal_while_idle,
        "each_signal_from_the_start": each_signal_from_the_start,
        "sigterm_during_reminder_save": sigterm_during_reminder_save,
        "inherited_ignored_signal_stays_ignored": inherited_ignored_signal_stays_ignored,
    })
