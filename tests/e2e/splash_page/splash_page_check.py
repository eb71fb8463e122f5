"""Renders the splash page in WebKitGTK at the splash window's 420x500 and checks its layout.

The page, logo and fonts are served from the source tree under the kesta scheme by their request
paths, as the shell serves them. Usage: splash_page_check.py SOURCE_DIR
"""
import json
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gio, GLib, Gtk, WebKit2  # noqa: E402

SOURCE = sys.argv[1]
FILES = {
    "/index.html": ("wrapper/index.html", "text/html"),
    "/logo.png": ("public/logo.png", "image/png"),
    "/PeydaWebFaNum-Regular.woff2": ("public/fonts/PeydaWebFaNum-Regular.woff2", "application/font-woff"),
    "/PeydaWebFaNum-SemiBold.woff2": ("public/fonts/PeydaWebFaNum-SemiBold.woff2", "application/font-woff"),
}
NAME = "\u0644\u06cc\u0646\u062a\u0627\u0648\u0644"
STATUS = ("\u062f\u0631 \u062d\u0627\u0644 \u0622\u0645\u0627\u062f\u0647\u200c\u0633\u0627\u0632\u06cc "
          "\u0641\u0636\u0627\u06cc \u06a9\u0627\u0631 \u0634\u0645\u0627")

PROBE = """
(async () => {
  await document.fonts.ready;
  const box = document.querySelector('.content').getBoundingClientRect();
  const img = document.querySelector('.mark img');
  const h1 = getComputedStyle(document.querySelector('h1'));
  const p = getComputedStyle(document.querySelector('p'));
  return JSON.stringify({
    fonts: [...document.fonts].map(f => f.family + ' ' + f.weight + ' ' + f.status).sort(),
    logoWidth: img.naturalWidth, logoAlt: img.alt,
    scrolls: document.documentElement.scrollHeight > innerHeight || document.documentElement.scrollWidth > innerWidth,
    viewport: [innerWidth, innerHeight],
    centre: [box.left + box.width / 2, box.top + box.height / 2],
    direction: getComputedStyle(document.body).direction,
    lang: document.documentElement.lang,
    title: document.title,
    heading: document.querySelector('h1').textContent, headingWeight: h1.fontWeight,
    status: document.querySelector('p').textContent, statusWeight: p.fontWeight,
    family: h1.fontFamily,
    scripts: document.scripts.length, links: document.links.length,
  });
})()
"""

failures = []
result = {}


def serve(request):
    entry = FILES.get(request.get_path(), FILES["/index.html"])
    with open(os.path.join(SOURCE, entry[0]), "rb") as f:
        data = f.read()
    request.finish(Gio.MemoryInputStream.new_from_bytes(GLib.Bytes.new(data)), len(data), entry[1])


def probed(view, outcome):
    try:
        result.update(json.loads(view.call_async_javascript_function_finish(outcome).to_string()))
    except GLib.Error as error:
        failures.append(f"probe failed: {error.message}")
    Gtk.main_quit()


def loaded(view, event):
    if event == WebKit2.LoadEvent.FINISHED:
        view.call_async_javascript_function("return await " + PROBE.strip() + ";", -1, None, None, None, None,
                                            probed)


def timed_out():
    failures.append("the page did not finish loading in 30 s")
    Gtk.main_quit()
    return False


context = WebKit2.WebContext.get_default()
context.register_uri_scheme("kesta", serve)
context.get_security_manager().register_uri_scheme_as_secure("kesta")
context.get_security_manager().register_uri_scheme_as_cors_enabled("kesta")
window = Gtk.Window()
window.set_default_size(420, 500)
window.set_decorated(False)
view = WebKit2.WebView()
window.add(view)
view.connect("load-changed", loaded)
view.load_uri("kesta://localhost/index.html")
window.show_all()
GLib.timeout_add_seconds(30, timed_out)
Gtk.main()

if not failures:
    expect = {
        "fonts": ["peyda 400 loaded", "peyda 600 loaded"],
        "logoWidth": 360,
        "logoAlt": "\u0644\u0648\u06af\u0648\u06cc " + NAME,
        "scrolls": False,
        "viewport": [420, 500],
        "direction": "rtl",
        "lang": "fa",
        "title": NAME,
        "heading": NAME,
        "headingWeight": "600",
        "status": STATUS,
        "statusWeight": "400",
        "scripts": 0,
        "links": 0,
    }
    for key, value in expect.items():
        if result.get(key) != value:
            failures.append(f"{key}: {result.get(key)!r}, expected {value!r}")
    if not result.get("family", "").startswith("peyda"):
        failures.append(f"font family {result.get('family')!r}")
    centre = result.get("centre", [0, 0])
    if abs(centre[0] - 210) > 1 or abs(centre[1] - 250) > 1:
        failures.append(f"the block is not centred: its centre is at {centre}")

for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
