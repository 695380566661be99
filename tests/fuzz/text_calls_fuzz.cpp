// The text calls with arbitrary input: a few bytes choose the call, the encoding, the font,
// the font line width, the alignment, the halo, the transform and the area; the rest is the
// text, repeated on request so that long texts reach the length limits and the line table's
// end. Byte strings and code arrays are copied into exact heap blocks so that any read past
// their end is caught: a byte string given with its exact length has no terminating 0 behind
// it, one given with a longer length has. Rich text and the bounds queries take the same
// texts; numbers take a format record made of any bytes and any float (NaN, infinities).
// Afterwards the line table may only point into the code buffer. GL is a counting table: the
// fuzzer is about the library's own memory, not pixels.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "gl/gl_counting_table.h"
#include "harrow/fonts/font_table_data.h"
#include "layout/code_buffer.h"
#include "state/statemachine.h"
#include "vgl/font.h"
#include "vgl/numeric_text.h"
#include "vgl/rich_text.h"
#include "vgl/text.h"
#include "vgl/text_bounds.h"
#include "vgl/vgl.h"

namespace {

constexpr std::uint32_t kBufferSide = 1024;
constexpr std::size_t kSettingBytes = 8;
constexpr std::size_t kLongText = 4500;  // beyond every limit of the code buffer

// Calls 0-5 write text, 6-9 take byte strings (rich text and the byte-string bounds), 10-11 the
// Unicode bounds, 12 writes a number and asks for its bounds.
constexpr std::uint8_t kCallCount = 13;

struct Panel {
  std::unique_ptr<vgl_statemachine> vgl;
  std::vector<std::uint8_t> texture_buffer;
};

Panel& panel() {
  static Panel p = [] {
    Panel q;
    vgl_gl = vgl_counting::gl_counting_table();
    q.texture_buffer.resize(std::size_t{kBufferSide} * kBufferSide * 4);
    q.vgl = std::make_unique<vgl_statemachine>();
    std::memset(static_cast<void*>(q.vgl.get()), 0, sizeof(vgl_statemachine));
    const vgl_init_parameters parameters{768,     400, q.texture_buffer.data(), kBufferSide, kBufferSide,
                                         nullptr, 0};
    if (vglInit(q.vgl.get(), &parameters) == 0)
      __builtin_trap();
    vgluLoadFonts(harrow::fonts::program_font_table());
    return q;
  }();
  return p;
}

struct Settings {
  std::uint8_t call;
  std::uint8_t encoding;
  std::int32_t font;
  std::int32_t font_line_width;
  std::int32_t align_x;
  std::int32_t align_y;
  std::uint8_t flags;
  float corner_x;
  float corner_y;
};

Settings settings_from(const std::uint8_t* data) {
  return {static_cast<std::uint8_t>(data[0] % kCallCount),
          static_cast<std::uint8_t>(data[1] % 4),
          static_cast<std::int8_t>(data[2]) % 8,
          data[3] % 9,
          data[4] % 3,
          (data[4] / 3) % 3,
          data[5],
          static_cast<float>(static_cast<std::int8_t>(data[6])) * 4.0f,
          static_cast<float>(static_cast<std::int8_t>(data[7])) * 4.0f};
}

void prepare(const Settings& s) {
  vgl_statemachine& sm = *panel().vgl;
  vglReset();
  sm.errors.count = 0;
  sm.text.encoding = s.encoding;
  vglIndexFonti(s.font);
  vglIndexFontLineWidthi(s.font_line_width);
  vglSetTextAlignment(s.align_x, s.align_y);
  if (s.flags & 1)
    vglEnable(VGL_LINE_HALO);
  if (s.flags & 2)
    vglIndexLineStipplei(1);
  if (s.flags & 4)
    vglScalef(0.25f, 3.0f);
  if (s.flags & 8)
    vglRotatef(33.0f);
}

// The length a caller claims: the real one, far more (the text still ends at its 0), or less.
std::int32_t claimed_length(std::uint8_t flags, std::size_t real) {
  switch ((flags >> 5) & 3) {
    case 0:
      return static_cast<std::int32_t>(real);
    case 1:
      return 5000;
    case 2:
      return static_cast<std::int32_t>(real / 2);
    default:
      return -1;
  }
}

// The payload, or with the top flag bit the payload repeated to a long text.
std::vector<std::uint8_t> text_from(const Settings& s, const std::uint8_t* payload, std::size_t size) {
  std::vector<std::uint8_t> text(payload, payload + size);
  if ((s.flags & 0x80) != 0 && size > 0) {
    while (text.size() < kLongText)
      text.insert(text.end(), payload, payload + size);
  }
  return text;
}

// The bytes of a text call. Rich text counts its length in bytes: given its exact length it
// gets exactly `size` bytes without a terminating 0 behind them, given a longer length a
// 0-terminated string. The other calls count characters, which may take several bytes each,
// so their strings are always 0-terminated.
std::unique_ptr<char[]> byte_string(const Settings& s, const std::uint8_t* text, std::size_t size,
                                    std::int32_t claimed) {
  const bool byte_length = s.call == 6 || s.call == 7;
  const bool terminated = !byte_length || claimed < 0 || static_cast<std::size_t>(claimed) > size;
  auto bytes = std::make_unique<char[]>(size + (terminated ? 1 : 0));
  if (size > 0)
    std::memcpy(bytes.get(), text, size);
  if (terminated)
    bytes[size] = 0;
  return bytes;
}

void write_bytes(const Settings& s, const std::uint8_t* text, std::size_t size, std::int32_t claimed) {
  auto bytes = byte_string(s, text, size, claimed);
  const float x2 = 300.0f + s.corner_x;
  const float y2 = 200.0f + s.corner_y;
  vgl_text_bounds bounds{};
  switch (s.call) {
    case 0:
      vgluWriteText(10.0f, 20.0f, bytes.get(), claimed);
      break;
    case 1:
      vgluWriteTextMultiline(10.0f, 300.0f, bytes.get(), claimed);
      break;
    case 2:
      vgluWriteTextArea(300.0f, 200.0f, x2, y2, bytes.get(), claimed);
      break;
    case 6:
      vgluWriteRichText(10.0f, 200.0f, bytes.get(), claimed);
      break;
    case 7:
      vglGetRichTextBounds(&bounds, 10.0f, 200.0f, bytes.get(), claimed, s.font, s.align_x, s.align_y);
      break;
    case 8:
      vglGetTextMultilineBounds(&bounds, 10.0f, 200.0f, bytes.get(), claimed, s.font, s.align_x, s.align_y);
      break;
    default:
      vglGetTextAreaBounds(&bounds, 300.0f, 200.0f, x2, y2, bytes.get(), claimed, s.font, s.align_x,
                           s.align_y);
      break;
  }
}

void write_codes(const Settings& s, const std::uint8_t* text, std::size_t size, std::int32_t claimed) {
  const float x2 = 300.0f + s.corner_x;
  const float y2 = 200.0f + s.corner_y;
  const std::size_t count = size / 2;
  auto codes = std::make_unique<std::int32_t[]>(count + 1);
  for (std::size_t i = 0; i < count; ++i) {
    // Mostly plain 16-bit codes, now and then a negative or out-of-range value.
    const auto low = static_cast<std::uint16_t>(text[2 * i] | (text[2 * i + 1] << 8));
    codes[i] = (low & 0xFFF0) == 0xFFF0 ? -static_cast<std::int32_t>(low & 0xF) : low;
  }
  codes[count] = 0;
  const auto n = static_cast<std::int32_t>(count);
  vgl_text_bounds bounds{};
  switch (s.call) {
    case 3:
      vgluWriteTextUnicode(10.0f, 20.0f, codes.get(), claimed < 0 ? -1 : n);
      break;
    case 4:
      vgluWriteTextMultilineUnicode(10.0f, 300.0f, codes.get(), n);
      break;
    case 5:
      vgluWriteTextAreaUnicode(300.0f, 200.0f, x2, y2, codes.get(), n);
      break;
    case 10:
      vglGetTextMultilineUnicodeBounds(&bounds, 10.0f, 200.0f, codes.get(), n, s.font, s.align_x, s.align_y);
      break;
    default:
      vglGetTextAreaUnicodeBounds(&bounds, 300.0f, 200.0f, x2, y2, codes.get(), n, s.font, s.align_x,
                                  s.align_y);
      break;
  }
}

// A format record of any bytes and a float of any bits, written and measured.
void write_number(const Settings& s, const std::uint8_t* payload, std::size_t size) {
  vglu_float_format format{};
  float value = 0.0f;
  if (size > 0)
    std::memcpy(&format, payload, std::min(size, sizeof format));
  if (size > sizeof format)
    std::memcpy(&value, payload + sizeof format, std::min(size - sizeof format, sizeof value));
  vglSetSecondFontAttributes(static_cast<std::int8_t>(s.flags), s.font - 2, s.font_line_width - 1);
  const vglu_float_format measured = format;
  vgl_text_bounds bounds{};
  vglGetFloatBounds(&bounds, 10.0f, 200.0f, value, &measured, s.font, s.align_x, s.align_y, s.font + 1);
  if (std::memcmp(&measured, &format, sizeof format) != 0)
    __builtin_trap();  // the bounds query never writes the format
  vgluWriteFloat(10.0f, 200.0f, value, &format);
  if (vglu_write_float_detected_errors(&format) != 0)
    __builtin_trap();  // the record was corrected
}

void write(const Settings& s, const std::uint8_t* text, std::size_t size) {
  const bool in_primitive = (s.flags & 16) != 0;
  if (in_primitive)
    vglBegin(VGL_LINE_STRIP);
  const std::int32_t claimed = claimed_length(s.flags, size);
  if (s.call == 12) {
    write_number(s, text, size);
  } else if (s.call <= 2 || (s.call >= 6 && s.call <= 9)) {
    write_bytes(s, text, size, claimed);
  } else {
    write_codes(s, text, size, claimed);
  }
  if (in_primitive)
    vglEnd();
}

void check_line_table() {
  const vgl_text_state& text = panel().vgl->text;
  if (text.line_count > text.lines.size())
    __builtin_trap();
  const std::uint16_t* begin = glob_us_string.data();
  const std::uint16_t* end = begin + glob_us_string.size();
  for (std::uint32_t i = 0; i < text.line_count; ++i) {
    const vgl_text_line& line = text.lines[i];
    if (line.code_count < 0 || line.first < begin || line.first + line.code_count >= end)
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kSettingBytes)
    return 0;
  const Settings s = settings_from(data);
  prepare(s);
  const std::vector<std::uint8_t> text = text_from(s, data + kSettingBytes, size - kSettingBytes);
  write(s, text.data(), text.size());
  check_line_table();
  return 0;
}
