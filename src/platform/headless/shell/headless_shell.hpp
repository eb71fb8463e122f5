// The shell in process, for unit tests: records what the core asks and lets a test fire page loads,
// window events, tray entries and page requests on its own "main thread".
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/app_data.hpp"
#include "platform/headless/shell/fake_services.hpp"
#include "platform/shell.hpp"

namespace lintavel {

// One window as the core asked for it, and its state since.
struct HeadlessWindow {
  WindowSpec spec;
  std::vector<std::string> document_scripts;  // from the scripts provider, in order
  std::vector<std::string> evaluated_scripts;
  std::string current_url;  // portable form
  std::string window_origin;
  bool visible = false;
  bool minimized = false;
  bool focused = false;
  bool maximized = false;
  std::vector<std::pair<std::uint32_t, WindowEventHandler>> event_handlers;
  // The token of the web view's current document; a test replaces it to model a new document.
  std::string document = "document-1";
  // Scripts sent to a document that was not the current one, which ran nowhere.
  std::vector<std::string> scripts_for_other_documents;
};

class HeadlessShell {
 public:
  // The calling thread becomes the shell's main thread. `environment` decides the app-data folder.
  HeadlessShell(ShellBuilder builder, ShellIdentity identity,
                EnvironmentLookup environment = process_environment());
  ~HeadlessShell();
  HeadlessShell(const HeadlessShell&) = delete;
  HeadlessShell& operator=(const HeadlessShell&) = delete;

  [[nodiscard]] ShellHandle handle() const;
  [[nodiscard]] ShellApp app() const;

  // The loop's first event: the set-up hook, then whatever it queued.
  [[nodiscard]] Status run_setup();
  // Runs the tasks queued for the main thread, in order, until none is left.
  void run_pending();

  // --- windows
  [[nodiscard]] HeadlessWindow* window(std::string_view label);
  [[nodiscard]] std::vector<std::string> window_labels() const;  // in creation order, open windows only
  // What happened, in order: "build splash", "show main", "focus main", "hide main", "unminimize main",
  // "close splash", "close-prevented main", "tray main-tray", "exit 0".
  [[nodiscard]] const std::vector<std::string>& operations() const;
  void fire_page_load(std::string_view label, PageLoadInfo info);
  // Runs the window's handlers and the builder's listeners; a close request that nobody prevented
  // closes the window.
  void fire_window_event(const WindowEvent& event);
  void request_close(std::string_view label) {
    fire_window_event(WindowEvent(WindowEventKind::close_requested, std::string(label)));
  }
  void minimize(std::string_view label);

  // --- tray
  [[nodiscard]] const std::optional<TraySpec>& tray() const;
  void choose_tray_entry(std::string id);
  [[nodiscard]] std::optional<int> exit_code() const;

  // --- web view traffic
  // Hands a request to the ipc handler; `on_answer` gets the response, if one is ever given.
  void send_ipc_request(IpcRequest request, std::function<void(SchemeResponse)> on_answer,
                        std::function<void()> on_drop = nullptr);
  void post_host_message(HostMessage message);
  [[nodiscard]] SchemeResponse request_local_page(const std::string& url, std::string_view webview_label);

  // --- services
  [[nodiscard]] std::shared_ptr<RecordingNotificationService> notifications()
      const;  // null without the plugin
  [[nodiscard]] FakeCredentialStore& credentials();
  [[nodiscard]] std::vector<std::string> opened_addresses() const;
  void fail_open_web_address(std::optional<std::string> error_text);

 private:
  class Backend;
  Backend* backend_;
  ShellHandle handle_;
};

}  // namespace lintavel
