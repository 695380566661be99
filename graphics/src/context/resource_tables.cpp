// Render mode and the caller's resource tables.

#include <span>

#include "state/statemachine.h"
#include "vgl/context.h"
#include "vgl/errors.h"

namespace {

// This is the upper limit, in pixels, for each of the three widths in a line-width table entry.
constexpr float kMaxLineWidthPixels = 15.0f;

bool widths_in_range(std::span<const vgl_line_width> table) {
  for (const vgl_line_width& entry : table) {
    for (float width : {entry.width, entry.halo_line_width, entry.halo_width}) {
      // The negated comparison also rejects NaN, since every comparison with NaN is false.
      if (!(width >= 0.0f && width <= kMaxLineWidthPixels)) {  // NaN is out of range too
        return false;
      }
    }
  }
  return true;
}

bool stipples_valid(std::span<const vgl_line_stipple> table) {
  for (const vgl_line_stipple& entry : table) {
    if (entry.segment_count > VGL_STIPPLE_MAX_SEGMENTS) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Changing mode inside an open primitive is an error. Any mode other than raw or smooth is ignored
// without an error.
extern "C" void vglSetRenderMode(std::uint8_t mode) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  if (vgl_primitive_open()) {
    vexSetError(VGL_ERR_SET_RENDER_MODE, 0);
    return;
  }
  if (mode == VGL_RENDER_RAW) {
    sm.appearance.render_mode = mode;
  } else if (mode == VGL_RENDER_SMOOTH) {
    sm.appearance.render_mode = mode;
    // Zeroing the cached width forces the next smooth line to call glLineWidth, even when its
    // width matches the earlier one.
    sm.appearance.last_gl_line_width = 0.0f;  // the next line forces a glLineWidth
  }
}

extern "C" void vglColorPointerf(const vgl_color* table, std::uint32_t count) {
  if (!vgl_has_context()) {
    return;
  }
  // A null or empty table, or an open primitive, is reported and the previous table stays. Only
  // the pointer is kept, so the caller's table must outlive its use.
  if (table == nullptr || count == 0 || vgl_primitive_open()) {
    vexSetError(VGL_ERR_COLOR_POINTER, 0);
    return;
  }
  vgl_state().resources.colors = table;
  vgl_state().resources.color_count = count;
}

extern "C" void vglLineWidthPointerf(const vgl_line_width* table, std::uint32_t count) {
  if (!vgl_has_context()) {
    return;
  }
  // The whole table is checked before it is installed: one out-of-range entry rejects all of it.
  if (table == nullptr || count == 0 || vgl_primitive_open() || !widths_in_range({table, count})) {
    vexSetError(VGL_ERR_LINE_WIDTH_POINTER, 0);
    return;
  }
  vgl_state().resources.line_widths = table;
  vgl_state().resources.line_width_count = count;
}

extern "C" void vglLineStipplePointer(const vgl_line_stipple* table, std::uint32_t count) {
  if (!vgl_has_context()) {
    return;
  }
  if (table == nullptr || count == 0 || vgl_primitive_open() || !stipples_valid({table, count})) {
    vexSetError(VGL_ERR_LINE_STIPPLE_POINTER, 0);
    return;
  }
  vgl_state().resources.stipples = table;
  vgl_state().resources.stipple_count = count;
}
