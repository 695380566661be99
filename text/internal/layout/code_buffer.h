#ifndef VGL_TEXT_LAYOUT_CODE_BUFFER_H
#define VGL_TEXT_LAYOUT_CODE_BUFFER_H

// The one buffer every text call decodes its input into: 4096 codes and a terminating 0.
// Each call overwrites it; nothing is allocated per call.

#include <array>
#include <cstdint>
#include <span>

#include "state/text_state.h"

inline constexpr std::size_t kVglCodeBufferSize = 4097;
inline constexpr std::uint32_t kVglMaxLineCodes = 1024;  // single-line and multi-line calls
inline constexpr std::uint32_t kVglMaxAreaCodes = 4096;  // text areas
static_assert(kVglMaxAreaCodes + 1 == kVglCodeBufferSize, "room for the terminating 0");

using vgl_code_buffer = std::array<std::uint16_t, kVglCodeBufferSize>;

extern vgl_code_buffer glob_us_string;

// True when none of the first `count` values before the first 0 is negative.
bool vgl_unicode_codes_valid(const std::int32_t* codes, std::uint32_t count);

// The arguments of a Unicode text call: an array, a count of at least 0 and valid codes.
inline bool vgl_unicode_arguments_valid(const std::int32_t* codes, std::int32_t count) {
  return codes != nullptr && count >= 0 && vgl_unicode_codes_valid(codes, static_cast<std::uint32_t>(count));
}

// Copies the low 16 bits of at most `limit` values (at most 4096), up to the first 0, then
// the terminating 0. Returns the number of codes stored.
std::uint32_t vgl_store_unicode(vgl_code_buffer& buffer, const std::int32_t* codes, std::uint32_t limit);

// Decodes characters of the byte string in the context's encoding until `limit` codes (at most
// 4096) are stored or the next byte is 0, then stores the terminating 0. The variants keep
// some bytes as they are instead of decoding them: carriage returns and line feeds, or the
// context's word and line separators. Return the number of codes stored.
std::uint32_t vgl_store_decoded(vgl_code_buffer& buffer, const char* bytes, std::uint32_t limit);
std::uint32_t vgl_store_decoded_keeping_line_breaks(vgl_code_buffer& buffer, const char* bytes,
                                                    std::uint32_t limit);
std::uint32_t vgl_store_decoded_keeping_separators(vgl_code_buffer& buffer, const char* bytes,
                                                   std::uint32_t limit, const vgl_separator_list& words,
                                                   const vgl_separator_list& lines);

// The stored codes (without the terminating 0).
inline std::span<const std::uint16_t> vgl_stored_codes(const vgl_code_buffer& buffer, std::uint32_t count) {
  return {buffer.data(), count};
}

#endif
