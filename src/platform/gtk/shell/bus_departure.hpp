// Leaving the session bus without losing what was last sent on it.
#pragma once

#include <gio/gio.h>

namespace lintavel::gtk {

// Returns once the bus daemon has taken in every message sent so far on `bus` (answers to calls,
// the tray item's last signals). Writing them out is not enough:
// a daemon that sees the connection close may drop what it had not read yet, and the caller of
// the tray menu's quit entry would get no answer. Call just before the process ends.
void deliver_sent_messages(GDBusConnection* bus);

}  // namespace lintavel::gtk
