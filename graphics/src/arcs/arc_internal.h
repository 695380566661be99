#ifndef VGL_ARCS_ARC_INTERNAL_H
#define VGL_ARCS_ARC_INTERNAL_H

// The arc point generator shared by sectors, crowns, ellipses and arc segments: points of an
// arc of an ellipse, spaced by the radius in pixels, emitted into the open primitive; with a
// dashed line the pattern is laid along the curve itself.

#include <array>
#include <cstdint>

#include "state/statemachine.h"

// An arc of the ellipse with half-axes rx, ry about (cx, cy), from the point (sx, sy) on it,
// over `sweep` degrees counter-clockwise (direction 0) or clockwise (direction 1).
struct vgl_arc {
  float cx;
  float cy;
  float sx;
  float sy;
  float rx;
  float ry;
  std::uint8_t direction;
  float sweep;
  // A whole turn asked for by a sector or an ellipse call: small arcs then keep every point.
  bool full_circle = false;
  // Part of an ellipse: dashes follow the curve instead of cutting chords.
  bool ellipse = false;
  // The arc is the whole line primitive: a dashed loop of it closes at the first dash the
  // arc lays, not at the arc's start point.
  bool whole_line = false;
};

// Angular spacing of generated points by radius in pixels.
struct vgl_arc_step_row {
  float radius_limit;  // the row applies below this radius
  float step;          // degrees
};

inline constexpr std::array<vgl_arc_step_row, 5> kVglArcStepTable = {{
    {10.0f, 28.0f},
    {20.0f, 17.0f},
    {60.0f, 9.0f},
    {260.0f, 5.0f},
    {3.4e38f, 3.4f},
}};

struct vgl_arc_steps {
  std::int32_t count;  // steps over the sweep; the last ends exactly on the arc's end
  float step;          // nominal step, degrees
};

// Steps for a sweep at a radius in pixels. The finest row (3.4 degrees) bounds a full
// circle to 106 steps, whatever its size.
vgl_arc_steps vgl_arc_step_count(float radius_pixels, float sweep);

// m: the mean extent of one (unscaled) pixel in points; lengths in points divided by it give
// pixels. 0 when degenerate.
float vgl_pixel_measure(const vgl_transform_state& t);

// A length in points as pixels of that mean extent (0 when degenerate).
float vgl_length_pixels(const vgl_transform_state& t, float length);

// Radius in pixels of an arc with half-axes rx, ry (each term 0 when its pixel extent is 0).
float vgl_arc_radius_pixels(const vgl_transform_state& t, float rx, float ry);

// Angle in degrees of the point (dx, dy) relative to the centre of an ellipse with half-axis
// rx along x: its parametric angle, in (-180, 180].
float vgl_arc_angle_of(float dx, float dy, float rx);

// Emits the arc into the open primitive (the public vgluArcCircleLinePointsList2f).
void vgl_emit_arc(vgl_statemachine& sm, const vgl_arc& arc);

// The plain arc: the start point (unless the primitive already ends there), the rotated
// intermediate points, and the end point. `doubled` emits each intermediate point twice so
// that the points pair up into GL line segments.
void vgl_simple_arc(vgl_statemachine& sm, const vgl_arc& arc, bool doubled);

struct vgl_point {
  float x;
  float y;
};

// Lays the current dash pattern along the arc, continuing the pattern's phase, as separate
// segments into the vertex buffer; returns the arc's end point.
vgl_point vgl_stippled_arc(vgl_statemachine& sm, const vgl_arc& arc);

// Stretch of the dash spans on an ellipse at `angle` (1 on a circle, at most 3).
float vgl_ellipse_dash_factor(float rx_pixels, float ry_pixels, float angle);

// Angles of sectors and ellipses beyond +-99999 degrees are not drawn as curves.
inline bool vgl_arc_angle_in_range(float angle) { return angle >= -99999.0f && angle <= 99999.0f; }

// Sectors and elliptic sectors, `arc` running from the start point on the rim.
// Filled: the centre and the arc as one polygon, after an antialiased edge when the shape is
// smoothed and opaque (a bound texture is filled as it is).
void vgl_draw_filled_arc_shape(vgl_statemachine& sm, const vgl_arc& arc);
// The bare arc line, without radii. A whole dashed circle is a loop in the program so that the
// pattern runs on round the join; the plug-in always draws a strip.
void vgl_draw_arc_line(vgl_statemachine& sm, const vgl_arc& arc);

// A sector or crown too small to show its shape: one dot in the current colour at (x, y),
// of `radius_pixels`.
void vgl_draw_arc_dot(vgl_statemachine& sm, float x, float y, float radius_pixels);

#endif
