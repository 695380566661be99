// Byte strings into the code buffer, decoded in the context's encoding.

#include <algorithm>

#include "layout/code_buffer.h"
#include "layout/line_table.h"
#include "vgl/font.h"

namespace {

// Stores bytes for which `keep` holds as codes of their own and decodes everything else.
template <typename Keep>
std::uint32_t store_bytes(vgl_code_buffer& buffer, const char* bytes, std::uint32_t limit, Keep&& keep) {
  // The limit is clamped to kVglMaxAreaCodes, so the buffer must hold that many codes plus the
  // terminating 0 written after the loop.
  const std::uint32_t capacity = std::min(limit, kVglMaxAreaCodes);
  std::uint32_t stored = 0;
  // Stops at the first zero byte or once capacity codes are stored; a decoded code may consume
  // several bytes, since the pointer advances by what vex_get_char_index returns.
  while (stored < capacity && *bytes != 0) {
    const auto byte = static_cast<std::uint8_t>(*bytes);
    if (keep(byte)) {
      buffer[stored] = byte;
      ++bytes;
    } else {
      bytes += vex_get_char_index(&buffer[stored], bytes);
    }
    ++stored;
  }
  buffer[stored] = 0;
  return stored;
}

}  // namespace

// No byte is kept as it is: every code comes from the decoder.
std::uint32_t vgl_store_decoded(vgl_code_buffer& buffer, const char* bytes, std::uint32_t limit) {
  return store_bytes(buffer, bytes, limit, [](std::uint8_t) { return false; });
}

// Carriage return and line feed bytes are stored as their raw byte values and never passed to the
// decoder; every other byte is decoded.
std::uint32_t vgl_store_decoded_keeping_line_breaks(vgl_code_buffer& buffer, const char* bytes,
                                                    std::uint32_t limit) {
  return store_bytes(buffer, bytes, limit,
                     [](std::uint8_t byte) { return byte == kVglCarriageReturn || byte == kVglLineFeed; });
}

// A byte found in either separator list, compared as its raw value, becomes a code of its own.
std::uint32_t vgl_store_decoded_keeping_separators(vgl_code_buffer& buffer, const char* bytes,
                                                   std::uint32_t limit, const vgl_separator_list& words,
                                                   const vgl_separator_list& lines) {
  return store_bytes(buffer, bytes, limit, [&](std::uint8_t byte) {
    return vgl_separator_matches(lines, byte) || vgl_separator_matches(words, byte);
  });
}
