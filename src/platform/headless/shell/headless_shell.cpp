/*
 * Runs the shell with no real window system. HeadlessShell owns a ShellHandle and attaches a
 * private Backend that keeps windows, the tray, the exit code, credentials and opened addresses in
 * memory, and it appends one text line to operations_ for each visible effect. Tasks posted to the
 * main thread are only queued; they run when run_setup, fire_window_event or run_pending drains
 * the queue. The public methods inject page loads, window events, tray choices, IPC and host
 * messages, and local page requests by calling the builder's handlers and listeners directly with
 * the shared handle.
 */
#include "platform/headless/shell/headless_shell.hpp"

#include <algorithm>

#include "platform/backend.hpp"

namespace lintavel {

namespace {

// A local page becomes an http address under a fixed host, with a leading slash added when
// missing; "index.html" becomes "/index.html", and an empty path becomes "/". Web URLs pass
// through href unchanged.
std::string portable_address(const WindowUrl& url) {
  if (const auto* local = std::get_if<LocalPage>(&url)) {
    std::string path = local->path;
    if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
    return "http://kesta.localhost" + path;
  }
  return std::get<WebUrl>(url).href();
}

}  // namespace

class HeadlessShell::Backend final : public ShellBackend {
 public:
  Backend(ShellBuilder builder, EnvironmentLookup environment)
      : builder_(std::move(builder)),
        environment_(std::move(environment)),
        main_thread_(std::this_thread::get_id()) {}

  // The constructor sets this to the owning shell's handle_; build_window and the listeners
  // dereference it, so it must be set before any window is built.
  ShellHandle* handle = nullptr;
  ShellBuilder builder_;
  EnvironmentLookup environment_;
  // Captured at construction, so on_main_thread is true only on the thread that created the shell.
  std::thread::id main_thread_;
  mutable std::mutex queue_mutex_;
  // post_to_main_thread fills this from any thread under queue_mutex_, and
  // HeadlessShell::run_pending drains it.
  std::deque<std::function<void()>> queue_;
  std::vector<std::string> order_;
  // A vector of pairs keeps creation order, which window_labels reports; lookups by label scan it
  // linearly.
  std::vector<std::pair<std::string, std::unique_ptr<HeadlessWindow>>> windows_;
  std::vector<std::string> operations_;
  std::optional<TraySpec> tray_;
  // Guarded by queue_mutex_ in request_exit and exit_code; set at most once.
  std::optional<int> exit_code_;
  FakeCredentialStore credentials_;
  mutable std::mutex links_mutex_;
  // opened_ and open_failure_ are guarded by links_mutex_, separate from the queue lock.
  std::vector<std::string> opened_;
  std::optional<std::string> open_failure_;

  HeadlessWindow* find(std::string_view label) {
    for (auto& [name, window] : windows_) {
      if (name == label) return window.get();
    }
    return nullptr;
  }

  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

  // Tasks are never run here, not even on the main thread; they wait until run_pending drains
  // them.
  void post_to_main_thread(std::function<void()> task) override {
    std::lock_guard lock(queue_mutex_);
    queue_.push_back(std::move(task));
  }

  Result<ShellWindow> build_window(WindowSpec spec) override {
    // Labels must be unique, and a duplicate is rejected before anything is recorded.
    if (find(spec.label)) return make_error("a window with the label `" + spec.label + "` already exists");
    auto window = std::make_unique<HeadlessWindow>(
        HeadlessWindow{std::move(spec), {}, {}, {}, {}, false, false, false, false, {}, "document-1", {}});
    // The visibility, current URL and origin are derived from the spec once at build time.
    window->visible = window->spec.options.visible;
    window->current_url = portable_address(window->spec.url);
    window->window_origin = window_origin_for(window->current_url);
    // The scripts are computed once, with the window label used as both the window and the web
    // view label.
    if (builder_.webview_scripts) {
      window->document_scripts =
          builder_.webview_scripts(WebViewLabels{window->spec.label, window->spec.label});
    }
    // The label is copied before the window is moved into windows_, because window is empty after
    // the move.
    const std::string label = window->spec.label;
    operations_.push_back("build " + label);
    windows_.emplace_back(label, std::move(window));
    // Emitted after insertion so that listeners can look the window up; at this point the window
    // has no handlers, so only the builder's listeners see these two events.
    emit(WindowEvent(WindowEventKind::created, label));
    emit(WindowEvent(WindowEventKind::webview_created, label));
    return ShellWindow(*handle, label);
  }

