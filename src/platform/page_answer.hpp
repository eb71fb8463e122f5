// An answer script of a host message as the posting document runs it. It sits in the platform's
// portable part because both sides read it: the shell, which writes the scripts, and the web-process
// extension, which runs them; neither includes the other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lintavel {

// The web-process extension runs a callback script ("window.__KESTA_INTERNALS__.runCallback(<id>,
// <value>)") by calling runCallback itself with the value built by the engine's own JSON reader, so that
// no function a page can replace (JSON.parse, Uint8Array) is handed an answer on its way to the bridge.
// Any other answer script (a console message, a channel fetch) runs as written.
struct PageAnswer {
  enum class Kind { json, bytes, script };
  Kind kind = Kind::script;
  std::uint32_t callback = 0;
  std::string text;                  // the JSON text, or the script
  std::vector<unsigned char> bytes;  // for `bytes`: the ArrayBuffer's content
};

// Reads the forms that format_callback_script and push_to_channel write; any other text is a script.
[[nodiscard]] PageAnswer read_page_answer(std::string_view script);

}  // namespace lintavel
