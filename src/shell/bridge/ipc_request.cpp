/*
 * Turns a call-scheme request into an IncomingCall in two steps: parse_ipc_head checks the headers
 * and derives the command name and body form, then read_ipc_arguments fills the arguments from the
 * body. Between the two, a caller can decide whether the body is read at all. Each check has its
 * own failure text, and the first check that fails decides the text.
 */
#include "shell/bridge/ipc_request.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "base/json/json.hpp"

namespace lintavel {
namespace {

constexpr std::string_view kOctetStream = "application/octet-stream";

// Accepts tab and bytes 32 to 126; DEL, control bytes or any UTF-8 byte make a value fail the
// "must be a string" checks.
bool is_visible_ascii(std::string_view value) {
  return std::ranges::all_of(value, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 32 && byte <= 126);
  });
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The HTTP token code points of a media type's type and subtype.
bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
    return true;
  }
  // Besides letters and digits, only these marks count, so a space, quote or "/" inside a type or
  // subtype rejects the media type.
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_http_whitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The failure texts of one callback header, in check order: absent, not visible ASCII, not
// decimal.
struct HeaderTexts {
  std::string_view missing;
  std::string_view not_string;
  std::string_view not_numeric;
};

// Reads one of the two callback headers with its three failure texts.
Result<std::uint32_t> read_callback_header(const HttpHeaders& headers, std::string_view name,
                                           const HeaderTexts& texts) {
  // Name matching ignores ASCII case; "+42" gives 42, while "42abc" or "4294967296" fails with the
  // numeric text.
  const auto value = find_header(headers, name);
  if (!value) {
    return make_error(std::string(texts.missing));
  }
  if (!is_visible_ascii(*value)) {
    return make_error(std::string(texts.not_string));
  }
  const auto number = parse_callback_number(*value);
  if (!number) {
    return make_error(std::string(texts.not_numeric));
  }
  return *number;
}

// The address the web-view layer hands over for every call, up to the path.
constexpr std::string_view kIpcAddressHead = "ipc://localhost/";

// Characters that the URL parser leaves as they are in the path of an "ipc" address: what
// encodeURIComponent produces, less the "." that could make a dot segment.
bool is_plain_path_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("%-_~!*'()").find(c) != std::string_view::npos;
}

// "%2e" counts as "." in a dot segment, so a path holding one is left to the parser.
bool has_escaped_dot(std::string_view path) {
  // Looks at every '%', not just the first: in "a%41%2Eb" the first escape is "41", and the
  // second, "2E", makes this true.
  for (std::size_t at = path.find('%'); at != std::string_view::npos; at = path.find('%', at + 1)) {
    if (path.substr(at + 1, 2) == "2e" || path.substr(at + 1, 2) == "2E") return true;
  }
  return false;
}

// The command name: the URL's path without its leading "/", percent-decoded.
std::string command_name_from_url(std::string_view url) {
  // The common form needs no URL parser: the parser would give back the same path.
  if (url.starts_with(kIpcAddressHead)) {
    const std::string_view path = url.substr(kIpcAddressHead.size());
    if (std::ranges::all_of(path, is_plain_path_char) && !has_escaped_dot(path)) {
      return utf8_lossy(percent_decode(path));
    }
  }
  // The pathname is kept in a local string so that the view into it stays valid until the decode
  // below.
  auto parsed = parse_web_url(url);
  std::string_view path;
  std::string pathname;
  if (parsed) {
    pathname = parsed->pathname();
    path = pathname;
  } else {
    // The web-view layer always hands over an address; keep what follows the authority anyway.
    const auto scheme_end = url.find("://");
    // Without "://" the first "/" anywhere starts the path; with no "/" the path is empty.
    const auto slash = scheme_end == std::string_view::npos ? url.find('/') : url.find('/', scheme_end + 3);
    path = slash == std::string_view::npos ? std::string_view() : url.substr(slash);
  }
  if (path.starts_with('/')) {
    path.remove_prefix(1);
  }
  return utf8_lossy(percent_decode(path));
}

}  // namespace

std::optional<std::string_view> find_header(const HttpHeaders& headers, std::string_view name) {
  for (const auto& [header, value] : headers) {
    // The first match is returned, so among duplicate names the earlier value wins; names of
    // different length never match.
    if (std::ranges::equal(header, name, [](char a, char b) { return ascii_lower(a) == ascii_lower(b); })) {
      return std::string_view(value);
    }
  }
  return std::nullopt;
}

