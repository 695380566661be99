#ifndef HARROW_PANEL_SRC_DRAWING_H
#define HARROW_PANEL_SRC_DRAWING_H

// Drawing steps the widgets share, all made of numbered calls.

#include <cstdint>
#include <initializer_list>

#include "harrow/panel/numbered_calls.h"

namespace harrow::panel {

// Primitive modes and capabilities the panel uses.
inline constexpr std::int32_t kLines = 1;
inline constexpr std::int32_t kLineStrip = 2;
inline constexpr std::int32_t kLineLoop = 3;
inline constexpr std::int32_t kPolygon = 5;
inline constexpr std::int32_t kPolygonSmooth = 33;
inline constexpr std::int32_t kLineHalo = 35;
inline constexpr std::int32_t kTexture = 56;
inline constexpr std::int32_t kTextureModulate = 57;

inline constexpr std::uint8_t kFilled = 0;   // ellipse
inline constexpr std::uint8_t kOutline = 1;  // ellipse
inline constexpr std::uint8_t kSectorFilled = 1;
inline constexpr std::uint8_t kSectorArc = 3;

struct Point {
  float x;
  float y;
};

// Fill state: colour, no modulation, smoothing on or off, opacity, no texture.
inline void fill_state(std::int32_t color, bool smooth, std::int32_t opacity) {
  f013(color);
  f009(kTextureModulate);
  if (smooth) {
    f008(kPolygonSmooth);
  } else {
    f009(kPolygonSmooth);
  }
  f036(opacity);
  f009(kTexture);
}

// Line state: no texture, colour, width, solid, no halo, caps, opacity.
inline void line_state(std::int32_t color, std::int32_t width, std::int32_t caps, std::int32_t opacity) {
  f009(kTexture);
  f013(color);
  f015(width);
  f014(0);
  f009(kLineHalo);
  f068(caps);
  f036(opacity);
}

// Width, stipple, halo and caps of an outline drawn in the current colour and opacity.
inline void outline_lines(std::int32_t width, std::int32_t caps) {
  f015(width);
  f014(0);
  f009(kLineHalo);
  f068(caps);
}

inline void ellipse(float cx, float cy, float rx, float ry, float a0, float a1, std::uint8_t kind) {
  f072(cx, cy, rx, ry, a0, a1, 0, kind);
}

inline void sector(float cx, float cy, float r, float a0, float a1, std::uint8_t kind) {
  f030(cx, cy, r, a0, a1, 1, kind);
}

inline void shape(std::int32_t mode, std::initializer_list<Point> points) {
  f001(mode);
  for (const Point& p : points)
    f035(p.x, p.y);
  f002();
}

}  // namespace harrow::panel

#endif
