#include "base/url/web_url.hpp"

namespace lintavel {

Result<WebUrl> parse_web_url(std::string_view, const WebUrl*) {
  return make_error("Invalid URL");
}

}  // namespace lintavel
