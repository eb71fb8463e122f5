/*
 * Handles calls that pages post as host messages. parse_host_message accepts a call either as an
 * object with named members or as a six-element array in fixed order, and read_fields checks the
 * fields into a CommandCall. handle_host_message adds the origin and labels, routes the call
 * through the bridge, and answer_host_message turns the reply into a script. Every script goes
 * back through the message's responder, which the answer and drop paths of the route share.
 */
#include "shell/bridge/host_message.hpp"

#include <limits>
#include <memory>

#include "base/json/json.hpp"

namespace lintavel {
namespace {

constexpr std::string_view kMessageName = "struct InvokeMessage with 6 elements";

Result<std::string> read_text(const JsonValue& value) {
  if (!value.is_string()) {
    return make_error(invalid_type_message(value, kExpectString));
  }
  return value.as_string();
}

Result<std::uint32_t> read_u32(const JsonValue& value) {
  // Above the u32 range or negative is a wrong value; any other kind is a wrong type.
  if (value.is_unsigned_integer()) {
    if (value.as_unsigned() <= std::numeric_limits<std::uint32_t>::max()) {
      return static_cast<std::uint32_t>(value.as_unsigned());
    }
    return make_error(invalid_value_message(value, "u32"));
  }
  if (value.is_negative_integer()) {
    return make_error(invalid_value_message(value, "u32"));
  }
  return make_error(invalid_type_message(value, "u32"));
}

struct Options {
  std::vector<CallHeader> headers;
  bool blocked = false;
};

Result<Options> read_options(const JsonValue& value) {
  Options options;
  // A null options value means no headers and not blocked.
  if (value.is_null()) {
    return options;
  }
  if (!value.is_object()) {
    return make_error(invalid_type_message(value, "struct InvokeOptions"));
  }
  if (const JsonValue* headers = value.find("headers"); headers && !headers->is_null()) {
    if (!headers->is_object()) {
      return make_error(invalid_type_message(*headers, kExpectMap));
    }
    // Every header value must be a string; the first one that is not ends the read.
    for (const JsonMember& member : headers->as_object()) {
      auto text = read_text(member.value);
      if (!text) {
        return std::move(text).take_error();
      }
      options.headers.push_back({member.key, std::move(text).value()});
    }
  }
  // The flag is taken only as a bool; null or absence leaves it false.
  if (const JsonValue* blocked = value.find("customProtocolIpcBlocked"); blocked && !blocked->is_null()) {
    if (!blocked->is_bool()) {
      return make_error(invalid_type_message(*blocked, kExpectBool));
    }
    options.blocked = blocked->as_bool();
  }
  return options;
}

// The six fields in their array order; a field that is absent is null here and `present` false.
Result<HostMessageCall> read_fields(const JsonValue* fields[6]) {
  static constexpr std::string_view kNames[] = {"cmd",     "callback", "error",
                                                "payload", "options",  "__KESTA_INVOKE_KEY__"};
  // Index 4, options, may be missing; payload must be present even when its value is null.
  for (int i : {0, 1, 2, 3, 5}) {
    if (fields[i] == nullptr) {
      return make_error(missing_field_message(kNames[i]));
    }
  }
  HostMessageCall out;
  // Past the presence check, types are checked in the order cmd, callback, error, options, key,
  // and the first failure is returned.
  auto cmd = read_text(*fields[0]);
  if (!cmd) return std::move(cmd).take_error();
  auto callback = read_u32(*fields[1]);
  if (!callback) return std::move(callback).take_error();
  auto error = read_u32(*fields[2]);
  if (!error) return std::move(error).take_error();
  Options options;
  if (fields[4] != nullptr) {
    auto read = read_options(*fields[4]);
    if (!read) return std::move(read).take_error();
    options = std::move(read).value();
  }
  auto key = read_text(*fields[5]);
  if (!key) return std::move(key).take_error();

  out.call.name = std::move(cmd).value();
  out.call.callback = *callback;
  out.call.error = *error;
  // Copied into shared storage because the field pointers point into the value parsed in
  // parse_host_message, which ends when it returns.
  out.call.json_arguments = std::make_shared<const JsonValue>(*fields[3]);
  out.call.headers = std::move(options.headers);
  out.call.invoke_key = std::move(key).value();
  out.call.transport = CallTransport::host_message;
  out.custom_protocol_ipc_blocked = options.blocked;
  return out;
}

}  // namespace

Result<HostMessageCall> parse_host_message(std::string_view text) {
  auto parsed = parse_json(text);
  if (!parsed) {
    return make_error(json_error_text(parsed.error()));
  }
  const JsonValue& value = *parsed;
  const JsonValue* fields[6] = {};
  // The object form is looked up by name; the array form must have exactly six items, in the order
  // of kNames.
  if (value.is_object()) {
    fields[0] = value.find("cmd");
    fields[1] = value.find("callback");
    fields[2] = value.find("error");
    fields[3] = value.find("payload");
    fields[4] = value.find("options");
    fields[5] = value.find("__KESTA_INVOKE_KEY__");
  } else if (value.is_array()) {
    const JsonArray& items = value.as_array();
    if (items.size() != 6) {
      return make_error(invalid_length_message(items.size(), kMessageName));
    }
    for (std::size_t i = 0; i < 6; ++i) {
      fields[i] = &items[i];
    }
  } else {
    return make_error(invalid_type_message(value, "struct InvokeMessage"));
  }
  return read_fields(fields);
}

std::string answer_host_message(ChannelDataIpcQueue& channels, const CommandReply& reply,
                                std::uint32_t callback, std::uint32_t error, bool channel_allowed) {
  switch (reply.kind()) {
    case CommandReply::Kind::failure: {
      std::string json;
      append_json_string(reply.text(), json);
      // A failure goes to the error callback as a JSON string, e.g. the text data not found
      // becomes "data not found".
      return format_callback_script(error, json);
    }
    case CommandReply::Kind::json:
      // Only arrays and objects may go through a channel, and scalars always go inline;
      // push_to_channel still inlines those of 8,191 bytes or fewer.
      if (channel_allowed && (reply.text().starts_with('{') || reply.text().starts_with('['))) {
        return push_to_channel(channels, callback, reply.text());
      }
      return format_callback_script(callback, reply.text());
    case CommandReply::Kind::bytes:
      break;
  }
  if (channel_allowed) {
    return push_to_channel(channels, callback, reply.bytes());
  }
  // Without a channel, bytes are sent as a number array, e.g. [1,2,255].
  return format_callback_script(callback, number_array_json(reply.bytes()));
}

void handle_host_message(PageBridge& bridge, const HostMessage& message) {
  // Every answer goes back through the message's own responder, which runs it in the posting document
  // only; never by evaluating in the web view, whose current document may be a later one.
  auto responder = std::make_shared<HostMessageResponder>(message.responder);
  const std::string& webview = message.labels.webview;
  // For a web view that is gone the message is dropped without any script.
  if (!bridge.web_views().web_view_exists(webview)) {
    responder->drop();
    return;
  }
  auto parsed = parse_host_message(message.text);
  if (!parsed) {
    // A parse failure has no callback ids to use, so it shows only as a console error in the
    // posting document.
    std::string script = "console.error(";
    append_json_string(parsed.error(), script);
    script += ')';
    responder->respond(std::move(script));
    return;
  }
  HostMessageCall posted = std::move(parsed).value();
  auto origin = parse_web_url(message.origin);
  if (!origin) {
    // An opaque origin ("null") is no origin any grant admits.
    origin = parse_web_url("about:blank");
  }
  posted.call.origin = std::move(origin).value();
  posted.call.from_local_page = message.from_local_page;
  posted.call.window_label = message.labels.window;
  posted.call.webview_label = webview;
  posted.call.document = message.document;
  // The fetch command's own answer is never parked, otherwise fetching a parked body would park it
  // again; customProtocolIpcBlocked also turns channels off for this call.
  const bool channel_allowed =
      posted.call.name != kChannelFetchCommand && !posted.custom_protocol_ipc_blocked;
  // Copied before posted.call is moved into the route.
  const std::uint32_t callback = posted.call.callback;
  const std::uint32_t error = posted.call.error;
  bridge.route_command_call(
      std::move(posted.call),
      RouteReply{
          .answer =
              [&bridge, responder, callback, error, channel_allowed](CommandReply reply) {
                responder->respond(
                    answer_host_message(bridge.channels(), reply, callback, error, channel_allowed));
              },
          .drop = [responder] { responder->drop(); },
      });
}

}  // namespace lintavel
