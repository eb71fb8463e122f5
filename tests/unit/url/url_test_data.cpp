#include "url_test_data.hpp"

#include <cstddef>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lintavel::testing {
namespace {

int hex4(const std::string& s, std::size_t at) {
  if (at + 4 > s.size()) return -1;
  return std::stoi(s.substr(at, 4), nullptr, 16);
}

}  // namespace

std::string replace_unpaired_surrogate_escapes(const std::string& json_text) {
  std::string out;
  out.reserve(json_text.size());
  bool in_string = false;
  for (std::size_t i = 0; i < json_text.size(); ++i) {
    const char c = json_text[i];
    if (!in_string) {
      in_string = c == '"';
      out += c;
      continue;
    }
    if (c == '"') {
      in_string = false;
      out += c;
      continue;
    }
    if (c != '\\' || i + 1 >= json_text.size()) {
      out += c;
      continue;
    }
    if (json_text[i + 1] != 'u') {
      out.append(json_text, i, 2);
      ++i;
      continue;
    }
    const int unit = hex4(json_text, i + 2);
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high && json_text.compare(i + 6, 2, "\\u") == 0) {
      const int next = hex4(json_text, i + 8);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out.append(json_text, i, 12);
        i += 11;
        continue;
      }
    }
    out += (high || low) ? std::string("\\ufffd") : json_text.substr(i, 6);
    i += 5;
  }
  return out;
}

nlohmann::json load_shared_json(const std::string& relative_path) {
  const std::string path = std::string(LINTAVEL_TEST_DATA_DIR) + "/" + relative_path;
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(replace_unpaired_surrogate_escapes(text.str()));
}

}  // namespace lintavel::testing
