/*
 * Parses an answer script back into what the shell wrote: a callback number with JSON text, a byte
 * list, or, when any part fails to match, the whole script to run unchanged. read_page_answer
 * peels fixed heads and tails off the text. The two helpers check the callback number and each
 * byte strictly.
 */
#include "platform/page_answer.hpp"

#include <charconv>

namespace lintavel {
namespace {

constexpr std::string_view kCallbackHead = "window.__KESTA_INTERNALS__.runCallback(";
constexpr std::string_view kParseHead = "JSON.parse('";
constexpr std::string_view kParseTail = "')";
constexpr std::string_view kBytesHead = "new Uint8Array([";
constexpr std::string_view kBytesTail = "]).buffer";

bool read_number(std::string_view text, std::uint32_t& number) {
  // Ten digits is the width of the largest uint32. from_chars still rejects values past that
  // range, and the end check rejects trailing text such as "12a".
  if (text.empty() || text.size() > 10) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

// "1,2,255" into bytes; false for anything else.
bool read_byte_list(std::string_view text, std::vector<unsigned char>& bytes) {
  // Empty text yields no bytes and succeeds, so "new Uint8Array([]).buffer" reads as an empty
  // buffer.
  while (!text.empty()) {
    const auto comma = text.find(',');
    std::uint32_t value = 0;
    if (!read_number(text.substr(0, comma), value) || value > 255) return false;
    bytes.push_back(static_cast<unsigned char>(value));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
    // A trailing comma, as in "1,2,", fails here. An empty item, as in "1,,2", fails in
    // read_number.
    if (text.empty()) return false;
  }
  return true;
}

}  // namespace

PageAnswer read_page_answer(std::string_view script) {
  PageAnswer answer;
  answer.text = std::string(script);
  // answer.text already holds the whole script and kind is still script, so an early return means
  // "run as written".
  if (!script.starts_with(kCallbackHead) || !script.ends_with(')')) return answer;
  std::string_view rest = script.substr(kCallbackHead.size(), script.size() - kCallbackHead.size() - 1);
  // Only the first ", " splits, so commas inside the value stay in it. For example,
  // "runCallback(7, [1, 2])" gives callback 7 and value "[1, 2]".
  const auto separator = rest.find(", ");
  if (separator == std::string_view::npos || !read_number(rest.substr(0, separator), answer.callback)) {
    return answer;
  }
  const std::string_view value = rest.substr(separator + 2);
  if (value.starts_with(kBytesHead) && value.ends_with(kBytesTail)) {
    // A malformed list returns with kind still script, so the full text runs as written.
    if (!read_byte_list(value.substr(kBytesHead.size(), value.size() - kBytesHead.size() - kBytesTail.size()),
                        answer.bytes)) {
      return answer;
    }
    answer.kind = PageAnswer::Kind::bytes;
    answer.text.clear();
    return answer;
  }
  // Any value without the two recognised wrappers is taken as JSON text as it stands, e.g. "null"
  // or "{\"a\":1}".
  answer.kind = PageAnswer::Kind::json;
  if (value.starts_with(kParseHead) && value.ends_with(kParseTail)) {
    // The shell put a backslash before every backslash and single quote.
    const std::string_view quoted =
        value.substr(kParseHead.size(), value.size() - kParseHead.size() - kParseTail.size());
    std::string json;
    json.reserve(quoted.size());
    for (std::size_t i = 0; i < quoted.size(); ++i) {
      if (quoted[i] == '\\' && i + 1 < quoted.size()) ++i;
      json += quoted[i];
    }
    answer.text = std::move(json);
    return answer;
  }
  answer.text = std::string(value);
  return answer;
}

}  // namespace lintavel