  bool has_window(std::string_view label) const override {
    return std::any_of(windows_.begin(), windows_.end(),
                       [&](const auto& entry) { return entry.first == label; });
  }

  Status apply_window_operation(std::string_view label, WindowOperation operation) override {
    auto* window = find(label);
    // An unknown label is the only error; every other case returns ok, even when nothing changes.
    if (!window) return make_error("window not found");
    const std::string name(label);
    switch (operation) {
      case WindowOperation::show:
        window->visible = true;
        operations_.push_back("show " + name);
        break;
      case WindowOperation::hide:
        window->visible = false;
        // Hiding also drops focus, so a hidden window is never left focused.
        window->focused = false;
        operations_.push_back("hide " + name);
        break;
      case WindowOperation::unminimize:
        window->minimized = false;
        operations_.push_back("unminimize " + name);
        break;
      case WindowOperation::focus:
        // Clearing every window first keeps at most one window focused.
        for (auto& entry : windows_) entry.second->focused = false;
        window->focused = true;
        operations_.push_back("focus " + name);
        break;
      case WindowOperation::close:
        // Closing goes through fire, where handlers can prevent it; the window may be erased
        // before this returns.
        fire(WindowEvent(WindowEventKind::close_requested, name));
        break;
      case WindowOperation::toggle_maximize:
        // The toggle is ignored unless the window is both maximizable and resizable; nothing is
        // recorded and ok is still returned.
        if (!window->spec.options.maximizable || !window->spec.options.resizable) break;
        window->maximized = !window->maximized;
        operations_.push_back((window->maximized ? "maximize " : "unmaximize ") + name);
        break;
    }
    return ok_status();
  }

  void add_window_event_handler(std::string_view label, std::uint32_t id,
                                WindowEventHandler handler) override {
    // Handlers for unknown labels are silently dropped.
    if (auto* window = find(label)) window->event_handlers.emplace_back(id, std::move(handler));
  }

  void evaluate_script(std::string_view webview_label, std::string script) override {
    if (auto* window = find(webview_label)) window->evaluated_scripts.push_back(std::move(script));
  }

  void evaluate_script_in_document(std::string_view webview_label, std::string_view document,
                                   std::string script) override {
    auto* window = find(webview_label);
    if (!window) return;
    // The script runs in the page only when document names the window's current document; an empty
    // document never matches and goes to scripts_for_other_documents.
    if (!document.empty() && document == window->document) {
      window->evaluated_scripts.push_back(std::move(script));
    } else {
      window->scripts_for_other_documents.push_back(std::move(script));
    }
  }

  std::optional<std::string> webview_url(std::string_view webview_label) const override {
    for (const auto& [name, window] : windows_) {
      if (name == webview_label) return window->current_url;
    }
    return std::nullopt;
  }

  // Every menu is accepted unchanged.
  Result<TrayMenu> check_tray_menu(const TrayMenu& menu) override { return menu; }

  Status build_tray(TraySpec spec) override {
    // Only one tray can exist, so a second build fails even with a different id.
    if (tray_) return make_error("a tray icon with the id `" + spec.id + "` already exists");
    operations_.push_back("tray " + spec.id);
    tray_ = std::move(spec);
    return ok_status();
  }

  // Stands for the end of the event loop: the exit listeners run at the first request.
  void request_exit(int code) override {
    {
      std::lock_guard lock(queue_mutex_);
      // Only the first request counts: later codes are ignored, and the exit listeners run once.
      if (exit_code_) return;
      exit_code_ = code;
      operations_.push_back("exit " + std::to_string(code));
    }
    // Listeners run after the lock is released, so a listener can call exit_code or request_exit
    // without deadlocking on the non-recursive mutex.
    for (const auto& listener : builder_.exit_listeners) listener();
  }

  Status open_web_address(std::string_view address) override {
    std::lock_guard lock(links_mutex_);
    if (open_failure_) return make_error(*open_failure_);
    opened_.emplace_back(address);
    return ok_status();
  }

  CredentialStore& credential_store() override { return credentials_; }
  const EnvironmentLookup& environment() const override { return environment_; }

