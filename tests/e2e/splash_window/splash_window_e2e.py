#!/usr/bin/python3
"""The splash window as a user meets it: dark from the first frame it is mapped in, and deaf to the
mouse and the keyboard. The web application's address answers no request, so the splash window
stays. Run one case inside the harness:
run-e2e --no-fixture -- splash_window_e2e.py CASE path/to/lintavel-dev"""
import os
import re
import socket
import subprocess
import sys
import threading
import time

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import e2e  # noqa: E402
from e2e import check, wait_until  # noqa: E402

SPLASH_TITLE = "لینتاول"
# The page draws its logo, ring, texts and bar in a block centred in the 420x500 window; every
# other pixel of the window is its dark background.
DRAWING = (60, 90, 360, 410)  # left, top, right, bottom inside the window
LIGHT = 0x50  # a channel above this is not part of the dark background


def splash_id(app):
    ids = e2e.client_windows(SPLASH_TITLE, app.pid)
    return ids[0] if ids else None


def viewable_geometry(window_id):
    """The window's (x, y, width, height) once it is mapped and viewable, else None."""
    info = e2e.run("xwininfo", "-id", str(window_id))
    if "Map State: IsViewable" not in info:
        return None
    value = {key: int(re.search(key + r":\s+(-?\d+)", info).group(1))
             for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
    return (value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"], value["Height"])


def rows(pixbuf):
    """Each row of an RGB picture as bytes."""
    check(pixbuf.get_n_channels() == 3, "a screenshot with an alpha channel")
    stride, width, pixels = pixbuf.get_rowstride(), pixbuf.get_width(), pixbuf.get_pixels()
    return [pixels[y * stride:y * stride + width * 3] for y in range(pixbuf.get_height())]


def light_outside_drawing(pixbuf):
    """(x, y) of a light pixel outside the page's drawing, or None."""
    left, top, right, bottom = DRAWING
    for y, row in enumerate(rows(pixbuf)):
        parts = [(0, row)] if not top <= y < bottom else [(0, row[:left * 3]), (right, row[right * 3:])]
        for offset, part in parts:
            if part and max(part) > LIGHT:
                at = next(i for i, value in enumerate(part) if value > LIGHT)
                return offset + at // 3, y
    return None


def page_has_drawn(pixbuf):
    """The page's light text is on screen inside its block."""
    left, top, right, bottom = DRAWING
    return any(max(row[left * 3:right * 3]) > 0xE0 for row in rows(pixbuf)[top:bottom])


def dark_from_first_frame(binary):
    Gdk.init([])
    root = Gdk.get_default_root_window()
    app = e2e.App(binary)
    try:
        window_id = wait_until(lambda: splash_id(app), timeout=e2e.START_TIMEOUT, interval=0.002,
                               what="the splash window")
        geometry = wait_until(lambda: viewable_geometry(window_id), timeout=e2e.START_TIMEOUT, interval=0.002,
                              what="the splash window to be mapped")
        # Every frame we can take from the moment it is mapped until the page has painted.
        first = time.monotonic()
        frames, drawn_at = 0, None
        while drawn_at is None or time.monotonic() < drawn_at + 0.3:
            check(time.monotonic() < first + e2e.START_TIMEOUT,
                  f"the page did not paint within {e2e.START_TIMEOUT:.0f} s ({frames} frames)")
            shot = Gdk.pixbuf_get_from_window(root, *geometry)
            frames += 1
            light = light_outside_drawing(shot)
            if light:
                if os.environ.get("LINTAVEL_SPLASH_SCREENSHOT"):
                    shot.savev(os.environ["LINTAVEL_SPLASH_SCREENSHOT"], "png", [], [])
                raise e2e.Failure(f"frame {frames} ({(time.monotonic() - first) * 1000:.0f} ms after mapping) "
                                  f"has a light pixel at {light} outside the page's drawing")
            if drawn_at is None and page_has_drawn(shot):
                drawn_at = time.monotonic()
        check(app.alive(), f"the application ended: {app.stderr()}")
        print(f"{frames} frames, the page painted {(drawn_at - first) * 1000:.0f} ms after mapping")
    finally:
        app.stop()


def visible_windows(app):
    """X ids of every viewable window of the process: its windows and any popup menu it opens."""
    return set(e2e.run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(app.pid)).split())


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def text_band(root, geometry):
    """The rows of the status line: a still picture, unlike the ring, the breathing logo's shadow
    (which reaches into the heading) and the bar."""
    x, y, _width, _height = geometry
    return bytes(Gdk.pixbuf_get_from_window(root, x + 60, y + 305, 300, 40).get_pixels())


def deaf_to_input_unlike_main(binary):
    Gdk.init([])
    root = Gdk.get_default_root_window()
    app = e2e.App(binary)
    try:
        window_id = wait_until(lambda: splash_id(app), timeout=e2e.START_TIMEOUT, what="the splash window")
        geometry = wait_until(lambda: viewable_geometry(window_id), timeout=e2e.START_TIMEOUT,
                              what="the splash window mapped")
        wait_until(lambda: page_has_drawn(Gdk.pixbuf_get_from_window(root, *geometry)), timeout=e2e.START_TIMEOUT,
                   interval=0.1, what="the splash page to paint")
        # The texts come after the logo, and again when the page's own font has arrived.
        before_band = e2e.wait_until_settled(lambda: text_band(root, geometry), quiet=1.5,
                                             what="the splash page's texts to settle")
        before_windows = visible_windows(app)
        x, y, _, _ = geometry
        # A right click on the logo, a triple click and a drag across the texts, the menu keys.
        xdotool("mousemove", str(x + 210), str(y + 181), "click", "3")
        xdotool("mousemove", str(x + 210), str(y + 326), "click", "--repeat", "3", "--delay", "80", "1")
        xdotool("mousemove", str(x + 300), str(y + 326), "mousedown", "1", "mousemove", str(x + 110),
                str(y + 326), "mouseup", "1")
        xdotool("key", "Menu", "shift+F10", "ctrl+a")
        # Nothing can signal that nothing happened: what the input could have caused (a menu, a
        # selection) has ample time to show before the picture counts as settled.
        after_windows, after_band = e2e.wait_until_settled(
            lambda: (visible_windows(app), text_band(root, geometry)), quiet=2.0,
            what="the splash window to settle after the input")
        check(after_windows == before_windows, f"a window opened on the splash: {after_windows - before_windows}")
        check(after_band == before_band, "the splash page's texts changed (selected?)")
        check(app.alive(), "the process ended")

        # The main window keeps the engine's own context menu.
        item = wait_until(lambda: next(iter(e2e.tray_items()), None), what="the tray item")
        open_entry = next(e for e in e2e.tray_menu_layout(item) if e["label"] == "باز کردن لینتاول")
        e2e.tray_click(item, open_entry["id"])
        main = wait_until(lambda: e2e.shown_window("Lintavel", app.pid), what="the main window")
        mx, my, _, _ = e2e.inner_geometry(main["id"])
        before_windows = visible_windows(app)
        # Away from the centre, where the splash window stays on top of the main window.
        xdotool("mousemove", str(mx + 100), str(my + 100), "click", "3")
        wait_until(lambda: visible_windows(app) - before_windows, timeout=5,
                   what="the main window's context menu")
        xdotool("key", "Escape")
    finally:
        app.stop()


def hold_web_app():
    """Serves the web application's address a page whose picture never arrives: the main window has a
    document, but its load neither finishes nor fails while the test runs."""
    server = socket.create_server(("127.0.0.1", 3000))
    page = b"<!doctype html><title>held</title><body><img src=/held.png alt=''>"
    held = []

    def answer(connection):
        request = connection.recv(65536)
        if request.startswith(b"GET /held.png"):
            held.append(connection)
            return
        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
                           b"Content-Length: " + str(len(page)).encode() + b"\r\n\r\n" + page)
        connection.close()

    def take():
        while True:
            connection = server.accept()[0]
            threading.Thread(target=answer, args=(connection,), daemon=True).start()
    threading.Thread(target=take, daemon=True).start()
    return server


if __name__ == "__main__":
    held_web_app = hold_web_app()
    e2e.main({
        "dark_from_first_frame": dark_from_first_frame,
        "deaf_to_input_unlike_main": deaf_to_input_unlike_main,
    })
