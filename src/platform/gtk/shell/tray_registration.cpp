/*
 * Watches the StatusNotifierWatcher name on the session connection it is given. Each appearance
 * starts a one-second settle timer; when it fires, the watcher is asked for its registered items,
 * and if this connection's item is not among them, or the answer fails, the item's path is
 * registered. At most one D-Bus call is in flight, tracked by pending_, a cancellable that
 * on_vanished and the destructor cancel. Both reply callbacks return on cancellation before
 * touching the object, so a destroyed TrayRegistration is never reached. A vanishing watcher also
 * stops any pending timer.
 */
#include "platform/gtk/shell/tray_registration.hpp"

namespace lintavel::gtk {

namespace {

constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";
constexpr const char* watcher_interface = "org.kde.StatusNotifierWatcher";
// Long enough for the library's own registration (a proxy and a call) in the ordinary case; a
// registration of ours that comes while the library's is still on its way is harmless, since
// watchers keep each item once.
constexpr guint settle_ms = 1000;

}  // namespace

// Each character that is not an ASCII letter or digit becomes '_': id "my-app.tray" gives
// "/org/ayatana/NotificationItem/my_app_tray".
std::string TrayRegistration::item_path(std::string_view id) {
  std::string path = "/org/ayatana/NotificationItem/";
  for (const char c : id) path += g_ascii_isalnum(c) ? c : '_';
  return path;
}

TrayRegistration::TrayRegistration(ObjectRef<GDBusConnection> bus, std::string_view id)
    : bus_(std::move(bus)), path_(item_path(id)) {
  watch_ = g_bus_watch_name_on_connection(bus_.get(), watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                          &on_appeared, &on_vanished, this, nullptr);
}

TrayRegistration::~TrayRegistration() {
  g_bus_unwatch_name(watch_);
  // Removing the timer keeps on_settled from running later with a dangling this.
  if (settle_timer_) g_source_remove(settle_timer_);
  if (pending_) {
    // The callbacks still run, cancelled; they must not reach this object.
    g_cancellable_cancel(pending_);
    g_object_unref(pending_);
  }
}

void TrayRegistration::on_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
  auto* self = static_cast<TrayRegistration*>(data);
  // A repeated appearance restarts the wait rather than adding a second timer, so one check
  // follows the latest appearance.
  if (self->settle_timer_) g_source_remove(self->settle_timer_);
  self->settle_timer_ = g_timeout_add(settle_ms, &on_settled, self);
}

void TrayRegistration::on_vanished(GDBusConnection*, const gchar*, gpointer data) {
  auto* self = static_cast<TrayRegistration*>(data);
  // Ids are zeroed after removal so the destructor and the next appearance never remove a source
  // that is already gone.
  if (self->settle_timer_) {
    g_source_remove(self->settle_timer_);
    self->settle_timer_ = 0;
  }
  if (self->pending_) {
    g_cancellable_cancel(self->pending_);
    g_object_unref(self->pending_);
    // pending_ back to nullptr lets the check after a later appearance start a new call.
    self->pending_ = nullptr;
  }
}

gboolean TrayRegistration::on_settled(gpointer data) {
  auto* self = static_cast<TrayRegistration*>(data);
  // Cleared first because returning G_SOURCE_REMOVE ends the source; the destructor would
  // otherwise remove a dead id.
  self->settle_timer_ = 0;
  self->check();
  return G_SOURCE_REMOVE;
}

void TrayRegistration::check() {
  // A listing or registration already under way is enough; no second query starts.
  if (pending_) return;
  pending_ = g_cancellable_new();
  g_dbus_connection_call(bus_.get(), watcher_name, watcher_path, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", watcher_interface, "RegisteredStatusNotifierItems"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, pending_, &on_listed, this);
}

bool TrayRegistration::listed_in(GVariant* items) const {
  const char* unique_name = g_dbus_connection_get_unique_name(bus_.get());
  if (!unique_name || !g_variant_is_of_type(items, G_VARIANT_TYPE("as"))) return false;
  const std::string by_path = std::string(unique_name) + path_;
  GVariantIter iter;
  g_variant_iter_init(&iter, items);
  const char* item = nullptr;
  // Watchers list an item as "bus-name/object-path" or by its bus name alone.
  while (g_variant_iter_next(&iter, "&s", &item)) {
    // With unique name ":1.42" and path_ "/org/ayatana/NotificationItem/app", either
    // ":1.42/org/ayatana/NotificationItem/app" or ":1.42" counts as listed.
    if (by_path == item || std::string_view(unique_name) == item) return true;
  }
  return false;
}

void TrayRegistration::on_listed(GObject* source, GAsyncResult* result, gpointer data) {
  GError* raw_error = nullptr;
  OwnedVariant reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
  OwnedError error(raw_error);
  // Cancellation means the object may already be destroyed, so data is not read; any other error
  // falls through to registering.
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  auto* self = static_cast<TrayRegistration*>(data);
  // pending_ is cleared before register_item, which makes a new cancellable.
  g_clear_object(&self->pending_);
  if (reply) {
    OwnedVariant items(g_variant_get_child_value(reply.get(), 0));
    OwnedVariant list(g_variant_get_variant(items.get()));
    if (self->listed_in(list.get())) return;
  }
  // Not listed, or a watcher that does not tell: register.
  self->register_item();
}

void TrayRegistration::register_item() {
  pending_ = g_cancellable_new();
  g_dbus_connection_call(bus_.get(), watcher_name, watcher_path, watcher_interface,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", path_.c_str()), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, pending_, &on_registered, this);
}

void TrayRegistration::on_registered(GObject* source, GAsyncResult* result, gpointer data) {
  GError* raw_error = nullptr;
  OwnedVariant reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
  OwnedError error(raw_error);
  // Success or any other failure only ends the call; there is no retry until the watcher appears
  // again.
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  g_clear_object(&static_cast<TrayRegistration*>(data)->pending_);
}

}  // namespace lintavel::gtk