  // Window handlers first, then the builder's listeners; an unprevented close request closes.
  void fire(const WindowEvent& event) {
    auto* window = find(event.window_label());
    if (!window) return;
    // The handlers are copied, so a handler that adds handlers to this window cannot invalidate
    // the loop.
    auto handlers = window->event_handlers;
    for (auto& [id, handler] : handlers) handler(event);
    for (auto& listener : builder_.window_event_listeners) listener(*handle, event);
    if (event.kind() != WindowEventKind::close_requested) return;
    // When a handler or listener marked the request as prevented, the window stays and only
    // close-prevented is recorded.
    if (event.close_prevented()) {
      operations_.push_back("close-prevented " + event.window_label());
      return;
    }
    operations_.push_back("close " + event.window_label());
    // destroyed is emitted before the erase, so the window's own handlers still receive it.
    emit(WindowEvent(WindowEventKind::destroyed, event.window_label()));
    std::erase_if(windows_, [&](const auto& entry) { return entry.first == event.window_label(); });
  }

  void emit(const WindowEvent& event) {
    // Close requests go to fire so they can actually close. Other events reach the builder's
    // listeners even when the label is unknown, unlike fire.
    if (event.kind() == WindowEventKind::close_requested) return fire(event);
    auto* window = find(event.window_label());
    if (window) {
      auto handlers = window->event_handlers;
      for (auto& [id, handler] : handlers) handler(event);
    }
    for (auto& listener : builder_.window_event_listeners) listener(*handle, event);
  }
};

HeadlessShell::HeadlessShell(ShellBuilder builder, ShellIdentity identity, EnvironmentLookup environment)
    : backend_(nullptr), handle_(std::make_shared<ShellRuntime>(std::move(identity), builder.state)) {
  // Read before builder is moved into the backend.
  const bool notifications =
      std::find(builder.plugins.begin(), builder.plugins.end(), "notification") != builder.plugins.end();
  auto backend = std::make_unique<Backend>(std::move(builder), std::move(environment));
  backend_ = backend.get();
  backend_->handle = &handle_;
  // The runtime takes ownership, and backend_ stays a non-owning pointer that is valid until the
  // destructor detaches it.
  handle_.runtime().attach_backend(std::move(backend));
  if (notifications) {
    auto service = std::make_shared<RecordingNotificationService>();
    // The service is registered twice: under the NotificationService interface, where a failure is
    // fatal, and under its own type, which notifications() looks up.
    if (auto status = handle_.state().manage<NotificationService>(service); !status)
      exit_fatally(status.error());
    (void)handle_.state().manage(service);
  }
}

// Windows and handlers hold handles of the runtime that owns the layer: dropping the layer first
// breaks that cycle.
HeadlessShell::~HeadlessShell() {
  handle_.runtime().attach_backend(nullptr);
}

ShellHandle HeadlessShell::handle() const {
  return handle_;
}
ShellApp HeadlessShell::app() const {
  return ShellApp(handle_);
}

Status HeadlessShell::run_setup() {
  ShellApp app(handle_);
  auto hook = backend_->builder_.setup_hook;
  // A missing hook counts as success; on failure the queue is left undrained and the error is
  // returned.
  auto status = hook ? hook(app) : ok_status();
  if (!status) return status;
  run_pending();
  return status;
}

void HeadlessShell::run_pending() {
  // The loop runs until the queue is empty, so tasks posted by running tasks also run in this
  // call; each task runs outside the lock so it can post more.
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(backend_->queue_mutex_);
      if (backend_->queue_.empty()) return;
      task = std::move(backend_->queue_.front());
      backend_->queue_.pop_front();
    }
    task();
  }
}

HeadlessWindow* HeadlessShell::window(std::string_view label) {
  return backend_->find(label);
}

std::vector<std::string> HeadlessShell::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& entry : backend_->windows_) labels.push_back(entry.first);
  return labels;
}

// The reference points into the backend and stays valid only while the shell is alive.
const std::vector<std::string>& HeadlessShell::operations() const {
  return backend_->operations_;
}

void HeadlessShell::fire_page_load(std::string_view label, PageLoadInfo info) {
  auto* window = backend_->find(label);
  if (!window) return;
  // Only the started stage updates the recorded URL.
  if (info.stage == PageLoadStage::started) window->current_url = info.url.href();
  const ShellWindow shell_window(handle_, std::string(label));
  // The window's own page load handler runs before the builder's listeners.
  if (auto handler = window->spec.page_load_handler) handler(shell_window, info);
  for (const auto& listener : backend_->builder_.page_load_listeners) listener(shell_window, info);
}

