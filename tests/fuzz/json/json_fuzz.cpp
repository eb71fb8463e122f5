// Reader fuzz target: whatever parses must write compactly and parse again to the same value; the
// skipping walk and the reminder list reader must not crash on the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/json/json.hpp"
#include "reminders/records/records.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = lintavel::parse_json(text);
  if (value) {
    const std::string compact = lintavel::to_compact_json(*value);
    auto again = lintavel::parse_json(compact);
    if (!again || !(*again == *value) || lintavel::to_compact_json(*again) != compact) std::abort();
  } else if (!value.error().has_position()) {
    std::abort();
  }

  lintavel::JsonReader skipper(text);
  (void)skipper.skip_value();

  auto list = lintavel::parse_reminder_list(text);
  if (list) {
    auto back = lintavel::parse_reminder_list(lintavel::serialize_reminder_list(*list));
    if (!back || *back != *list) std::abort();
  }
  return 0;
}
