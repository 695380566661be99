// The antialiased edge of filled shapes: the shape's vertices drawn once more as a thin
// closed smooth line, with the line state of the caller set aside meanwhile.

#include "lines/line_rendering.h"
#include "vgl/appearance.h"

namespace {

constexpr std::int32_t kShapeEdgeWidthIndex = 0;   // 1.5 pixels
constexpr std::int32_t kCurvedEdgeWidthIndex = 1;  // 2.4 pixels

}  // namespace

vgl_outline_smoothing_scope::vgl_outline_smoothing_scope(vgl_statemachine& sm, bool curved_shape)
    : sm_(sm),
      line_widths_(curved_shape ? kCurvedEdgeWidthIndex : kShapeEdgeWidthIndex),
      polygon_smooth_(sm.appearance.polygon_smooth),
      stipple_active_(sm.appearance.stipple_active),
      halo_mode_(sm.appearance.halo_mode),
      line_kind_(sm.vertices.line_kind) {
  vgl_appearance_state& a = sm.appearance;
  a.polygon_smooth = 0;
  a.stipple_active = 0;
  a.halo_mode = VGL_HALO_OFF;
  sm.vertices.line_kind = kVglLineKindLoop;
}

vgl_outline_smoothing_scope::~vgl_outline_smoothing_scope() {
  vgl_appearance_state& a = sm_.appearance;
  a.polygon_smooth = polygon_smooth_;
  a.stipple_active = stipple_active_;
  a.halo_mode = halo_mode_;
  sm_.vertices.line_kind = line_kind_;
}

void vgl_smooth_polygon_outline(vgl_statemachine& sm) {
  // Curved shapes draw their own edge inside their own scope, so whatever reaches here is a
  // shape of straight sides.
  const vgl_outline_smoothing_scope edge(sm, false);
  vgl_render_line_primitive(sm);
}