void HeadlessShell::fire_window_event(const WindowEvent& event) {
  backend_->emit(event);
  // Queued tasks posted by the handlers run before this returns.
  run_pending();
}

void HeadlessShell::minimize(std::string_view label) {
  // Sets the flag directly, with no event and no recorded operation; only the unminimize operation
  // clears it.
  if (auto* window = backend_->find(label)) window->minimized = true;
}

const std::optional<TraySpec>& HeadlessShell::tray() const {
  return backend_->tray_;
}

void HeadlessShell::choose_tray_entry(std::string id) {
  // With no tray, or a tray without a menu handler, the choice is ignored.
  if (!backend_->tray_ || !backend_->tray_->menu_handler) return;
  auto handler = backend_->tray_->menu_handler;
  handler(handle_, TrayMenuEvent{std::move(id)});
}

std::optional<int> HeadlessShell::exit_code() const {
  std::lock_guard lock(backend_->queue_mutex_);
  return backend_->exit_code_;
}

namespace {

class RecordingSink final : public IpcResponder::Sink {
 public:
  RecordingSink(std::function<void(SchemeResponse)> on_answer, std::function<void()> on_drop)
      : on_answer_(std::move(on_answer)), on_drop_(std::move(on_drop)) {}
  ~RecordingSink() override {
    // If the sink is destroyed before respond or drop, on_drop still fires, so an unanswered
    // request is always reported.
    if (!done_ && on_drop_) on_drop_();
  }
  void respond(SchemeResponse response) override {
    done_ = true;
    if (on_answer_) on_answer_(std::move(response));
  }
  void drop() override {
    done_ = true;
    if (on_drop_) on_drop_();
  }

 private:
  std::function<void(SchemeResponse)> on_answer_;
  std::function<void()> on_drop_;
  bool done_ = false;
};

}  // namespace

void HeadlessShell::send_ipc_request(IpcRequest request, std::function<void(SchemeResponse)> on_answer,
                                     std::function<void()> on_drop) {
  IpcResponder responder(std::make_shared<RecordingSink>(std::move(on_answer), std::move(on_drop)));
  // With no IPC handler the responder goes out of scope unanswered, and once the sink's last owner
  // releases it, its destructor calls on_drop.
  if (auto& handler = backend_->builder_.ipc_handler)
    handler(handle_, std::move(request), std::move(responder));
}

// A headless web view keeps one document for its life, so the posting document is its current one.
class CurrentDocumentSink final : public HostMessageResponder::Sink {
 public:
  CurrentDocumentSink(ShellHandle handle, std::string webview)
      : handle_(std::move(handle)), webview_(std::move(webview)) {}
  // Replies are evaluated in the web view by label, with no document check.
  void respond(std::string script) override { evaluate_script(handle_, webview_, std::move(script)); }
  void drop() override {}

 private:
  ShellHandle handle_;
  std::string webview_;
};

void HeadlessShell::post_host_message(HostMessage message) {
  // Any responder already in the message is replaced.
  message.responder =
      HostMessageResponder(std::make_shared<CurrentDocumentSink>(handle_, message.labels.webview));
  if (auto& handler = backend_->builder_.host_message_handler) handler(handle_, message);
}

SchemeResponse HeadlessShell::request_local_page(const std::string& url, std::string_view webview_label) {
  auto* window = backend_->find(webview_label);
  // A web view with no window gets the origin "null".
  LocalPageRequest request{url, window ? window->window_origin : std::string("null"),
                           WebViewLabels{std::string(webview_label), std::string(webview_label)}};
  // local_page_handler must be set; calling an empty std::function throws std::bad_function_call.
  return backend_->builder_.local_page_handler(request);
}

std::shared_ptr<RecordingNotificationService> HeadlessShell::notifications() const {
  return handle_.state().get<RecordingNotificationService>();
}

FakeCredentialStore& HeadlessShell::credentials() {
  return backend_->credentials_;
}

std::vector<std::string> HeadlessShell::opened_addresses() const {
  std::lock_guard lock(backend_->links_mutex_);
  return backend_->opened_;
}

// Passing nullopt clears the failure, and later opens succeed again.
void HeadlessShell::fail_open_web_address(std::optional<std::string> error_text) {
  std::lock_guard lock(backend_->links_mutex_);
  backend_->open_failure_ = std::move(error_text);
}

}  // namespace lintavel
