/*
 * Turns command answers into page scripts that call runCallback with a channel id. Small answers
 * are written into the script itself. Larger ones are parked in a ChannelDataIpcQueue under a
 * fresh data id, and the script instead invokes the channel-fetch command with that id in a
 * header; the command's handler takes the body out at most once. A process-wide atomic counter
 * hands out the data ids, while the queue's mutex guards only its map.
 */
#include "shell/bridge/callback_script.hpp"

#include <atomic>

#include "shell/bridge/ipc_request.hpp"

namespace lintavel {
namespace {

constexpr std::size_t kMaxScriptLiteral = 10240;
constexpr std::size_t kMaxJsonParseForm = 1073741822;
constexpr std::size_t kMaxInlineJson = 8191;
constexpr std::size_t kMaxInlineBytes = 1023;

std::atomic<std::uint32_t> next_channel_data_id{0};

}  // namespace

std::string format_callback_script(std::uint32_t id, std::string_view json_text) {
  std::string script = "window.__KESTA_INTERNALS__.runCallback(" + std::to_string(id) + ", ";
  const bool container = json_text.starts_with('{') || json_text.starts_with('[');
  // Only arrays and objects over the limit take the JSON.parse form; scalars and shorter texts go
  // in as written.
  if (container && json_text.size() > kMaxScriptLiteral) {
    std::string escaped;
    escaped.reserve(json_text.size() + json_text.size() / 8 + 16);
    for (char c : json_text) {
      // Backslashes and single quotes get a backslash so the text survives inside the
      // single-quoted literal, e.g. {"a":"it's"} becomes {"a":"it\'s"}.
      if (c == '\\' || c == '\'') {
        escaped += '\\';
      }
      escaped += c;
    }
    // "JSON.parse('" + escaped + "')"
    if (escaped.size() + 14 < kMaxJsonParseForm) {
      script += "JSON.parse('";
      script += escaped;
      script += "')";
      script += ')';
      return script;
    }
  }
  // Also reached when the escaped text plus the 14 characters of the wrapper reaches
  // kMaxJsonParseForm, so the raw text is used then.
  script += json_text;
  script += ')';
  return script;
}

std::uint32_t ChannelDataIpcQueue::park(Body body) {
  // The id is drawn before the lock, so ids may enter the map out of order; insert_or_assign
  // replaces any body still held under the same id.
  const std::uint32_t data_id = next_channel_data_id.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard lock(mutex_);
  items_.insert_or_assign(data_id, std::move(body));
  return data_id;
}

std::optional<ChannelDataIpcQueue::Body> ChannelDataIpcQueue::take(std::uint32_t data_id) {
  std::lock_guard lock(mutex_);
  const auto found = items_.find(data_id);
  if (found == items_.end()) {
    return std::nullopt;
  }
  Body body = std::move(found->second);
  // Erasing makes the fetch one-shot: a second take of the same id gives nothing.
  items_.erase(found);
  return body;
}

std::string push_to_channel(ChannelDataIpcQueue& queue, std::uint32_t id, ChannelDataIpcQueue::Body body) {
  // JSON up to 8,191 bytes stays inline, so format_callback_script never picks its JSON.parse form
  // here, which starts only above 10,240.
  if (const auto* json = std::get_if<std::string>(&body); json && json->size() <= kMaxInlineJson) {
    return format_callback_script(id, *json);
  }
  // Up to 1,023 bytes go inline as a number array rebuilt into an ArrayBuffer, e.g. bytes 1 and 2
  // give new Uint8Array([1,2]).buffer.
  if (const auto* bytes = std::get_if<ByteBuffer>(&body); bytes && bytes->size() <= kMaxInlineBytes) {
    return "window.__KESTA_INTERNALS__.runCallback(" + std::to_string(id) + ", new Uint8Array(" +
           number_array_json(*bytes) + ").buffer)";
  }
  // Everything larger is parked; the page asks for it through the fetch command and hands the
  // response to the same callback id.
  const std::uint32_t data_id = queue.park(std::move(body));
  return "window.__KESTA_INTERNALS__.invoke('" + std::string(kChannelFetchCommand) +
         "', null, { headers: { '" + std::string(kChannelIdHeader) + "': '" + std::to_string(data_id) +
         "' } }).then((response) => window.__KESTA_INTERNALS__.runCallback(" + std::to_string(id) +
         ", response)).catch(console.error)";
}

CommandReply fetch_channel_data(ChannelDataIpcQueue& queue, const CommandCall& call) {
  const auto header = call.header(kChannelIdHeader);
  // A missing header and an unparsable one end in the same failure.
  const auto data_id = header ? parse_callback_number(*header) : std::nullopt;
  if (!data_id) {
    return CommandReply::failure("missing channel id header");
  }
  auto body = queue.take(*data_id);
  if (!body) {
    return CommandReply::failure("data not found");
  }
  if (auto* json = std::get_if<std::string>(&*body)) {
    return CommandReply::success_json(std::move(*json));
  }
  // Not a string, so the variant holds bytes.
  return CommandReply::success_bytes(std::move(std::get<ByteBuffer>(*body)));
}

}  // namespace lintavel
