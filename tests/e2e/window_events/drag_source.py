"""A small program of another maker, as far as the application can tell: a window whose grey box can be
dragged, offering files as a URI list and a text. File names are taken as the bytes they are.

    drag_source.py FILE TEXT [MORE_FILES...]
"""
import os
import sys

# Gdk reads the program's arguments when it loads, as text: a file name that is not UTF-8 would stop it.
ARGS = sys.argv[1:]
del sys.argv[1:]

import gi  # noqa: E402

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

URI_LIST, TEXT = 1, 2


def main():
    paths, text = [ARGS[0], *ARGS[2:]], ARGS[1]
    window = Gtk.Window(title="drag-source")
    window.set_default_size(160, 160)
    box = Gtk.EventBox()
    box.add(Gtk.Label(label="drag me"))
    targets = Gtk.TargetList.new([])
    targets.add(Gdk.Atom.intern("text/uri-list", False), 0, URI_LIST)
    targets.add_text_targets(TEXT)
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    box.drag_source_set_target_list(targets)

    def data_get(_widget, _context, data, info, _time):
        if info == URI_LIST:
            data.set_uris([GLib.filename_to_uri(os.fsencode(path), None) for path in paths])
        else:
            data.set_text(text, -1)

    box.connect("drag-data-get", data_get)
    window.add(box)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
