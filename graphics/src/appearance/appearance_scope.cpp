#include "drawing/appearance_scope.h"

#include "vgl/appearance.h"

vgl_appearance_scope::vgl_appearance_scope() {
  const vgl_appearance_state& a = vgl_state().appearance;
  color_index_ = a.color_index;
  line_width_index_ = a.line_width_index;
  halo_mode_ = a.halo_mode;
  polygon_smooth_ = a.polygon_smooth;
  texture_enabled_ = a.texture_enabled;
  transparency_ = a.transparency;
}

vgl_appearance_scope::~vgl_appearance_scope() {
  vgl_statemachine& sm = vgl_state();
  vgl_appearance_state& a = sm.appearance;
  sm.vertices.drawing_mode = kVglDrawingModeNone;
  // The colour is sent while the step's transparency is still in force, as the step left it.
  vexUpdateColor(color_index_);
  a.line_width_index = line_width_index_;
  a.halo_mode = halo_mode_;
  a.polygon_smooth = polygon_smooth_;
  a.texture_enabled = texture_enabled_;
  a.transparency = transparency_;
}
