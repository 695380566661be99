// SliderThumb_1 (display plug-in): the knob's grip, a shaded thumb of one of five outlines.

#include "harrow/flavour.h"

#if HARROW_PLUGIN_BUILD

#include <algorithm>

#include "drawing.h"
#include "objects.h"

namespace harrow::panel {
namespace {

// Texture id bound for the shading pass in draw_thumb. textures.cpp creates id 241 as a 1 x 32
// alpha ramp that starts at 3 and rises by 4 per texel.
constexpr std::int32_t kThumbShading = 241;
// Corner radius of the rounded outline. It is fixed and does not scale with the thumb's width or
// height.
constexpr float kThumbCorner = 6.0f;
constexpr float kArcInset = 0.293f;  // 1 - cos 45 degrees, where a 45-degree arc meets its cap
// Equals 2 - kArcInset: the 45-degree point on the far side of an arc of radius r. For r = 25 the
// edges are split at 7.3 and 42.7.
constexpr float kArcOutset = 1.707f;

// An outline: vertices with circular arcs between neighbours.
struct Step {
  // A vertex step uses x and y and leaves dir and angle zero. An arc step does the reverse. emit
  // reads only the pair that matches arc.
  bool arc;
  float x, y;        // vertex
  std::uint8_t dir;  // arc
  float angle;       // arc
};
constexpr Step vertex(float x, float y) { return Step{false, x, y, 0, 0}; }
constexpr Step arc(std::uint8_t dir, float angle) { return Step{true, 0, 0, dir, angle}; }

// Fixed room for 16 steps. The longest path built in this file is the rounded outline, which has
// 12 steps.
struct Path {
  Step steps[16];
  int count = 0;
  void add(Step s) { steps[count++] = s; }
};

Path make_path(std::initializer_list<Step> steps) {
  Path p;
  for (const Step& s : steps)
    p.add(s);
  return p;
}

// Wraps the steps in order between f001(mode) and f002(). Each arc step goes to f051 and each
// vertex to f035, so an arc sits between the two vertices it joins.
void emit(std::int32_t mode, const Path& path) {
  f001(mode);
  for (int i = 0; i < path.count; ++i) {
    const Step& s = path.steps[i];
    if (s.arc) {
      f051(s.dir, s.angle);
    } else {
      f035(s.x, s.y);
    }
  }
  f002();
}

// The outline is filled by draw_thumb. The two edges are line strips whose widths swap with
// raised. Only the first mapped_points entries of xs and ys are passed to f052.
struct Thumb {
  Path outline;
  Path light_edge;
  Path dark_edge;
  // polygon_thumb writes one entry per outline point, and the hexagon uses the most of them, 6 of
  // the 8 slots.
  float xs[8];
  float ys[8];
  std::int32_t mapped_points;  // points the shading texture is laid over
  // Passed twice to f052 in the shading pass. Every shape here sets 0.95.
  float repeat;
  // Only rectangle_thumb sets this. draw_thumb then covers an enabled thumb at opacity 128 while
  // it is hovered.
  bool cover_when_hovered;
  // Opacity of both edge strips for every shape except the rectangle, which sets its own
  // opacities.
  std::int32_t edge_opacity;
};

// The round ends sit on the shorter side, with r half of that side. For 120 x 50, r = 25, so the
// straight edges run from x = 25 to 95 with 180-degree arcs between them. Both edges start at
// (7.3, 7.3) and end at (102.7, 42.7).
Thumb capsule(float w, float h) {
  Thumb t{};
  t.repeat = 0.95f;
  t.edge_opacity = 128;
  // A square thumb takes the standing branch with r = w / 2, so its straight sides have length h -
  // 2r = 0.
  if (w > h) {
    const float r = h / 2;
    t.outline =
        make_path({vertex(r, 0), vertex(w - r, 0), arc(0, 180), vertex(w - r, h), vertex(r, h), arc(0, 180)});
    t.xs[0] = r, t.xs[1] = w - r;
    t.ys[0] = 0, t.ys[1] = h;
    t.light_edge = make_path({vertex(kArcInset * r, kArcInset * r), arc(1, 135), vertex(r, 2 * r),
                              vertex(w - r, 2 * r), arc(1, 45), vertex(w - kArcInset * r, kArcOutset * r)});
    t.dark_edge = make_path({vertex(kArcInset * r, kArcInset * r), arc(0, 45), vertex(r, 0), vertex(w - r, 0),
                             arc(0, 135), vertex(w - kArcInset * r, kArcOutset * r)});
  } else {
    const float r = w / 2;
    t.outline =
        make_path({vertex(0, r), arc(0, 180), vertex(w, r), vertex(w, h - r), arc(0, 180), vertex(0, h - r)});
    t.xs[0] = 0, t.xs[1] = w;
    t.ys[0] = r, t.ys[1] = h - r;
    t.light_edge = make_path({vertex(kArcInset * r, kArcInset * r), arc(1, 45), vertex(0, r),
                              vertex(0, h - r), arc(1, 135), vertex(kArcOutset * r, h - kArcInset * r)});
    t.dark_edge = make_path({vertex(kArcInset * r, kArcInset * r), arc(0, 135), vertex(2 * r, r),
                             vertex(2 * r, h - r), arc(0, 45), vertex(kArcOutset * r, h - kArcInset * r)});
  }
  t.mapped_points = 2;
  return t;
}

Thumb rounded(float w, float h) {
  const float r = kThumbCorner;
  const float inset = kArcInset * r;
  Thumb t{};
  t.repeat = 0.95f;
  t.edge_opacity = 128;
  t.outline =
      make_path({vertex(0, r), vertex(0, h - r), arc(1, 90), vertex(r, h), vertex(w - r, h), arc(1, 90),
                 vertex(w, h - r), vertex(w, r), arc(1, 90), vertex(w - r, 0), vertex(r, 0), arc(1, 90)});
  // The eight points where straight sides meet corner arcs, listed in outline order and used as
  // the mapped points.
  const float xs[] = {0, 0, r, w - r, w, w, w - r, r};
  const float ys[] = {r, h - r, h, h, h - r, r, 0, 0};
  std::copy(std::begin(xs), std::end(xs), t.xs);
  std::copy(std::begin(ys), std::end(ys), t.ys);
  t.mapped_points = 8;
  t.light_edge = make_path({vertex(inset, inset), arc(1, 45), vertex(0, r), vertex(0, h - r), arc(1, 90),
                            vertex(r, h), vertex(w - r, h), arc(1, 45), vertex(w - inset, h - inset)});
  t.dark_edge = make_path({vertex(inset, inset), arc(0, 45), vertex(r, 0), vertex(w - r, 0), arc(0, 90),
                           vertex(w, r), vertex(w, h - r), arc(0, 45), vertex(w - inset, h - inset)});
  return t;
}

// Each outline point becomes both a vertex and a mapped point, so mapped_points ends equal to the
// outline's point count. The light and dark edges are polylines without arcs.
Thumb polygon_thumb(std::initializer_list<Point> outline, std::initializer_list<Point> light,
                    std::initializer_list<Point> dark) {
  Thumb t{};
  t.repeat = 0.95f;
  t.edge_opacity = 128;
  for (const Point& p : outline) {
    t.outline.add(vertex(p.x, p.y));
    t.xs[t.mapped_points] = p.x;
    t.ys[t.mapped_points] = p.y;
    ++t.mapped_points;
  }
  for (const Point& p : light)
    t.light_edge.add(vertex(p.x, p.y));
  for (const Point& p : dark)
    t.dark_edge.add(vertex(p.x, p.y));
  return t;
}

// Pointed at both ends of the long side.
Thumb hexagon(float w, float h) {
  if (w > h) {
    // The short side is halved so the points sit mid-height. For 120 x 50, k = 25 and the tips are
    // (0, 25) and (120, 25). A square thumb takes the standing branch.
    const float k = h / 2;
    return polygon_thumb({{k, h}, {w - k, h}, {w, k}, {w - k, 0}, {k, 0}, {0, k}},
                         {{0, k}, {k, h}, {w - k, h}, {w, k}}, {{0, k}, {k, 0}, {w - k, 0}, {w, k}});
  }
  const float k = w / 2;
  return polygon_thumb({{0, k}, {0, h - k}, {k, h}, {w, h - k}, {w, k}, {k, 0}},
                       {{k, 0}, {0, k}, {0, h - k}, {k, h}}, {{k, 0}, {w, k}, {w, h - k}, {k, h}});
}

// Pointed at the right end (at the top when standing).
Thumb pentagon(float w, float h) {
  if (w > h) {
    const float k = h / 2;
    return polygon_thumb({{0, h}, {w - k, h}, {w, k}, {w - k, 0}, {0, 0}},
                         {{0, 0}, {0, h}, {w - k, h}, {w, k}}, {{0, 0}, {w - k, 0}, {w, k}});
  }
  const float k = w / 2;
  return polygon_thumb({{0, 0}, {0, h - k}, {k, h}, {w, h - k}, {w, 0}}, {{0, 0}, {0, h - k}, {k, h}},
                       {{0, 0}, {w, 0}, {w, h - k}, {k, h}});
}

Thumb rectangle_thumb(float w, float h) {
  // polygon_thumb maps the four corners. The lines below replace them with the two opposite
  // corners (0, 0) and (w, h).
  Thumb t =
      polygon_thumb({{0, 0}, {w, 0}, {w, h}, {0, h}}, {{0, 0}, {0, h}, {w, h}}, {{0, 0}, {w, 0}, {w, h}});
  t.xs[0] = 0, t.xs[1] = w;
  t.ys[0] = 0, t.ys[1] = h;
  t.mapped_points = 2;
  t.cover_when_hovered = true;
  return t;
}

void draw_thumb(const SliderThumb_1& s, const Thumb& t, bool rectangle) {
  // A negative colour skips the fill. Colour 0 fills but skips the shading pass, which needs a
  // colour above 0.
  const std::int32_t c = s.colorIndex;
  if (c >= 0) {
    // Fills with the thumb's colour at opacity 255.
    fill_state(c, true, 255);
    emit(kPolygon, t.outline);
  }
  if (s.enabled && c > 0) {
    f013(1);
    f008(kTextureModulate);
    f008(kPolygonSmooth);
    f036(255);
    f003(kTexture, kThumbShading);
    // Passes the thumb's mapped points and its repeat value to f052 before the outline is drawn a
    // second time.
    f052(t.mapped_points, t.xs, t.ys, t.repeat, t.repeat, 1, 1);
    f008(kTexture);
    emit(kPolygon, t.outline);
  }
  // A disabled thumb is always covered at 128. The rectangle is also covered while the pointer is
  // over it.
  if (!s.enabled || (t.cover_when_hovered && s.hovered)) {
    f013(1);
    f009(kTextureModulate);
    f008(kPolygonSmooth);
    f036(128);
    f009(kTexture);
    emit(kPolygon, t.outline);
  }
  f009(kTexture);
  outline_lines(0, 1);
  // For the rectangle, both width and opacity swap with raised. Raised draws the light edge at
  // width 2 and 255 and the dark edge at width 1 and 64. Sunken reverses this.
  if (rectangle) {
    // The lit side is opaque and the shaded side faint.
    f013(s.raised ? 2 : 1);
    f036(s.raised ? 255 : 64);
    emit(kLineStrip, t.light_edge);
    f013(s.raised ? 1 : 2);
    f036(s.raised ? 64 : 255);
    emit(kLineStrip, t.dark_edge);
    return;
  }
  // For the other shapes, both strips use edge_opacity and only the widths swap.
  f036(t.edge_opacity);
  f013(s.raised ? 2 : 1);
  emit(kLineStrip, t.light_edge);
  f013(s.raised ? 1 : 2);
  emit(kLineStrip, t.dark_edge);
}

}  // namespace
}  // namespace harrow::panel

