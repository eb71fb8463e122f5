# Header-only: owning handles for GLib resources.
