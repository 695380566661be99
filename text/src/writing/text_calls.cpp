// The single-line and multi-line text calls: a byte-string and a Unicode variant of each,
// differing only in how the input is stored and which render step draws it.

#include "layout/code_buffer.h"
#include "vgl/errors.h"
#include "vgl/text.h"
#include "writing/render_steps.h"

namespace {

using render_step = void (*)(float, float, const std::uint16_t*, std::uint32_t);
using byte_decoder = std::uint32_t (*)(vgl_code_buffer&, const char*, std::uint32_t);

// Longer input is cut to the line limit after recording `error` with `reported`.
std::uint32_t clamp_to_line_limit(std::int32_t requested, std::int32_t error, std::int32_t reported) {
  if (requested > static_cast<std::int32_t>(kVglMaxLineCodes)) {
    vexSetError(error, reported);
    return kVglMaxLineCodes;
  }
  return static_cast<std::uint32_t>(requested);
}

template <typename Store>
void write_text(float x, float y, Store&& store, render_step render) {
  vgl_text_call_frame frame;
  const std::uint32_t count = store(glob_us_string);
  if (vgl_text_may_draw()) {
    render(x, y, glob_us_string.data(), count);
  }
}

// A byte string: refused when null or of negative length; longer than the limit, cut with
// the error valued at the limit.
void write_bytes(float x, float y, const char* string, std::int32_t length, std::int32_t error,
                 byte_decoder decode, render_step render) {
  if (string == nullptr || length < 0) {
    vexSetError(error, 0);
    return;
  }
  write_text(
      x, y,
      [&](vgl_code_buffer& buffer) {
        return decode(buffer, string, clamp_to_line_limit(length, error, kVglMaxLineCodes));
      },
      render);
}

// Unicode codes: refused when null, of negative count or holding a negative code before the
// first 0; longer than the limit, cut with the error valued at the requested count.
void write_codes(float x, float y, const std::int32_t* codes, std::int32_t count, std::int32_t error,
                 render_step render) {
  if (!vgl_unicode_arguments_valid(codes, count)) {
    vexSetError(error, 0);
    return;
  }
  write_text(
      x, y,
      [&](vgl_code_buffer& buffer) {
        return vgl_store_unicode(buffer, codes, clamp_to_line_limit(count, error, count));
      },
      render);
}

// Every multi-line call starts the line-feed count afresh, also one that is then refused.
void reset_line_feed_count() { vgl_state().text.line_feed_count = 0; }

}  // namespace

extern "C" void vgluWriteText(float x, float y, const char* string, std::int32_t length) {
  if (vgl_has_context()) {
    write_bytes(x, y, string, length, VGL_ERR_WRITE_TEXT, vgl_store_decoded, ogl_vgluWriteText);
  }
}

extern "C" void vgluWriteTextUnicode(float x, float y, const std::int32_t* codes, std::int32_t count) {
  if (vgl_has_context()) {
    write_codes(x, y, codes, count, VGL_ERR_WRITE_TEXT_UNICODE, ogl_vgluWriteText);
  }
}

extern "C" void vgluWriteTextMultiline(float x, float y, const char* string, std::int32_t length) {
  if (vgl_has_context()) {
    reset_line_feed_count();
    write_bytes(x, y, string, length, VGL_ERR_WRITE_TEXT_MULTILINE, vgl_store_decoded_keeping_line_breaks,
                ogl_vgluWriteTextMultiline);
  }
}

extern "C" void vgluWriteTextMultilineUnicode(float x, float y, const std::int32_t* codes,
                                              std::int32_t count) {
  if (vgl_has_context()) {
    reset_line_feed_count();
    write_codes(x, y, codes, count, VGL_ERR_WRITE_TEXT_MULTILINE_UNICODE, ogl_vgluWriteTextMultiline);
  }
}
