#ifndef VGL_TEXT_RICH_TEXT_RICH_TEXT_WALK_H
#define VGL_TEXT_RICH_TEXT_RICH_TEXT_WALK_H

// The one walk over the bytes of a rich text that the definition pass, the drawing pass and
// the bounds query share, so that they consume bytes identically: it reads characters,
// commands and their arguments, carries out repeats, and drops a command cut off by the end
// of the text. The text must be followed by a 0 byte (a copy made by vgl_copy_rich_text).

#include <algorithm>
#include <array>
#include <cstdint>

#include "vgl/font.h"
#include "vgl/rich_text.h"

inline constexpr std::uint32_t kVglRichTextMaxBytes = VGL_RICH_TEXT_MAX_BYTES;
inline constexpr std::int32_t kVglRichTextMaxRepeat = 255;

inline constexpr std::uint8_t kVglRichTextEscape = 27;
inline constexpr std::uint8_t kVglRichTextCarriageReturn = 13;
inline constexpr std::uint8_t kVglRichTextLineFeed = 10;

// Command bytes following the escape.
enum : std::uint8_t {
  kVglRichForeground = 'A',
  kVglRichBackground = 'B',
  kVglRichFont = 'C',
  kVglRichInverseOn = 'D',
  kVglRichInverseOff = 'E',
  kVglRichUnderlineOn = 'H',
  kVglRichUnderlineOff = 'I',
  kVglRichBoldOn = 'J',
  kVglRichBoldOff = 'K',
  kVglRichStrikeOn = 'L',
  kVglRichStrikeOff = 'M',
  kVglRichFrameOn = 'N',
  kVglRichFrameOff = 'O',
  kVglRichRepeatStart = 'P',
  kVglRichRepeatEnd = 'Q',
  kVglRichFrameBits = '@',
};

// The text's bytes with a terminating 0, so that decoding never reads past them.
struct vgl_rich_text_copy {
  std::array<char, kVglRichTextMaxBytes + 1> bytes;
  std::uint32_t length;
};

// The bytes before the first 0, at most min(length, 1024), copied and terminated.
inline void vgl_copy_rich_text(const char* string, std::int32_t length, vgl_rich_text_copy& copy) {
  const auto limit =
      std::min<std::uint32_t>(static_cast<std::uint32_t>(std::max(length, 0)), kVglRichTextMaxBytes);
  std::uint32_t n = 0;
  while (n < limit && string[n] != 0) {
    copy.bytes[n] = string[n];
    ++n;
  }
  copy.bytes[n] = 0;
  copy.length = n;
}

// How characters and character arguments are read: decoded in the context's encoding (the
// drawing), or one byte each (the bounds query).
enum class vgl_rich_text_reading { kDecoded, kBytes };

inline bool vgl_rich_command_takes_argument(std::uint8_t command) {
  return command == kVglRichForeground || command == kVglRichBackground || command == kVglRichFont ||
         command == kVglRichRepeatStart || command == kVglRichFrameBits;
}

struct vgl_rich_character {
  std::uint16_t code;
  std::uint32_t consumed;
};

// One character at `offset` of the terminated text (never 0 bytes, never past the end).
inline vgl_rich_character vgl_read_rich_character(const vgl_rich_text_copy& text, std::uint32_t offset,
                                                  vgl_rich_text_reading reading) {
  const auto byte = static_cast<std::uint8_t>(text.bytes[offset]);
  if (reading == vgl_rich_text_reading::kBytes) {
    return {byte, 1};
  }
  std::uint16_t code = 0;
  const std::uint32_t consumed = vex_get_char_index(&code, text.bytes.data() + offset);
  return {code, std::clamp<std::uint32_t>(consumed, 1, text.length - offset)};
}

// Walks the text calling, in order, visit.line_feed(), visit.carriage_return(),
// visit.command(command, argument) and visit.character(position, code, last): `position` is
// the number of bytes still unread where the character starts (1..1024), `last` tells that
// no byte follows it. With `repeats` the repeat commands are carried out (counts clamped to
// 0..255, an end without a start does nothing), else they reach visit.command like any other.
template <typename Visitor>
void vgl_walk_rich_text(const vgl_rich_text_copy& text, vgl_rich_text_reading reading, bool repeats,
                        Visitor&& visit) {
  const std::uint32_t n = text.length;
  std::uint32_t offset = 0;
  std::int32_t repeat_count = 0;
  std::uint32_t repeat_start = 0;
  bool repeat_started = false;
  while (offset < n) {
    const auto byte = static_cast<std::uint8_t>(text.bytes[offset]);
    if (byte == kVglRichTextLineFeed) {
      visit.line_feed();
      ++offset;
      continue;
    }
    if (byte == kVglRichTextCarriageReturn) {
      visit.carriage_return();
      ++offset;
      continue;
    }
    if (byte == kVglRichTextEscape) {
      if (offset + 1 >= n) {
        return;  // an escape as the last byte
      }
      const auto command = static_cast<std::uint8_t>(text.bytes[offset + 1]);
      offset += 2;
      std::uint16_t argument = 0;
      if (vgl_rich_command_takes_argument(command)) {
        if (offset >= n) {
          return;  // a command without its argument
        }
        const vgl_rich_character c = vgl_read_rich_character(
            text, offset, command == kVglRichFrameBits ? vgl_rich_text_reading::kBytes : reading);
        argument = c.code;
        offset += c.consumed;
      }
      if (repeats && command == kVglRichRepeatStart) {
        repeat_count = std::min<std::int32_t>(argument, kVglRichTextMaxRepeat);
        repeat_start = offset;
        repeat_started = true;
      } else if (repeats && command == kVglRichRepeatEnd) {
        if (repeat_started && repeat_count > 0) {
          --repeat_count;
          offset = repeat_start;
        }
      } else {
        visit.command(command, argument);
      }
      continue;
    }
    const vgl_rich_character c = vgl_read_rich_character(text, offset, reading);
    visit.character(n - offset, c.code, offset + c.consumed >= n);
    offset += c.consumed;
  }
}

#endif
