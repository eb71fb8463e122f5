"""Steps that several end-to-end tests of the whole program share: start and hand-over with the
fixture web application ready, the tray entries, waiting for notifications."""
import time

import e2e
from gi.repository import Gio, GLib
from e2e import check, wait_until

SPLASH_TITLE = "لینتاول"
MAIN_TITLE = "Lintavel"
OPEN_ENTRY = "باز کردن لینتاول"
QUIT_ENTRY = "خروج کامل"


def now_ms():
    return time.time_ns() // 1_000_000


def start_ready(binary, web):
    """Starts the app; gives it once the main window is shown and the page answers plans."""
    app = e2e.App(binary)
    try:
        main = wait_until(lambda: e2e.shown_window(MAIN_TITLE, app.pid) or not app.alive(),
                          timeout=e2e.START_TIMEOUT, what="the main window")
        check(app.alive(), f"the application ended with {app.process.returncode}: {app.stderr()}")
        web.call([], timeout=e2e.START_TIMEOUT)
    except BaseException:
        app.stop()
        raise
    return app, main


def _owner_pid(item):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    try:
        reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "GetConnectionUnixProcessID", GLib.Variant("(s)", (item.split("/", 1)[0],)), None,
                              Gio.DBusCallFlags.NONE, 5000, None)
    except GLib.Error:
        return None  # the item of a process that has ended
    return reply.unpack()[0]


def tray_item(app):
    """The tray item of this process (the watcher also lists those of processes that have ended)."""
    try:
        return wait_until(lambda: next((i for i in e2e.tray_items() if _owner_pid(i) == app.pid), None),
                          timeout=30, what="the tray item to register")
    except e2e.Failure as failure:
        owners = {i: _owner_pid(i) for i in e2e.tray_items()}
        raise e2e.Failure(f"{failure} (process {app.pid}; items and their owners: {owners})")


def tray_choose(item, label):
    entry = next((e for e in e2e.tray_menu_layout(item) if e["label"] == label), None)
    check(entry is not None, f"no tray entry {label!r}")
    e2e.tray_click(item, entry["id"])


def quit_through_tray(app):
    """Chooses the quit entry; gives the exit status."""
    item = tray_item(app)
    tray_choose(item, QUIT_ENTRY)
    return app.wait_exit(15)


def wait_for_notification(services, title, timeout=10.0):
    return wait_until(lambda: next((n for n in services.notifications() if n["summary"] == title), None),
                      timeout=timeout, interval=0.05, what=f"the notification {title!r}")


def check_silent_notification(notification, title, body):
    check(notification["summary"] == title, f"notification title {notification['summary']!r}")
    check(notification["body"] == body, f"notification body {notification['body']!r}")
    check(notification["hints"].get("suppress-sound") is True,
          f"notification not silent: hints {notification['hints']}")
    check("sound-name" not in notification["hints"], f"notification names a sound: {notification['hints']}")