using namespace harrow::panel;

extern "C" {

// The struct is value-initialised first, so any field not set below starts at zero. Shape 1
// reaches the default case in draw, the rectangle.
void HARROW_PANEL(SliderThumb_1_init)(SliderThumb_1* self) {
  if (self == nullptr)
    return;
  *self = SliderThumb_1{};
  self->width = 120.0f;
  self->height = 50.0f;
  self->colorIndex = 6;
  self->raised = 1;
  self->enabled = 1;
  self->shape = 1;
}

// Clears hovered so that it stays 0 in any frame where draw returns at its pass check.
void HARROW_PANEL(SliderThumb_1_predraw)(SliderThumb_1* self) {
  if (self != nullptr)
    self->hovered = 0;
}

void HARROW_PANEL(SliderThumb_1_draw)(SliderThumb_1* self, std::uint32_t pass) {
  if (self == nullptr || !capture_masks_and_check_pass(self->activeMasks, pass))
    return;
  const float w = self->width;
  const float h = self->height;
  float x = 0;
  float y = 0;
  // locate with -1 fills x and y, and f044 tests that point against the box 0, 0, w, h.
  HARROW_PANEL(locate)(-1, &x, &y);
  self->hovered = f044(x, y, 0, 0, w, h);
  f056(self->activeMasks);
  // Shapes 2 to 5 pick an outline. Any other value, including the default 1, draws the rectangle
  // and sets the rectangle flag for its edge rules.
  switch (self->shape) {
    case 2:
      draw_thumb(*self, rounded(w, h), false);
      break;
    case 3:
      draw_thumb(*self, capsule(w, h), false);
      break;
    case 4:
      draw_thumb(*self, hexagon(w, h), false);
      break;
    case 5:
      draw_thumb(*self, pentagon(w, h), false);
      break;
    default:
      draw_thumb(*self, rectangle_thumb(w, h), true);
      break;
  }
}

HARROW_PANEL_DEFINE_STORAGE_AND_RESET(SliderThumb_1, SliderThumb_1)

}  // extern "C"

#endif
