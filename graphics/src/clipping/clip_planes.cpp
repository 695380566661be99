// Clip planes: half-planes of the current coordinates, defined here and switched on through
// the active mask word.

#include <array>
#include <cstdint>

#include "clipping/clipping_internal.h"
#include "gl/gl_table.h"
#include "state/statemachine.h"
#include "vgl/clipping.h"
#include "vgl/errors.h"
#include "vgl/math.h"

namespace {

// Plane number 0..5 of a plane identifier, or -1.
int plane_number(std::uint32_t identifier) {
  for (int n = 0; n < static_cast<int>(kVglClipPlaneCount); ++n) {
    if (identifier == (VGL_CLIP_PLANE_ID_FIRST << n)) {
      return n;
    }
  }
  return -1;
}

// (A, B, 0, D): GL keeps the points where A X + B Y + D >= 0, here the points to the right
// of the boundary's direction (to the left when f is -1). The axis directions are exact.
std::array<double, 4> plane_equation(float x, float y, float angle, float f) {
  float a = 0.0f;
  float b = 0.0f;
  float d = 0.0f;
  if (vgluFloatIsEqual(angle, 0.0f)) {
    b = -f;
    d = f * y;
  } else if (vgluFloatIsEqual(angle, 180.0f)) {
    b = f;
    d = -f * y;
  } else if (vgluFloatIsEqual(angle, 90.0f)) {
    a = f;
    d = -f * x;
  } else if (vgluFloatIsEqual(angle, 270.0f)) {
    a = -f;
    d = f * x;
  } else {
    float c = 0.0f;
    float s = 0.0f;
    mth_cos_sin_degree(angle, &c, &s);
    a = f * s;
    b = -f * c;
    d = f * (c * y - s * x);
  }
  return {a, b, 0.0, d};
}

}  // namespace

extern "C" void vglClipPlane(std::uint32_t identifier, float x, float y, float angle, std::uint8_t flip) {
  if (!vgl_has_context()) {
    return;
  }
  const int n = plane_number(identifier);
  if (n < 0 || vgl_primitive_open()) {
    vexSetError(VGL_ERR_CLIP_PLANE, static_cast<std::int32_t>(identifier));
    return;
  }
  vgl_clipping_state& clip = vgl_state().clipping;
  std::uint8_t& state = clip.plane_states[static_cast<std::size_t>(n)];
  if (state == kVglPlaneEnabled) {
    return;  // a plane in use keeps its definition
  }
  const std::array<double, 4> equation = plane_equation(x, y, angle, flip == 1 ? -1.0f : 1.0f);
  vgl_gl.ClipPlane(clip.plane_names[static_cast<std::size_t>(n)], equation.data());
  state = kVglPlaneDefined;
  clip.plane_defined = 1;
}
