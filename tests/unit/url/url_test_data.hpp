// Loads the web-platform-tests URL data shared by the URL tests and benchmarks.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace lintavel::testing {

// The JSON text with every unpaired surrogate escape (such as "\ud900") replaced by "\ufffd", which is
// how such a string reaches a URL parser as a sequence of scalar values.
[[nodiscard]] std::string replace_unpaired_surrogate_escapes(const std::string& json_text);

// Reads a JSON file of the conformance data (a path below tests/data, LINTAVEL_TEST_DATA_DIR).
[[nodiscard]] nlohmann::json load_shared_json(const std::string& relative_path);

}  // namespace lintavel::testing
