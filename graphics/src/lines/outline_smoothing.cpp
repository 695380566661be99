// The antialiased edge of filled shapes: the shape's vertices drawn once more as a thin
// closed smooth line, with the line state of the caller set aside meanwhile.

#include "context/default_tables.h"
#include "lines/line_rendering.h"
#include "vgl/appearance.h"

namespace {

constexpr std::int32_t kShapeEdgeWidthIndex = 0;   // 1.5 pixels
constexpr std::int32_t kCurvedEdgeWidthIndex = 1;  // 2.4 pixels

}  // namespace

vgl_outline_smoothing_backup vgl_enter_outline_smoothing(vgl_statemachine& sm, bool curved_shape) {
  vgl_appearance_state& a = sm.appearance;
  vgl_resource_state& r = sm.resources;
  const vgl_outline_smoothing_backup saved = {a.polygon_smooth,      a.stipple_active, a.halo_mode,
                                              sm.vertices.line_kind, r.line_widths,    r.line_width_count,
                                              a.line_width_index};
  a.polygon_smooth = 0;
  a.stipple_active = 0;
  a.halo_mode = VGL_HALO_OFF;
  r.line_widths = font_line_width.data();
  r.line_width_count = font_line_width.size();
  sm.vertices.line_kind = kVglLineKindLoop;
  a.line_width_index = curved_shape ? kCurvedEdgeWidthIndex : kShapeEdgeWidthIndex;
  return saved;
}

void vgl_leave_outline_smoothing(vgl_statemachine& sm, const vgl_outline_smoothing_backup& saved) {
  vgl_appearance_state& a = sm.appearance;
  a.polygon_smooth = saved.polygon_smooth;
  a.stipple_active = saved.stipple_active;
  a.halo_mode = saved.halo_mode;
  sm.vertices.line_kind = saved.line_kind;
  sm.resources.line_widths = saved.line_widths;
  sm.resources.line_width_count = saved.line_width_count;
  a.line_width_index = saved.line_width_index;
}

void vgl_smooth_polygon_outline(vgl_statemachine& sm) {
  const bool curved = sm.arcs.ellipse != 0 || sm.arcs.crown != 0;
  const vgl_outline_smoothing_backup saved = vgl_enter_outline_smoothing(sm, curved);
  vgl_render_line_primitive(sm);
  vgl_leave_outline_smoothing(sm, saved);
}
