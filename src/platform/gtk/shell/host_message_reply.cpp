/*
 * Sends the shell's replies to the web process's host and leaving messages. host_message_responder
 * wraps a retained message in a UserMessageReply that the responder shares. respond, drop and the
 * destructor all go through send, which moves the message out so that it gets one reply. That
 * reply is made on the main thread, carrying the script bytes or no parameters.
 */
#include "platform/gtk/shell/host_message_reply.hpp"

#include <optional>
#include <string>
#include <utility>

#include "platform/gtk/glib/glib_handles.hpp"

namespace lintavel::gtk {
namespace {

class UserMessageReply final : public HostMessageResponder::Sink {
 public:
  UserMessageReply(ShellHandle handle, ObjectRef<WebKitUserMessage> message)
      : handle_(std::move(handle)), message_(std::move(message)) {}
  ~UserMessageReply() override { send(std::nullopt); }
  UserMessageReply(const UserMessageReply&) = delete;
  UserMessageReply& operator=(const UserMessageReply&) = delete;

  void respond(std::string script) override { send(std::move(script)); }
  void drop() override { send(std::nullopt); }

 private:
  void send(std::optional<std::string> script) {
    // Moving the message out empties message_, so every later call, the destructor's included,
    // returns early: one reply per message.
    auto message = std::move(message_);
    if (!message) return;
    handle_.run_on_main_thread([message = std::move(message), script = std::move(script)] {
      GVariant* parameters = nullptr;
      if (script) {
        // Element size 1 gives a byte array holding the script's bytes, with no terminating nul
        // added.
        parameters = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, script->data(), script->size(), 1);
      }
      webkit_user_message_send_reply(message.get(), webkit_user_message_new(host_message_name, parameters));
    });
  }

  ShellHandle handle_;
  ObjectRef<WebKitUserMessage> message_;
};

}  // namespace

void answer_leaving_asks(const std::vector<ObjectRef<WebKitUserMessage>>& asks, bool stayed) {
  for (const auto& ask : asks) {
    webkit_user_message_send_reply(
        ask.get(), webkit_user_message_new(leaving_message_name, g_variant_new_boolean(stayed)));
  }
}

HostMessageResponder host_message_responder(const ShellHandle& handle, WebKitUserMessage* message) {
  return HostMessageResponder(
      std::make_shared<UserMessageReply>(handle, ObjectRef<WebKitUserMessage>::retain(message)));
}

}  // namespace lintavel::gtk
