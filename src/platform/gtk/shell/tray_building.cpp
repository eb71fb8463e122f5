#include "platform/gtk/shell/gtk_backend.hpp"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace lintavel::gtk {

namespace {

void on_tray_item_activate(GtkMenuItem* item, gpointer data) {
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "lintavel-tray-id"));
  if (!id) return;
  guarded([&] { static_cast<GtkBackend*>(data)->tray_item_chosen(id); });
}

}  // namespace

Result<TrayMenu> GtkBackend::check_tray_menu(const TrayMenu& menu) {
  for (const auto& entry : menu.entries) {
    if (const auto* item = std::get_if<TrayMenuItem>(&entry); item && item->id.empty()) {
      return make_error("a menu item needs an id");
    }
  }
  return menu;
}

Status GtkBackend::build_tray(TraySpec spec) {
  if (indicator_) return make_error("a tray icon already exists");
  GtkWidget* menu = gtk_menu_new();
  if (spec.menu) {
    for (const auto& entry : spec.menu->entries) {
      GtkWidget* widget = nullptr;
      if (const auto* item = std::get_if<TrayMenuItem>(&entry)) {
        widget = gtk_menu_item_new_with_label(item->text.c_str());
        gtk_widget_set_sensitive(widget, item->enabled);
        g_object_set_data_full(G_OBJECT(widget), "lintavel-tray-id", g_strdup(item->id.c_str()), g_free);
        g_signal_connect(widget, "activate", G_CALLBACK(on_tray_item_activate), this);
      } else {
        widget = gtk_separator_menu_item_new();
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    }
  }
  gtk_widget_show_all(menu);

  // The indicator takes pictures by file: the image goes to a private runtime folder.
  std::string icon_file;
  const auto& icon = spec.icon;
  if (icon && icon->width > 0 && icon->height > 0 &&
      icon->pixels.size() == std::size_t{icon->width} * icon->height * 4) {
    const auto folder = std::filesystem::path(g_get_user_runtime_dir()) /
                        (handle_->identity().identifier + "-" + std::to_string(getpid()));
    if (ensure_directory(folder)) {
      const auto name = handle_->identity().identifier + "-tray";
      auto pixbuf = ObjectRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
          icon->pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
          static_cast<int>(icon->height), static_cast<int>(icon->width * 4), nullptr, nullptr));
      const auto file = (folder / (name + ".png")).string();
      GError* raw_error = nullptr;
      if (gdk_pixbuf_save(pixbuf.get(), file.c_str(), "png", &raw_error, nullptr)) {
        tray_icon_folder_ = folder;
        icon_file = file;
      }
      OwnedError error(raw_error);
    }
  }

  // The session bus first: the indicator then finds it ready, and our own watch of the tray's
  // watcher (see TrayRegistration) runs on the same connection as the item.
  session_bus_ = ObjectRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  indicator_ = ObjectRef<AppIndicator>::adopt(
      app_indicator_new(spec.id.c_str(), icon_file.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS));
  // The picture goes by its absolute file name, with no icon theme path: the library's status-icon
  // fallback (no watcher on the bus) walks GTK's theme search path past its end when one is set.
  if (!icon_file.empty()) {
    app_indicator_set_icon_full(indicator_.get(), icon_file.c_str(),
                                spec.tooltip ? spec.tooltip->c_str() : "");
  }
  // The indicator has no tooltip of its own; hosts show its title there.
  if (spec.tooltip) app_indicator_set_title(indicator_.get(), spec.tooltip->c_str());
  // Indicators open their menu on any click, so a left click needs nothing more.
  app_indicator_set_menu(indicator_.get(), GTK_MENU(menu));
  app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);
  if (session_bus_) tray_registration_ = std::make_unique<TrayRegistration>(session_bus_, spec.id);
  tray_menu_ = menu;
  tray_handler_ = std::move(spec.menu_handler);
  return ok_status();
}

void GtkBackend::tray_item_chosen(const std::string& id) {
  if (auto handler = tray_handler_) handler(*handle_, TrayMenuEvent{id});
}

}  // namespace lintavel::gtk
