// The single-line and multi-line text calls.

#include "layout/code_buffer.h"
#include "vgl/errors.h"
#include "vgl/text.h"
#include "writing/render_steps.h"

namespace {

bool string_arguments_valid(const char* string, std::int32_t length) { return string != nullptr && length >= 0; }

bool unicode_arguments_valid(const std::int32_t* codes, std::int32_t count) {
  return codes != nullptr && count >= 0 && vgl_unicode_codes_valid(codes, static_cast<std::uint32_t>(count));
}

// Longer input is cut to the line limit after recording `error` with `reported`.
std::uint32_t clamp_to_line_limit(std::int32_t requested, std::int32_t error, std::int32_t reported) {
  if (requested > static_cast<std::int32_t>(kVglMaxLineCodes)) {
    vexSetError(error, reported);
    return kVglMaxLineCodes;
  }
  return static_cast<std::uint32_t>(requested);
}

template <typename Store, typename Render>
void write_text(float x, float y, Store&& store, Render&& render) {
  vgl_text_call_frame frame;
  const std::uint32_t count = store(glob_us_string);
  if (vgl_text_may_draw()) {
    render(x, y, glob_us_string.data(), count);
  }
}

void reset_line_feed_count() { vgl_state().text.line_feed_count = 0; }

}  // namespace

extern "C" void vgluWriteText(float x, float y, const char* string, std::int32_t length) {
  if (!vgl_has_context()) {
    return;
  }
  if (!string_arguments_valid(string, length)) {
    vexSetError(VGL_ERR_WRITE_TEXT, 0);
    return;
  }
  write_text(x, y, [&](vgl_code_buffer& buffer) {
    const std::uint32_t limit = clamp_to_line_limit(length, VGL_ERR_WRITE_TEXT, kVglMaxLineCodes);
    return vgl_store_decoded(buffer, string, limit);
  }, ogl_vgluWriteText);
}

extern "C" void vgluWriteTextUnicode(float x, float y, const std::int32_t* codes, std::int32_t count) {
  if (!vgl_has_context()) {
    return;
  }
  if (!unicode_arguments_valid(codes, count)) {
    vexSetError(VGL_ERR_WRITE_TEXT_UNICODE, 0);
    return;
  }
  write_text(x, y, [&](vgl_code_buffer& buffer) {
    return vgl_store_unicode(buffer, codes, clamp_to_line_limit(count, VGL_ERR_WRITE_TEXT_UNICODE, count));
  }, ogl_vgluWriteText);
}

extern "C" void vgluWriteTextMultiline(float x, float y, const char* string, std::int32_t length) {
  if (!vgl_has_context()) {
    return;
  }
  reset_line_feed_count();
  if (!string_arguments_valid(string, length)) {
    vexSetError(VGL_ERR_WRITE_TEXT_MULTILINE, 0);
    return;
  }
  write_text(x, y, [&](vgl_code_buffer& buffer) {
    const std::uint32_t limit = clamp_to_line_limit(length, VGL_ERR_WRITE_TEXT_MULTILINE, kVglMaxLineCodes);
    return vgl_store_decoded_keeping_line_breaks(buffer, string, limit);
  }, ogl_vgluWriteTextMultiline);
}

extern "C" void vgluWriteTextMultilineUnicode(float x, float y, const std::int32_t* codes, std::int32_t count) {
  if (!vgl_has_context()) {
    return;
  }
  reset_line_feed_count();
  if (!unicode_arguments_valid(codes, count)) {
    vexSetError(VGL_ERR_WRITE_TEXT_MULTILINE_UNICODE, 0);
    return;
  }
  write_text(x, y, [&](vgl_code_buffer& buffer) {
    return vgl_store_unicode(buffer, codes, clamp_to_line_limit(count, VGL_ERR_WRITE_TEXT_MULTILINE_UNICODE, count));
  }, ogl_vgluWriteTextMultiline);
}
