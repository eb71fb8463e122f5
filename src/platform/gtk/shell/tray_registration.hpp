// Makes sure the tray item is registered with every StatusNotifierWatcher that is or comes onto the
// session bus.
//
// The indicator library asks for the session bus and starts watching the watcher's name at the same
// time; when the watcher's appearance is dispatched before the bus has been handed over (a busy
// machine, a main loop held up by set-up), the library tries to build its watcher proxy on no
// connection, fails, and never registers the item while that watcher lives. This watches the name
// on the session bus as well and, a moment after each appearance, registers the item itself when
// the watcher does not list it by then.
#pragma once

#include <gio/gio.h>

#include <string>
#include <string_view>

#include "platform/gtk/glib/glib_handles.hpp"

namespace lintavel::gtk {

class TrayRegistration {
 public:
  // `bus` is the session bus the indicator uses (the process's shared session connection).
  TrayRegistration(ObjectRef<GDBusConnection> bus, std::string_view id);
  ~TrayRegistration();
  TrayRegistration(const TrayRegistration&) = delete;
  TrayRegistration& operator=(const TrayRegistration&) = delete;

  // The object path at which the indicator library exports an item with this id.
  [[nodiscard]] static std::string item_path(std::string_view id);

 private:
  static void on_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
  static void on_vanished(GDBusConnection*, const gchar*, gpointer self);
  static gboolean on_settled(gpointer self);
  static void on_listed(GObject* source, GAsyncResult* result, gpointer self);
  static void on_registered(GObject* source, GAsyncResult* result, gpointer self);
  void check();
  void register_item();
  [[nodiscard]] bool listed_in(GVariant* items) const;

  ObjectRef<GDBusConnection> bus_;
  std::string path_;
  guint watch_ = 0;
  guint settle_timer_ = 0;
  GCancellable* pending_ = nullptr;  // the call in flight, cancelled when the watcher goes
};

}  // namespace lintavel::gtk
