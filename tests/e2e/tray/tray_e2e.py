#!/usr/bin/python3
"""The tray item under adverse timing: every start registers its item, whether the watcher is there
from the start, comes late, restarts or loses the item's first registration, also on a machine
slowed by CPU hogs; and choosing the quit entry is answered before the process leaves the bus.
Run one case inside the harness:
run-e2e --no-fixture -- tray_e2e.py CASE path/to/lintavel-dev [STARTS]"""
import os
import subprocess
import sys
import time

from gi.repository import Gio, GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import e2e  # noqa: E402
from e2e import check, wait_until  # noqa: E402

HARNESS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness")
WATCHER = "org.kde.StatusNotifierWatcher"
QUIT_ENTRY = "خروج کامل"
# The hogs and the application share this core, so the application is starved the way a busy
# machine starves it.
CORE = "0"
HOGS = 3
REGISTER_TIMEOUT = 60


def owner_pid(name):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    try:
        reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), None,
                              Gio.DBusCallFlags.NONE, 5000, None)
    except GLib.Error:
        return None
    return reply.unpack()[0]


class Watcher:
    """A StatusNotifierWatcher of the test's own (it replaces the harness's), which can come late,
    go away and come back."""

    def __init__(self, *options):
        harness_watcher = owner_pid(WATCHER)
        if harness_watcher:
            os.kill(harness_watcher, 15)
            wait_until(lambda: owner_pid(WATCHER) is None, what="the harness's watcher to go")
        self.options = options
        self.items_path = os.path.join(e2e.ROOT, "own-tray-items")
        open(self.items_path, "w").close()
        self.process = None

    def start(self):
        with open(self.items_path, "a") as items:
            self.process = subprocess.Popen(["/usr/bin/python3", os.path.join(HARNESS, "sni_watcher.py"),
                                             *self.options], stdout=items)
        wait_until(lambda: owner_pid(WATCHER) == self.process.pid, what="the watcher's name")

    def stop(self):
        if self.process:
            self.process.terminate()
            self.process.wait()
            self.process = None
        wait_until(lambda: owner_pid(WATCHER) is None, what="the watcher's name to go")

    def item_of(self, pid):
        """The item this watcher (since its last start) lists for the process."""
        with open(self.items_path) as f:
            items = [line.strip() for line in f if line.strip()]
        return next((i for i in reversed(items) if owner_pid(i.split("/", 1)[0]) == pid), None)


class Hogs:
    def __enter__(self):
        self.processes = [subprocess.Popen(["taskset", "-c", CORE, "sh", "-c", "while :; do :; done"])
                          for _ in range(HOGS)]
        return self

    def __exit__(self, *_):
        for process in self.processes:
            process.kill()
            process.wait()


def registered_item(app, watcher):
    try:
        item = wait_until(lambda: watcher.item_of(app.pid) or not app.alive(), timeout=REGISTER_TIMEOUT,
                          interval=0.05, what="the tray item to register")
    except e2e.Failure as failure:
        raise e2e.Failure(f"{failure}; stderr: {app.stderr()}")
    check(app.alive(), f"the application ended with {app.process.returncode}: {app.stderr()}")
    return item


def quit_answers(app, item):
    """Chooses the quit entry as a desktop does: the call is answered, the process ends with status
    0 and its runtime folder (with the tray picture) is gone."""
    try:
        entry = next(e for e in e2e.tray_menu_layout(item) if e["label"] == QUIT_ENTRY)
        e2e.tray_click(item, entry["id"])
    except GLib.Error as error:
        raise e2e.Failure(f"the menu or its quit entry was not answered: {error.message} (exit status {app.wait_exit(60)}; "
                          f"stderr: {app.stderr()})")
    status = app.wait_exit(60)
    check(status == 0, f"exit status {status}; stderr: {app.stderr()}")
    left = [n for n in os.listdir(os.environ["XDG_RUNTIME_DIR"]) if n.endswith(f"-{app.pid}")]
    check(not left, f"left behind in the runtime folder: {left}")


def one_start(binary, watcher, *, slowed=False, late=0.0, restart=False):
    if late:
        watcher.stop()
    app = e2e.App(binary, launcher=("taskset", "-c", CORE) if slowed else ())
    try:
        if late:
            time.sleep(late)  # the watcher comes this long after the start
            watcher.start()
        item = registered_item(app, watcher)
        if restart:
            watcher.stop()
            watcher.start()
            item = registered_item(app, watcher)
        quit_answers(app, item)
    finally:
        app.stop()


def watcher_late_and_restarting(binary):
    """A watcher seconds late, then one that restarts while the item is up."""
    watcher = Watcher()
    watcher.start()
    one_start(binary, watcher, late=3.0, restart=True)
    watcher.stop()


def first_registration_lost(binary):
    """A watcher that loses the item's first registration, as when the indicator library's own
    registration never happens: the item registers all the same."""
    watcher = Watcher("--lose-first")
    watcher.start()
    one_start(binary, watcher)
    watcher.stop()


def starts_under_load(binary, starts):
    """Starts on a core shared with CPU hogs, the watcher present, late by a varying delay or
    restarting: every start registers its item and every quit is answered."""
    watcher = Watcher()
    watcher.start()
    kinds = ("present", "late", "restart")
    failures = []
    with Hogs():
        for n in range(starts):
            kind = kinds[n % 3]
            try:
                one_start(binary, watcher, slowed=True, late=0.1 + 0.4 * (n % 4) if kind == "late" else 0.0,
                          restart=kind == "restart")
                print(f"start {n} ({kind}): ok", flush=True)
            except e2e.Failure as failure:
                failures.append(f"start {n} ({kind}): {failure}")
                print(failures[-1], flush=True)
                if watcher.process is None:
                    watcher.start()
    watcher.stop()
    check(not failures, f"{len(failures)} of {starts} starts failed:\n" + "\n".join(failures))


if __name__ == "__main__":
    starts = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    e2e.main({
        "watcher_late_and_restarting": watcher_late_and_restarting,
        "first_registration_lost": first_registration_lost,
        "starts_under_load": lambda binary: starts_under_load(binary, starts),
    })
