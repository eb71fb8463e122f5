// Answers delivered as page scripts: callback scripts and the parking of large answers in channels.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "config/access/access_authority.hpp"
#include "shell/command/command_call.hpp"

namespace lintavel {

inline constexpr std::string_view kChannelIdHeader = "Kesta-Channel-Id";

// "window.__KESTA_INTERNALS__.runCallback(<id>, <value>)"; a JSON array or object over 10,240 bytes goes
// through JSON.parse('...') so the page's JSON reader takes it instead of the script parser.
[[nodiscard]] std::string format_callback_script(std::uint32_t id, std::string_view json_text);

// A JSON array of whole numbers, e.g. "[1,2,255]".
template <typename Numbers>
[[nodiscard]] std::string number_array_json(const Numbers& numbers) {
  std::string text = "[";
  for (const auto number : numbers) {
    if (text.size() > 1) {
      text += ',';
    }
    text += std::to_string(number);
  }
  text += ']';
  return text;
}

// Parked answer bodies, fetched once each by the channel-fetch command. Ids come from one process-wide
// counter, so they are never reused within a run.
class ChannelDataIpcQueue {
 public:
  using Body = std::variant<std::string, ByteBuffer>;  // a JSON text, or bytes

  [[nodiscard]] std::uint32_t park(Body body);
  // Removes and gives back the item, or nothing when it was never parked or already fetched.
  [[nodiscard]] std::optional<Body> take(std::uint32_t data_id);

 private:
  std::mutex mutex_;
  std::map<std::uint32_t, Body> items_;
};

// The script that delivers an answer for channel `id`: at once when small, else by parking the
// body and telling the page to fetch it.
[[nodiscard]] std::string push_to_channel(ChannelDataIpcQueue& queue, std::uint32_t id,
                                          ChannelDataIpcQueue::Body body);

// The channel-fetch command: the parked body named by the "Kesta-Channel-Id" header.
[[nodiscard]] CommandReply fetch_channel_data(ChannelDataIpcQueue& queue, const CommandCall& call);

}  // namespace lintavel
