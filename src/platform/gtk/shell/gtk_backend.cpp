/*
 * Creates and runs the GTK backend. run_shell initialises GTK, builds the runtime and backend, and
 * registers notifications if asked. It then calls start, which chooses a persistent or ephemeral
 * WebKit data store and registers the schemes, and run_loop, which posts the set-up hook and runs
 * gtk_main until request_exit queues a quit. Posted tasks reach the main loop as heap-held
 * functions on idle sources. After the loop, exit_now hides the windows, withdraws the tray and
 * flushes the bus, the exit listeners run, and _Exit ends the process without waiting for other
 * threads.
 */
#include "platform/gtk/shell/gtk_backend.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/gtk/services/desktop_services.hpp"
#include "platform/gtk/shell/bus_departure.hpp"
#include "platform/gtk/shell/exit_signals.hpp"
#include "platform/gtk/shell/page_events.hpp"
#include "platform/gtk/shell/scheme_requests.hpp"

namespace lintavel::gtk {

namespace {

// Runs the task once, because the idle source is removed after this call; the task itself is freed
// by delete_posted_task, the source's destroy notify, not here.
gboolean run_posted_task(gpointer data) {
  guarded([&] { (*static_cast<std::function<void()>*>(data))(); });
  return G_SOURCE_REMOVE;
}

void delete_posted_task(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

GtkBackend::GtkBackend(ShellBuilder builder, EnvironmentLookup environment)
    : builder_(std::move(builder)),
      environment_(std::move(environment)),
      main_thread_(std::this_thread::get_id()) {}

GtkBackend::~GtkBackend() = default;

Status GtkBackend::start(const ShellHandle& handle) {
  handle_ = handle;
  const auto& identity = handle.identity();
  credentials_ = std::make_unique<SecretServiceStore>(identity.identifier);

  ObjectRef<WebKitWebsiteDataManager> data_manager;
  auto folder = resolve_app_data_folder(identity.identifier, environment_);
  // Persistent data goes under the app data folder's webkit directory, with its cache in
  // webkit/cache; if the folder cannot be resolved or created, the data manager is ephemeral and
  // nothing is kept across runs.
  if (folder && ensure_directory(*folder / "webkit").ok()) {
    const auto data = (*folder / "webkit").string();
    const auto cache = (*folder / "webkit" / "cache").string();
    data_manager = ObjectRef<WebKitWebsiteDataManager>::adopt(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(),
                     "base-cache-directory", cache.c_str(), nullptr)));
  } else {
    data_manager = ObjectRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
  }
  context_ = ObjectRef<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(data_manager.get()));
  if (auto status = attach_web_process_extension(context_.get()); !status) return status;
  register_own_schemes(context_.get(), this);
  return ok_status();
}

int GtkBackend::run_loop() {
  // A session that ends, or a user's kill, quits as the tray's quit entry does.
  handle_exit_signals([this] { request_exit(0); });
  // Posted before gtk_main starts, so the set-up hook runs on the loop's first idle turn with the
  // loop already running; a failing hook goes to exit_fatally with its error.
  post_to_main_thread([this] {
    ShellApp app(*handle_);
    auto hook = builder_.setup_hook;
    auto status = hook ? hook(app) : ok_status();
    if (!status) exit_fatally("Failed to setup app: error encountered during setup hook: " + status.error());
  });
  gtk_main();
  // Teardown runs after gtk_main returns and before the exit listeners, so the listeners run with
  // the windows hidden and the tray item gone.
  exit_now();
  for (const auto& listener : builder_.exit_listeners) listener();
  return exit_code_.load();
}

void GtkBackend::exit_now() {
  for (const auto& window : windows_) {
    if (window->window) gtk_widget_hide(GTK_WIDGET(window->window));
  }
  if (indicator_) {
    tray_registration_.reset();
    app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_PASSIVE);
    indicator_ = {};
  }
  // Replies already given (the menu call that chose the quit) and the tray item's going away reach
  // the bus before the process leaves it.
  if (session_bus_) deliver_sent_messages(session_bus_.get());
  if (!tray_icon_folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(tray_icon_folder_, ignored);
  }
}

bool GtkBackend::on_main_thread() const {
  return std::this_thread::get_id() == main_thread_;
}

void GtkBackend::post_to_main_thread(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_DEFAULT, &run_posted_task, new std::function<void()>(std::move(task)),
                  &delete_posted_task);
}

NativeWindow* GtkBackend::find(std::string_view label) const {
  for (const auto& window : windows_) {
    if (window->window && window->label == label) return window.get();
  }
  return nullptr;
}

NativeWindow* GtkBackend::find(WebKitWebView* web_view) const {
  for (const auto& window : windows_) {
    if (window->window && window->web_view == web_view) return window.get();
  }
  return nullptr;
}

void GtkBackend::add_window_event_handler(std::string_view label, std::uint32_t id,
                                          WindowEventHandler handler) {
  if (auto* window = find(label)) window->event_handlers.emplace_back(id, std::move(handler));
}

void GtkBackend::dispatch_event(NativeWindow& window, const WindowEvent& event) {
  auto handlers = window.event_handlers;  // a handler may add another
  for (auto& [id, handler] : handlers) handler(event);
  for (auto& listener : builder_.window_event_listeners) listener(*handle_, event);
}

void GtkBackend::request_exit(int code) {
  // The exchange lets only the first request through: a later call, whatever its code, keeps the
  // first code and queues no second quit.
  if (exit_requested_.exchange(true)) return;
  exit_code_ = code;
  // High priority lets the quit run ahead of tasks still waiting at default priority from
  // post_to_main_thread.
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr, nullptr);
}

Status GtkBackend::open_web_address(std::string_view address) {
  return launch_default_for_address(address);
}

CredentialStore& GtkBackend::credential_store() {
  // start must have run first, since it creates the store.
  return *credentials_;
}

}  // namespace lintavel::gtk

namespace lintavel {

Error run_shell(ShellBuilder builder, ShellIdentity identity) {
  // Returns an error before anything is built when GTK cannot open a display.
  if (!gtk_init_check(nullptr, nullptr))
    return make_error("failed to initialise GTK: no display could be opened");
  const bool notifications =
      std::find(builder.plugins.begin(), builder.plugins.end(), "notification") != builder.plugins.end();
  auto state = builder.state;
  auto runtime = std::make_shared<ShellRuntime>(identity, state);
  auto backend = std::make_unique<gtk::GtkBackend>(std::move(builder), process_environment());
  auto* shell = backend.get();
  // The runtime takes ownership of the backend; `shell` stays a non-owning pointer for the calls
  // below.
  runtime->attach_backend(std::move(backend));
  ShellHandle handle(runtime);
  // Registered only when the builder lists the "notification" plugin; a failed registration
  // returns its error before the shell starts.
  if (notifications) {
    if (auto status =
            state->manage<NotificationService>(std::make_shared<gtk::LibnotifyService>(identity.identifier));
        !status) {
      return std::move(status).take_error();
    }
  }
  if (auto status = shell->start(handle); !status) return std::move(status).take_error();
  const int code = shell->run_loop();
  // Flushes all C stdio streams by hand, because _Exit skips the flushing and destructors that
  // exit would run.
  std::fflush(nullptr);
  // WebKit's and our worker threads are not waited for.
  std::_Exit(code);
}

}  // namespace lintavel
