/*
 * Serves the page's notification commands. Permission queries answer from whether the service
 * lookup yields a service at that moment, and notify reads title, body and sound from the options
 * object before posting through that service.
 */
#include "shell/bridge/families/notification_family.hpp"

#include "shell/bridge/families/family_args.hpp"

namespace lintavel {
namespace {

// A text member of the options, or empty when absent or null.
Result<std::string> option_text(const JsonValue& options, std::string_view key) {
  const JsonValue* value = options.find(key);
  // An absent or null member gives an empty text rather than a failure.
  if (value == nullptr || value->is_null()) {
    return std::string();
  }
  if (!value->is_string()) {
    return make_error(invalid_type_message(*value, kExpectString));
  }
  return value->as_string();
}

}  // namespace

std::optional<CommandReply> NotificationFamily::handle(std::string_view command, const CommandCall& call) {
  // notify is matched first, so its own lookup happens only after the argument checks.
  if (command == "notify") {
    return notify(call);
  }
  // The lookup runs on each call, so the answer follows the service appearing or going away.
  const bool available = service_ && service_() != nullptr;
  if (command == "request_permission" || command == "permission_state") {
    return CommandReply::success_json(available ? "\"granted\"" : "\"denied\"");
  }
  if (command == "is_permission_granted") {
    return CommandReply::success_json(available ? "true" : "false");
  }
  return std::nullopt;
}

CommandReply NotificationFamily::notify(const CommandCall& call) {
  auto options = family_arg(call, "notify", "options");
  if (!options) {
    return CommandReply::failure(options.error());
  }
  const JsonValue& settings = **options;
  if (!settings.is_object()) {
    return CommandReply::failure(
        invalid_args_text("options", "notify", invalid_type_message(settings, "struct NotificationData")));
  }
  NotificationRequest request = new_notification_request();
  // Any of these fields that is present but not a string fails the whole call before the service
  // is looked up.
  for (auto [key, field] : {std::pair{"title", &request.title}, std::pair{"body", &request.body},
                            std::pair{"sound", &request.sound_name}}) {
    auto text = option_text(settings, key);
    if (!text) {
      return CommandReply::failure(invalid_args_text("options", "notify", text.error()));
    }
    *field = std::move(text).value();
  }
  // Looked up again here; without a service the call fails only after the options were read.
  const auto service = service_ ? service_() : nullptr;
  if (!service) {
    return CommandReply::failure("notifications are not available");
  }
  // A posting failure reaches the page with the service's own error text.
  if (auto posted = service->post_notification(std::move(request)); !posted) {
    return CommandReply::failure(posted.error());
  }
  return CommandReply::success_json("null");
}

}  // namespace lintavel
