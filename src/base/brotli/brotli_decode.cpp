/*
 * Runs the brotli library's streaming decoder over a whole in-memory stream, copying at most 4,096
 * input bytes at a time into a window and draining each round's output into a growing vector. The
 * loop ends only on success, a decoder error, or the input running out while the decoder still
 * wants more. A decoder that cannot be created throws std::bad_alloc.
 */
#include "base/brotli/brotli_decode.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace lintavel {
namespace {

constexpr std::size_t kBufferBytes = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_brotli(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) throw std::bad_alloc();

  std::vector<std::uint8_t> out;
  out.reserve(stream.size());
  std::array<std::uint8_t, kBufferBytes> input{};
  std::array<std::uint8_t, kBufferBytes> output{};
  std::size_t consumed = 0;
  std::size_t available_in = 0;
  const std::uint8_t* next_in = input.data();

  while (true) {
    // Refills only once the decoder has taken the whole window, so a 10,000-byte stream goes in as
    // 4,096, 4,096 and 1,808 bytes.
    if (available_in == 0 && consumed < stream.size()) {
      const std::size_t chunk = std::min(kBufferBytes, stream.size() - consumed);
      std::memcpy(input.data(), stream.data() + consumed, chunk);
      consumed += chunk;
      available_in = chunk;
      next_in = input.data();
    }
    std::size_t available_out = output.size();
    std::uint8_t* next_out = output.data();
    const auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out,
                                                      &next_out, nullptr);
    // The decoder moved next_out past what it wrote, so this copies exactly that output, even in a
    // round that then fails.
    out.insert(out.end(), output.data(), next_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes left after the last meta-block do not belong to the stream.
        if (available_in != 0 || consumed != stream.size()) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        if (consumed == stream.size()) return std::nullopt;  // the stream ends early
        break;
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

}  // namespace lintavel
