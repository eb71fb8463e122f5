#!/usr/bin/python3
"""End-to-end cases of the desktop shell: splash hand-over, close-to-hide, tray menu, exit status.
Run one case inside the harness: run-e2e -- shell_e2e.py CASE path/to/lintavel-dev"""
import os
import sys

import gi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import e2e  # noqa: E402
from e2e import check, wait_until  # noqa: E402

SPLASH_TITLE = "لینتاول"
MAIN_TITLE = "Lintavel"
SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 1024


def start_and_hand_over(binary):
    """Starts the app, checks the splash comes first, and waits for the main window."""
    app = e2e.App(binary)
    seen_splash = wait_until(lambda: e2e.shown_window(SPLASH_TITLE, app.pid) or e2e.shown_window(MAIN_TITLE, app.pid),
                             what="the first window")
    check(seen_splash["title"] == SPLASH_TITLE, f"the first window shown was {seen_splash['title']!r}")
    main = wait_until(lambda: e2e.shown_window(MAIN_TITLE, app.pid), what="the main window")
    wait_until(lambda: e2e.shown_window(SPLASH_TITLE, app.pid) is None, what="the splash window to close")
    wait_until(lambda: e2e.active_window() == main["id"], what="the main window to take the focus")
    return app, main


def tray_item(app):
    try:
        return wait_until(lambda: next((i for i in e2e.tray_items()), None), what="the tray item to register")
    except e2e.Failure as failure:
        raise e2e.Failure(f"{failure}; application stderr: {app.stderr()}")


def splash_window_options(binary):
    app = e2e.App(binary, env={})
    try:
        splash = wait_until(lambda: e2e.shown_window(SPLASH_TITLE, app.pid), what="the splash window")
        state = e2e.xprop(splash["id"], "_NET_WM_STATE")
        check("_NET_WM_STATE_ABOVE" in state, f"splash not always on top: {state}")
        check("_NET_WM_STATE_SKIP_TASKBAR" in state, f"splash listed in the taskbar: {state}")
        extents = e2e.xprop(splash["id"], "_NET_FRAME_EXTENTS")
        check(extents.strip().endswith("= 0, 0, 0, 0"), f"splash has a frame: {extents}")
        x, y, width, height = e2e.inner_geometry(splash["id"])
        check((width, height) == (420, 500), f"splash inner size {width}x{height}")
        check((x, y) == ((SCREEN_WIDTH - 420) // 2, (SCREEN_HEIGHT - 500) // 2), f"splash not centred: {x},{y}")
    finally:
        app.stop()


def hand_over(binary):
    app, main = start_and_hand_over(binary)
    try:
        x, y, width, height = e2e.inner_geometry(main["id"])
        check((width, height) == (1024, 820), f"main inner size {width}x{height}")
        extents = e2e.xprop(main["id"], "_NET_FRAME_EXTENTS")
        check(not extents.strip().endswith("= 0, 0, 0, 0"), f"main window has no frame: {extents}")
        check(app.alive(), "the process ended")
    finally:
        app.stop()


def close_hides_and_tray_brings_back(binary):
    app, main = start_and_hand_over(binary)
    try:
        item = tray_item(app)
        e2e.request_close(MAIN_TITLE)
        wait_until(lambda: e2e.shown_window(MAIN_TITLE, app.pid) is None, what="the main window to hide")
        check(app.alive(), "closing the main window ended the process")
        check(e2e.map_state(main["id"]) == "IsUnMapped", "the main window is still mapped")
        open_entry = next(e for e in e2e.tray_menu_layout(item) if e["label"] == "باز کردن لینتاول")
        e2e.tray_click(item, open_entry["id"])
        shown = wait_until(lambda: e2e.shown_window(MAIN_TITLE, app.pid), what="the main window to come back")
        check(shown["id"] == main["id"], "a different main window came back")
        wait_until(lambda: e2e.active_window() == main["id"], what="the main window to take the focus")
        check(app.alive(), "the process ended")
    finally:
        app.stop()


def tray_menu(binary):
    app = e2e.App(binary)
    try:
        item = tray_item(app)
        layout = e2e.tray_menu_layout(item)
        summary = [(e["type"], e["label"] if e["type"] != "separator" else None) for e in layout]
        check(summary == [("standard", "باز کردن لینتاول"), ("separator", None), ("standard", "خروج کامل")],
              f"tray menu is {summary}")
        for entry in layout:
            check(entry["enabled"] and entry["visible"], f"entry not enabled and visible: {entry}")
            check(not entry["shortcut"], f"entry has a shortcut: {entry}")
        check(e2e.tray_property(item, "Title") == "Lintavel", "tray title")
        check(e2e.tray_property(item, "Status") == "Active", "tray status")
        # The picture is named by its file, so no icon theme path is needed to find it.
        picture = os.path.join(os.environ["XDG_RUNTIME_DIR"], f"ir.lintavel.desk-{app.pid}",
                               "ir.lintavel.desk-tray.png")
        icon = (e2e.tray_property(item, "IconName"), e2e.tray_property(item, "IconThemePath"))
        check(icon == (picture, "") and os.path.isfile(picture), f"tray picture {icon}")
    finally:
        app.stop()


def tray_quit_ends_with_zero(binary):
    app, _main = start_and_hand_over(binary)
    try:
        item = tray_item(app)
        quit_entry = next(e for e in e2e.tray_menu_layout(item) if e["label"] == "خروج کامل")
        e2e.tray_click(item, quit_entry["id"])
        status = app.wait_exit()
        check(status == 0, f"exit status {status}, stderr: {app.stderr()}")
    finally:
        app.stop()


def failed_start_load_hands_over(binary):
    """Nothing serves the web application's address: the failed load completes all the same, so the
    main window is shown with the engine's error page and the splash window closes."""
    app, main = start_and_hand_over(binary)
    try:
        gi.require_version("Gdk", "3.0")
        from gi.repository import Gdk
        Gdk.init([])
        root = Gdk.get_default_root_window()
        x, y, width, height = e2e.inner_geometry(main["id"])

        def colours():
            pixels = Gdk.pixbuf_get_from_window(root, x, y, width, height).get_pixels()
            return len({pixels[i:i + 3] for i in range(0, len(pixels), 3 * 7)})
        # An empty web view is one colour; the error page has its text.
        wait_until(lambda: colours() > 2, what="the engine's error page to paint")
        shot = os.environ.get("LINTAVEL_ERROR_PAGE_SCREENSHOT")
        if shot:
            e2e.screenshot(shot)
        check(app.alive(), "the process ended")
    finally:
        app.stop()


def no_display_is_fatal(binary):
    app = e2e.App(binary, env={"DISPLAY": ""})
    status = app.wait_exit()
    check(status == 101, f"exit status {status}")
    check("error while running the Lintavel application: " in app.stderr(), f"stderr: {app.stderr()}")
    app.stop()


if __name__ == "__main__":
    e2e.main({
        "splash_window_options": splash_window_options,
        "hand_over": hand_over,
        "close_hides_and_tray_brings_back": close_hides_and_tray_brings_back,
        "tray_menu": tray_menu,
        "tray_quit_ends_with_zero": tray_quit_ends_with_zero,
        "failed_start_load_hands_over": failed_start_load_hands_over,
        "no_display_is_fatal": no_display_is_fatal,
    })
