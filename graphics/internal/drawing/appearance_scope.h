#ifndef VGL_INTERNAL_DRAWING_APPEARANCE_SCOPE_H
#define VGL_INTERNAL_DRAWING_APPEARANCE_SCOPE_H

// The one way a drawing step sets the caller's appearance aside: a scope object saves what
// the step may change when it is made and puts it back when it ends.

#include <cstdint>

#include "state/statemachine.h"

// Saves the colour, line width, halo, polygon smoothing, texturing and transparency of the
// appearance. When it ends they come back (the colour through the GL state cache, computed
// before the transparency returns) and the next primitive sets its GL state up again.
class vgl_appearance_scope {
 public:
  vgl_appearance_scope();
  ~vgl_appearance_scope();
  vgl_appearance_scope(const vgl_appearance_scope&) = delete;
  vgl_appearance_scope& operator=(const vgl_appearance_scope&) = delete;

 private:
  std::int32_t color_index_;
  std::int32_t line_width_index_;
  std::uint8_t halo_mode_;
  std::uint8_t polygon_smooth_;
  std::uint8_t texture_enabled_;
  std::uint8_t transparency_;
};

#endif
