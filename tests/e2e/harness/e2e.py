"""Helpers for end-to-end tests that run inside run-e2e: the application process, X windows seen
through wmctrl / xprop / xwininfo / xdotool, and the tray menu read over D-Bus (dbusmenu)."""
import os
import re
import signal
import subprocess
import sys
import time

from gi.repository import Gio, GLib

ROOT = os.environ.get("LINTAVEL_E2E_ROOT", "")


# How long a start (process, windows, first page) may take on a machine under heavy load; waits
# return as soon as their condition holds, so only a failure takes this long.
START_TIMEOUT = 60.0


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(predicate, timeout=30.0, what="condition", interval=0.02):
    """Polls `predicate` until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)


def wait_until_settled(read, quiet=1.0, timeout=30.0, what="a settled state", interval=0.1):
    """Reads `read()` until it has given the same value for `quiet` seconds, and returns that value:
    for what nothing announces, such as a page that has finished painting or the last of a stream
    of late arrivals."""
    deadline = time.monotonic() + timeout
    value, since = read(), time.monotonic()
    while True:
        now = time.monotonic()
        if now - since >= quiet:
            return value
        if now >= deadline:
            raise Failure(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)
        current = read()
        if current != value:
            value, since = current, time.monotonic()


def run(*args):
    return subprocess.run(args, capture_output=True, text=True).stdout


# The program keeps an exit signal it inherits as ignored. It is started here as a desktop session
# starts it, with those signals at their defaults, however the harness itself was started (under
# nohup, as a background job); a test that wants one ignored says so through its launcher.
for _number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    if signal.getsignal(_number) == signal.SIG_IGN:
        signal.signal(_number, signal.SIG_DFL)


class App:
    """One started application process with its standard error captured."""

    def __init__(self, binary, env=None, launcher=()):
        """`launcher` goes before the binary and must exec it (e.g. taskset), so the pid is the app's."""
        self.stderr_path = os.path.join(ROOT, f"app-{time.monotonic_ns()}.stderr")
        self._stderr = open(self.stderr_path, "wb")
        self.process = subprocess.Popen([*launcher, binary], stdout=subprocess.DEVNULL, stderr=self._stderr,
                                        env={**os.environ, **(env or {})})
        self.pid = self.process.pid

    def alive(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=15.0):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the application did not end within {timeout}s")

    def stderr(self):
        self._stderr.flush()
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stop(self):
        if self.alive():
            self.process.kill()
            self.process.wait()
        self._stderr.close()


# --- windows -------------------------------------------------------------------------------------

def process_tree(root):
    """The pid `root` and every descendant of it, read from /proc."""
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
    pids, todo = [], [root]
    while todo:
        pid = todo.pop()
        pids.append(pid)
        todo.extend(children.get(pid, []))
    return pids


def managed_windows():
    """Windows the window manager shows: dicts with id, pid, x, y, width, height, title."""
    windows = []
    for line in run("wmctrl", "-l", "-p", "-G").splitlines():
        parts = line.split(None, 8)
        if len(parts) < 8:
            continue
        windows.append({"id": int(parts[0], 16), "pid": int(parts[2]), "x": int(parts[3]), "y": int(parts[4]),
                        "width": int(parts[5]), "height": int(parts[6]),
                        "title": parts[8] if len(parts) > 8 else ""})
    return windows


def shown_window(title, pid):
    for window in managed_windows():
        if window["title"] == title and window["pid"] == pid:
            return window
    return None


def client_windows(title, pid):
    """X ids of the application's top-level windows with this title, mapped or not."""
    ids = run("xdotool", "search", "--all", "--pid", str(pid), "--name", "^" + re.escape(title) + "$").split()
    return [int(i) for i in ids]


def map_state(window_id):
    match = re.search(r"Map State: (\w+)", run("xwininfo", "-id", str(window_id)))
    return match.group(1) if match else None


def inner_geometry(window_id):
    info = run("xwininfo", "-id", str(window_id))
    values = {key: int(re.search(key + r":\s+(-?\d+)", info).group(1))
              for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
    return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"])


def xprop(window_id, name):
    return run("xprop", "-id", str(window_id), name)


def active_window():
    match = re.search(r"window id # (0x[0-9a-f]+)", run("xprop", "-root", "_NET_ACTIVE_WINDOW"))
    return int(match.group(1), 16) if match else None


def request_close(title):
    """Asks the window manager to close the window, as a user's click on its close button does."""
    subprocess.run(["wmctrl", "-c", title], check=True)


def screenshot(path):
    subprocess.run(["import", "-window", "root", path], check=True)


# --- tray ----------------------------------------------------------------------------------------

def _bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def tray_items():
    """Items registered with the test's StatusNotifierWatcher, as "bus-name/object-path"."""
    with open(os.path.join(ROOT, "tray-items")) as f:
        return [line.strip() for line in f if line.strip()]


def _split(item):
    slash = item.index("/")
    return item[:slash], item[slash:]


def tray_property(item, name):
    bus_name, path = _split(item)
    reply = _bus().call_sync(bus_name, path, "org.freedesktop.DBus.Properties", "Get",
                             GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", name)), None,
                             Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def tray_menu_layout(item):
    """The menu's entries in order: dicts with id, label, type, enabled, visible."""
    bus_name, _ = _split(item)
    menu_path = tray_property(item, "Menu")
    reply = _bus().call_sync(bus_name, menu_path, "com.canonical.dbusmenu", "GetLayout",
                             GLib.Variant("(iias)", (0, -1, [])), None, Gio.DBusCallFlags.NONE, 5000, None)
    _revision, (_root_id, _root_props, children) = reply.unpack()
    entries = []
    for child_id, props, _sub in children:
        entries.append({"id": child_id, "label": props.get("label"), "type": props.get("type", "standard"),
                        "enabled": props.get("enabled", True), "visible": props.get("visible", True),
                        "shortcut": props.get("shortcut")})
    return entries


def tray_click(item, entry_id):
    """Chooses a menu entry the way a desktop does."""
    bus_name, _ = _split(item)
    menu_path = tray_property(item, "Menu")
    _bus().call_sync(bus_name, menu_path, "com.canonical.dbusmenu", "Event",
                     GLib.Variant("(isvu)", (entry_id, "clicked", GLib.Variant("s", ""), 0)), None,
                     Gio.DBusCallFlags.NONE, 5000, None)


def main(cases):
    """Runs the case named by argv[1] with the application binary argv[2]."""
    name, binary = sys.argv[1], sys.argv[2]
    try:
        cases[name](binary)
    except Failure as failure:
        print(f"FAIL {name}: {failure}", file=sys.stderr)
        sys.exit(1)
    print(f"PASS {name}")
