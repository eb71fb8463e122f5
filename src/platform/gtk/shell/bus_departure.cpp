#include "platform/gtk/shell/bus_departure.hpp"

#include "platform/gtk/glib/glib_handles.hpp"

namespace lintavel::gtk {

void deliver_sent_messages(GDBusConnection* bus) {
  // The daemon reads a connection's messages in order, so its answer to a call sent after them
  // means it has them all. A daemon that does not answer in time does not hold up the end.
  constexpr int answer_ms = 2000;
  OwnedVariant answer(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, answer_ms, nullptr, nullptr));
}

}  // namespace lintavel::gtk
