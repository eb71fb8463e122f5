/*
 * Launches the default handler for an address through GIO, returning GLib's message on failure, or
 * a fixed text when none came.
 */
#include <gio/gio.h>

#include <string>

#include "platform/gtk/glib/glib_handles.hpp"
#include "platform/gtk/services/desktop_services.hpp"

namespace lintavel::gtk {

Status launch_default_for_address(std::string_view address) {
  // A copy, for the NUL-terminated string GIO needs.
  const std::string text(address);
  GError* raw_error = nullptr;
  const bool launched = g_app_info_launch_default_for_uri(text.c_str(), nullptr, &raw_error);
  OwnedError error(raw_error);
  if (!launched) return make_error(error ? error->message : "the default handler could not be started");
  return ok_status();
}

}  // namespace lintavel::gtk
