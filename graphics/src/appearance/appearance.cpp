// Selection of colours, line widths and stipples by index, transparency, capabilities, line
// caps and the texture for filled primitives.

#include <algorithm>
#include <optional>

#include "appearance/appearance_internal.h"
#include "gl/gl_table.h"
#include "textures/texture_table.h"
#include "vgl/appearance.h"
#include "vgl/errors.h"
#include "vgl/texture.h"

namespace {

std::int32_t last_index(std::uint32_t count) { return static_cast<std::int32_t>(count) - 1; }

bool index_past(std::int32_t index, std::uint32_t count) { return index >= static_cast<std::int32_t>(count); }

// Width and stipple selections: a negative index or a call inside a primitive is refused
// (nullopt), an index past the table falls back to its last entry; both record `error`.
std::optional<std::int32_t> table_selection(std::int32_t index, std::uint32_t count, std::int32_t error) {
  if (index < 0 || vgl_primitive_open()) {
    vexSetError(error, index);
    return std::nullopt;
  }
  if (index_past(index, count)) {
    vexSetError(error, index);
    return last_index(count);
  }
  return index;
}

// Applies a capability switch; false for a capability the library does not know.
bool switch_capability(vgl_statemachine& sm, std::int32_t capability, bool on) {
  vgl_appearance_state& a = sm.appearance;
  const std::uint8_t flag = on ? 1 : 0;
  switch (capability) {
    case VGL_POLYGON_SMOOTH:
      a.polygon_smooth = flag;
      return true;
    case VGL_LINE_HALO:
      a.halo_mode = on ? VGL_HALO_AND_LINE : VGL_HALO_OFF;
      return true;
    case VGL_TEXTURE:
      a.texture_enabled = flag;
      sm.vertices.drawing_mode = kVglDrawingModeNone;
      return true;
    case VGL_TEXTURE_MODULATE:
      vgl_set_texture_modulate(sm, on);
      return true;
    default:
      return false;
  }
}

void enable_or_disable(std::int32_t capability, bool on) {
  if (!vgl_has_context()) {
    return;
  }
  const std::int32_t error = on ? VGL_ERR_ENABLE : VGL_ERR_DISABLE;
  if (vgl_primitive_open() || !switch_capability(vgl_state(), capability, on)) {
    vexSetError(error, capability);
  }
}

}  // namespace

const vgl_texture* vgl_bound_texture(const vgl_statemachine& sm) {
  return vgl_texture_entry(sm.resources, sm.textures.bound_texture_index);
}

bool vgl_texture_kind_bypass(const vgl_statemachine& sm) {
  if (sm.appearance.texture_enabled == 0 || sm.appearance.texture_modulate != 0) {
    return false;
  }
  const vgl_texture* texture = vgl_bound_texture(sm);
  return texture != nullptr && texture->kind == VGL_TEXTURE_ALPHA;
}

bool vgl_stipple_draws_dashes(const vgl_line_stipple& entry) {
  if (entry.solid != 0 || entry.segment_count == 0 || entry.segment_count > VGL_STIPPLE_MAX_SEGMENTS) {
    return false;
  }
  const auto* used_end = entry.segment_length + entry.segment_count;
  return std::any_of(entry.segment_length, used_end, [](std::uint8_t length) { return length != 0; });
}

extern "C" void vglIndexColori(std::int32_t index) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  // Unlike the other selections, a bad colour index still changes the colour: the panel
  // then shows the fallback colour instead of a stale one.
  if (index < 0 || index_past(index, sm.resources.color_count) || vgl_primitive_open()) {
    vexSetError(VGL_ERR_INDEX_COLOR, index);
    index = last_index(sm.resources.color_count);
  }
  sm.appearance.color_index = index;
  sm.vertices.drawing_mode = kVglDrawingModeNone;
  sm.text.text_color_index = index;
}

extern "C" void vglIndexLineWidthi(std::int32_t index) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  if (const auto selected = table_selection(index, sm.resources.line_width_count, VGL_ERR_INDEX_LINE_WIDTH)) {
    sm.appearance.line_width_index = *selected;
  }
}

extern "C" void vglIndexLineStipplei(std::int32_t index) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  const auto selected = table_selection(index, sm.resources.stipple_count, VGL_ERR_INDEX_LINE_STIPPLE);
  if (!selected) {
    return;
  }
  sm.appearance.stipple = &sm.resources.stipples[*selected];
  sm.appearance.stipple_active = vgl_stipple_draws_dashes(*sm.appearance.stipple) ? 1 : 0;
}

extern "C" void vglTransparency8(std::int32_t value) {
  if (!vgl_has_context()) {
    return;
  }
  if (value < 0 || value > 255 || vgl_primitive_open()) {
    vexSetError(VGL_ERR_TRANSPARENCY, value);
    return;
  }
  vgl_statemachine& sm = vgl_state();
  sm.vertices.drawing_mode = kVglDrawingModeNone;
  sm.appearance.transparency = static_cast<std::uint8_t>(value);
}

extern "C" void vglEnable(std::int32_t capability) { enable_or_disable(capability, true); }

extern "C" void vglDisable(std::int32_t capability) { enable_or_disable(capability, false); }

extern "C" void vglSetLineCaps(std::int32_t caps) {
  if (vgl_has_context()) {
    vgl_state().appearance.line_caps = caps != 0 ? 1 : 0;
  }
}

extern "C" void vglBindTexture(std::int32_t target, std::int32_t index) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  if (target != VGL_TEXTURE || vgl_primitive_open()) {
    vexSetError(VGL_ERR_BIND_TEXTURE, target);
    return;
  }
  // A missing table counts as an empty one in both builds: there is nothing to read.
  const vgl_texture* entry = vgl_texture_entry(sm.resources, index);
  if (entry == nullptr || entry->loaded == 0) {
    vexSetError(VGL_ERR_BIND_TEXTURE, index);
    return;
  }
  // The GL bind happens when a filled primitive begins.
  sm.textures.bound_texture_index = index;
}
