// The seam between the portable shell interface and a platform layer (GTK or headless).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app_data.hpp"
#include "platform/shell.hpp"

namespace lintavel {

enum class WindowOperation { show, hide, unminimize, focus, close, toggle_maximize };

// Implemented by each platform layer. Every method but post_to_main_thread, on_main_thread and
// request_exit is called on the main thread only; the portable functions of shell.hpp see to that.
class ShellBackend {
 public:
  virtual ~ShellBackend() = default;

  [[nodiscard]] virtual bool on_main_thread() const = 0;
  // Queues `task` for the main thread; never waits for it.
  virtual void post_to_main_thread(std::function<void()> task) = 0;

  [[nodiscard]] virtual Result<ShellWindow> build_window(WindowSpec spec) = 0;
  [[nodiscard]] virtual bool has_window(std::string_view label) const = 0;
  // close is handled as a user's close request (handlers run, and may prevent it).
  [[nodiscard]] virtual Status apply_window_operation(std::string_view label, WindowOperation operation) = 0;
  virtual void add_window_event_handler(std::string_view label, std::uint32_t id,
                                        WindowEventHandler handler) = 0;

  virtual void evaluate_script(std::string_view webview_label, std::string script) = 0;
  // Runs `script` only in that document, and only while it is the web view's current one; an empty
  // token runs nothing.
  virtual void evaluate_script_in_document(std::string_view webview_label, std::string_view document,
                                           std::string script) = 0;
  [[nodiscard]] virtual std::optional<std::string> webview_url(std::string_view webview_label) const = 0;

  [[nodiscard]] virtual Result<TrayMenu> check_tray_menu(const TrayMenu& menu) = 0;
  [[nodiscard]] virtual Status build_tray(TraySpec spec) = 0;

  // Safe from any thread.
  virtual void request_exit(int code) = 0;

  [[nodiscard]] virtual Status open_web_address(std::string_view address) = 0;
  [[nodiscard]] virtual CredentialStore& credential_store() = 0;
  [[nodiscard]] virtual const EnvironmentLookup& environment() const = 0;
};

// What a ShellHandle points at: identity, shared state and the platform layer.
class ShellRuntime {
 public:
  ShellRuntime(ShellIdentity identity, std::shared_ptr<ManagedState> state)
      : identity_(std::move(identity)), state_(std::move(state)) {}

  void attach_backend(std::unique_ptr<ShellBackend> backend) { backend_ = std::move(backend); }

  [[nodiscard]] const ShellIdentity& identity() const { return identity_; }
  [[nodiscard]] ManagedState& state() const { return *state_; }
  [[nodiscard]] ShellBackend& backend() const { return *backend_; }
  [[nodiscard]] std::uint32_t next_handler_id() { return ++handler_ids_; }

 private:
  ShellIdentity identity_;
  std::shared_ptr<ManagedState> state_;
  std::unique_ptr<ShellBackend> backend_;
  std::atomic<std::uint32_t> handler_ids_{0};
};

}  // namespace lintavel