std::optional<std::uint32_t> parse_callback_number(std::string_view text) {
  // Only one "+" is removed: "++1" leaves "+1", which fails the digits test.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
  }
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  // from_chars reports result_out_of_range above 4294967295, so "4294967296" gives nothing instead
  // of wrapping; leading zeros as in "007" pass.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> media_type_essence(std::string_view text) {
  // " Application/JSON ; charset=utf-8" is trimmed, split at the first "/", its subtype cut at ";"
  // and "JSON " trimmed, giving "application/json".
  while (!text.empty() && is_http_whitespace(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && is_http_whitespace(text.back())) {
    text.remove_suffix(1);
  }
  const auto slash = text.find('/');
  if (slash == std::string_view::npos || slash == 0) {
    return std::nullopt;
  }
  std::string_view subtype = text.substr(slash + 1);
  subtype = subtype.substr(0, subtype.find(';'));
  while (!subtype.empty() && is_http_whitespace(subtype.back())) {
    subtype.remove_suffix(1);
  }
  const std::string_view type = text.substr(0, slash);
  // Space around the slash is not trimmed, so "text /plain" fails on the type's space.
  if (subtype.empty() || !std::ranges::all_of(type, is_token_char) ||
      !std::ranges::all_of(subtype, is_token_char)) {
    return std::nullopt;
  }
  std::string essence;
  essence.reserve(type.size() + 1 + subtype.size());
  for (char c : type) {
    essence += ascii_lower(c);
  }
  essence += '/';
  for (char c : subtype) {
    essence += ascii_lower(c);
  }
  return essence;
}

Result<IpcCallHead> parse_ipc_head(const IpcRequest& request) {
  IpcCallHead head;
  IncomingCall& call = head.call;
  call.name = command_name_from_url(request.url);

  // A missing Content-Type, or one with bytes outside visible ASCII, leaves the body read as raw
  // bytes; a present value that doesn't parse fails before the key is checked.
  std::string content_type(kOctetStream);
  if (const auto value = find_header(request.headers, "Content-Type"); value && is_visible_ascii(*value)) {
    auto essence = media_type_essence(*value);
    if (!essence) {
      return make_error("unknown content type");
    }
    content_type = std::move(*essence);
  }

  const auto key = find_header(request.headers, "Kesta-Invoke-Key");
  if (!key) {
    return make_error("missing Kesta-Invoke-Key header");
  }
  if (!is_visible_ascii(*key)) {
    return make_error("Kesta invoke key header value must be a string");
  }
  call.invoke_key = std::string(*key);

  const auto origin = find_header(request.headers, "Origin");
  if (!origin) {
    return make_error("missing Origin header");
  }
  if (!is_visible_ascii(*origin)) {
    return make_error("Origin header value must be a string");
  }
  auto origin_url = parse_web_url(*origin);
  if (!origin_url) {
    return make_error("Origin header is not a valid URL");
  }
  call.origin = std::move(origin_url).value();
  call.from_local_page = request.from_local_page;

  auto callback =
      read_callback_header(request.headers, "Kesta-Callback",
                           {"missing Kesta-Callback header", "Kesta callback header value must be a string",
                            "Kesta callback header value must be a numeric string"});
  if (!callback) {
    return std::move(callback).take_error();
  }
  call.callback = *callback;
  auto error =
      read_callback_header(request.headers, "Kesta-Error",
                           {"missing Kesta-Error header", "Kesta error header value must be a string",
                            "Kesta error header value must be a numeric string"});
  if (!error) {
    return std::move(error).take_error();
  }
  call.error = *error;

  // A parseable but unsupported type such as "text/plain" fails only here, after the key, origin
  // and callback checks have passed.
  if (content_type == kOctetStream) {
    head.body_form = IpcBodyForm::bytes;
  } else if (content_type == "application/json") {
    head.body_form = IpcBodyForm::json;
  } else {
    return make_error("content type " + content_type + " is not implemented");
  }

  // Every header is copied as received, including the ones read above.
  call.headers.reserve(request.headers.size());
  for (const auto& [name, value] : request.headers) {
    call.headers.push_back({name, value});
  }
  call.window_label = request.labels.window;
  call.webview_label = request.labels.webview;
  call.document = request.document;
  return head;
}

Status read_ipc_arguments(IncomingCall& call, IpcBodyForm form, std::string_view body) {
  if (form == IpcBodyForm::bytes) {
    call.byte_arguments.assign(body.begin(), body.end());
    return ok_status();
  }
  // An empty JSON body means no arguments and becomes an empty object rather than a parse failure.
  if (body.empty()) {
    call.json_arguments = std::make_shared<const JsonValue>(JsonObject());
    return ok_status();
  }
  auto parsed = parse_json(body);
  if (!parsed) {
    return make_error(json_error_text(parsed.error()));
  }
  call.json_arguments = std::make_shared<const JsonValue>(std::move(parsed).value());
  return ok_status();
}

Result<IncomingCall> parse_ipc_request(IpcRequest request) {
  auto head = parse_ipc_head(request);
  if (!head) {
    return std::move(head).take_error();
  }
  if (auto status = read_ipc_arguments(head->call, head->body_form, request.body.read()); !status) {
    return std::move(status).take_error();
  }
  return std::move(head->call);
}

}  // namespace lintavel
