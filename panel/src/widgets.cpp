// The stateless widgets: shaded body, clipped label, identity, LED and glow frame.

#include <cmath>
#include <cstring>

#include "drawing.h"
#include "objects.h"

namespace harrow::panel {
namespace {

// Corner radius of rounded backgrounds, twice the slider thumb's.
constexpr float kCornerRadius = 12.0f;
// Equal to 12 x 0.293, the point at 45 degrees along a corner arc of radius 12.
constexpr float kEdgeInset = 3.516f;  // where a 45-degree edge arc meets the corner
// textures.cpp makes 242 a ramp from 1 rising by 2 and 249 a ramp from 63 falling by 2. A sunken
// body therefore gets the raised ramp reversed.
constexpr std::int32_t kRaisedShading = 242;
constexpr std::int32_t kSunkenShading = 249;
constexpr std::int32_t kLedGlow = 252;
// Id 240 is a 1 x 32 ramp from 7 rising by 8 and id 245 is the same ramp laid 32 x 1. Id 247 falls
// from 255 by 8, and id 251 is the ellipse quadrant image.
constexpr std::int32_t kHighlightCorner = 240;
constexpr std::int32_t kHighlightSide = 245;
constexpr std::int32_t kHighlightTopBottom = 247;
constexpr std::int32_t kHighlightEllipse = 251;
constexpr float kHighlightBand = 8.0f;
// Sets the cut point (c, c) inside each 8 x 8 corner square of the rounded glow.
constexpr float kHighlightCut = 2.64f;
// 180 / 3.14, the factor of the rim's light boundary.
constexpr float kDegreesPerRadian = 57.32484f;

// Returns 0 when the divisor is within 1e-6 of zero. A zero width or height then gives a start
// angle of 0, or 90 in the standing branch, instead of dividing by zero.
float guarded_quotient(float a, float b) { return (b > -0.000001f && b < 0.000001f) ? 0.0f : a / b; }

// The same twelve-step outline as the slider's rounded thumb, drawn straight through the calls
// with radius 12.
void rounded_outline(std::int32_t mode, float w, float h) {
  const float r = kCornerRadius;
  f001(mode);
  f035(0, r);
  f035(0, h - r);
  f051(1, 90);
  f035(r, h);
  f035(w - r, h);
  f051(1, 90);
  f035(w, h - r);
  f035(w, r);
  f051(1, 90);
  f035(w - r, 0);
  f035(r, 0);
  f051(1, 90);
  f002();
}

void rectangle(std::int32_t mode, float w, float h) { shape(mode, {{0, 0}, {w, 0}, {w, h}, {0, h}}); }

// Draws the body fill, the shading, an optional cover and then two edge strips that meet at the
// 45-degree points of the lower-left and upper-right corners.
void draw_rounded_background(const Background3D_1& b, bool cover, std::int32_t cover_opacity) {
  const float w = b.width;
  const float h = b.height;
  const float r = kCornerRadius;
  if (b.colorIndex >= 0) {
    fill_state(b.colorIndex, false, 255);
    rounded_outline(kPolygon, w, h);
  }
  if (b.enabled && b.colorIndex > 0) {
    f013(1);
    f008(kTextureModulate);
    f009(kPolygonSmooth);
    f036(255);
    f003(kTexture, b.raised ? kRaisedShading : kSunkenShading);
    // The eight corner points of the outline.
    const float xs[] = {0, 0, r, w - r, w, w, w - r, r};
    const float ys[] = {r, h - r, h, h, h - r, r, 0, 0};
    // All eight points where sides meet corner arcs are passed, with a scale of 1 rather than the
    // 0.95 the rectangle uses.
    f052(static_cast<std::int32_t>(std::size(xs)), xs, ys, 1, 1, 1, 1);
    f008(kTexture);
    rounded_outline(kPolygon, w, h);
  }
  if (cover) {
    // The cover uses colour 1, which the colour table defines as (0, 0, 0).
    fill_state(1, false, cover_opacity);
    rounded_outline(kPolygon, w, h);
  }
  // This strip runs along y = 0 and x = w. Raised and sunken swap the first argument of
  // line_state, 1 or 5, between the two strips.
  line_state(b.raised ? 1 : 5, 0, 0, 255);
  f001(kLineStrip);
  f035(kEdgeInset, kEdgeInset);
  f051(0, 45);
  f035(r, 0);
  f035(w - r, 0);
  f051(0, 90);
  f035(w, r);
  f035(w, h - r);
  f051(0, 45);
  f035(w - kEdgeInset, h - kEdgeInset);
  f002();
  line_state(b.raised ? 5 : 1, 0, 0, 255);
  f001(kLineStrip);
  f035(kEdgeInset, kEdgeInset);
  f051(1, 45);
  f035(0, r);
  f035(0, h - r);
  f051(1, 90);
  f035(r, h);
  f035(w - r, h);
  f051(1, 45);
  f035(w - kEdgeInset, h - kEdgeInset);
  f002();
}

// Writes startAngle and endAngle back into the caller's struct, which is why b is not const.
void draw_elliptic_background(Background3D_1& b, bool cover, std::int32_t cover_opacity) {
  const float w = b.width;
  const float h = b.height;
  // The expression t - t³/3 is the start of the arctangent series, so the angle approximates
  // atan((h/w)²) in degrees. For 120 x 80: q = 0.667, t = 0.444, 0.444 - 0.029 = 0.415, which
  // gives about 23.8 degrees.
  if (w > h) {
    const float q = guarded_quotient(h, w);
    const float t = q * q;
    b.startAngle = (t - t * t * t / 3.0f) * kDegreesPerRadian;
  } else {
    // For a square, q = 1 and the series gives 0.667, which is 38.2 degrees, so the start is 51.8
    // and the end 231.8.
    const float q = guarded_quotient(w, h);
    const float u = q * q;
    b.startAngle = 90.0f - (u - u * u * u / 3.0f) * kDegreesPerRadian;
  }
  // Half a turn on, so s and e split the ellipse into two halves.
  b.endAngle = b.startAngle + 180.0f;
  const float cx = w / 2;
  const float cy = h / 2;
  if (b.colorIndex >= 0) {
    fill_state(b.colorIndex, false, 255);
    ellipse(cx, cy, cx, cy, 0, 360, kFilled);
  }
  if (b.enabled && b.colorIndex > 0) {
    f013(1);
    f008(kTextureModulate);
    f009(kPolygonSmooth);
    f036(255);
    f003(kTexture, b.raised ? kRaisedShading : kSunkenShading);
    // The shading is mapped over the ellipse's bounding box corners.
    const float xs[] = {0, w};
    const float ys[] = {0, h};
    f052(2, xs, ys, 1, 1, 1, 1);
    f008(kTexture);
    ellipse(cx, cy, cx, cy, 0, 360, kFilled);
  }
  if (cover) {
    f013(1);
    f009(kTextureModulate);
    f008(kPolygonSmooth);
    f036(cover_opacity);
    f009(kTexture);
    ellipse(cx, cy, cx, cy, 0, 360, kFilled);
  }
  // A soft edge all round.
  f009(kTexture);
  f013(1);
  outline_lines(0, 1);
  f036(128);
  ellipse(cx, cy, cx, cy, 0, 360, kOutline);
  // The rim: light and dark halves, and the two grey quarters between them.
  const bool raised = b.raised != 0;
  // For a raised body at 120 x 80 (s 23.8, e 203.8): argument 5 covers 90 to 180, argument 1
  // covers 203.8 round to 23.8, and argument 6 covers 23.8 to 90 and 180 to 203.8. A sunken body
  // moves the halves to s to e and 270 to 0.
  const float s = b.startAngle;
  const float e = b.endAngle;
  line_state(raised ? 5 : 1, 1, 1, 255);
  ellipse(cx, cy, cx, cy, raised ? 90 : s, raised ? 180 : e, kOutline);
  line_state(raised ? 1 : 5, 1, 1, 255);
  ellipse(cx, cy, cx, cy, raised ? e : 270, raised ? s : 0, kOutline);
  line_state(6, 1, 1, 255);
  ellipse(cx, cy, cx, cy, raised ? s : 0, raised ? 90 : s, kOutline);
  line_state(6, 1, 1, 255);
  ellipse(cx, cy, cx, cy, raised ? 180 : e, raised ? e : 270, kOutline);
}

// The order matches the other shapes, but here the edges are drawn at opacity 128 and the shading
// at a scale of 0.95.
void draw_rectangular_background(const Background3D_1& b, bool cover, std::int32_t cover_opacity) {
  const float w = b.width;
  const float h = b.height;
  if (b.colorIndex >= 0) {
    fill_state(b.colorIndex, true, 255);
    rectangle(kPolygon, w, h);
  }
  if (b.enabled && b.colorIndex > 0) {
    f013(1);
    f008(kTextureModulate);
    f008(kPolygonSmooth);
    f036(255);
    f003(kTexture, b.raised ? kRaisedShading : kSunkenShading);
    const float xs[] = {0, w};
    const float ys[] = {0, h};
    f052(2, xs, ys, 0.95f, 0.95f, 1, 1);
    f008(kTexture);
    rectangle(kPolygon, w, h);
  }
  if (cover) {
    f013(1);
    f009(kTextureModulate);
    f009(kPolygonSmooth);
    f036(cover_opacity);
    f009(kTexture);
    rectangle(kPolygon, w, h);
  }
  line_state(b.raised ? 1 : 5, 0, 1, 128);
  shape(kLineStrip, {{0, 0}, {w, 0}, {w, h}});
  line_state(b.raised ? 5 : 1, 0, 1, 128);
  shape(kLineStrip, {{0, 0}, {0, h}, {w, h}});
}

// One textured quadrilateral of the glow frame, mapped over its own bounds.
struct TexPoint {
  float x, y, s, t;
};
// Copies the positions for f052 and then draws the polygon with one f067 per point. count goes to
// f052 separately from the four points copied: the bands pass 2, the corners and ellipse quadrants
// pass 4.
void glow_piece(std::int32_t count, std::initializer_list<TexPoint> points, std::uint8_t anchor) {
  float xs[4];
  float ys[4];
  std::int32_t n = 0;
  for (const TexPoint& p : points) {
    xs[n] = p.x;
    ys[n] = p.y;
    ++n;
  }
  f052(count, xs, ys, 1, 1, anchor, anchor);
  f001(kPolygon);
  for (const TexPoint& p : points)
    f067(p.x, p.y, p.s, p.t);
  f002();
}

// Horizontal band: t = 0 at the outer edge `outer_y`, 1 at the inner edge.
void horizontal_band(float x0, float x1, float outer_y, float inner_y, bool smooth, std::uint8_t anchor) {
  // Smoothing is chosen per band. Only the band along y = 0 turns it off.
  smooth ? f008(kPolygonSmooth) : f009(kPolygonSmooth);
  f003(kTexture, kHighlightTopBottom);
  glow_piece(2, {{x0, inner_y, 0, 1}, {x1, inner_y, 1, 1}, {x1, outer_y, 1, 0}, {x0, outer_y, 0, 0}}, anchor);
}

// Vertical band: s = 1 at the outer edge `outer_x`, 0 at the inner edge.
void vertical_band(float y0, float y1, float outer_x, float inner_x, bool smooth, std::uint8_t anchor) {
  smooth ? f008(kPolygonSmooth) : f009(kPolygonSmooth);
  f003(kTexture, kHighlightSide);
  glow_piece(2, {{inner_x, y0, 0, 0}, {outer_x, y0, 1, 0}, {outer_x, y1, 1, 1}, {inner_x, y1, 0, 1}}, anchor);
}

// Corner piece from the inner corner point through the two band ends and the cut point.
void glow_corner(Point inner, Point band_end_1, Point cut, Point band_end_2) {
  f009(kPolygonSmooth);
  f003(kTexture, kHighlightCorner);
  // The inner corner point takes texture (0, 0) and the three outer points (0.9, 0.9).
  glow_piece(4,
             {{inner.x, inner.y, 0, 0},
              {band_end_1.x, band_end_1.y, 0.9f, 0.9f},
              {cut.x, cut.y, 0.9f, 0.9f},
              {band_end_2.x, band_end_2.y, 0.9f, 0.9f}},
             1);
}

// State shared by every glow piece. glow_edge hands kTexture to f009 before the outline, mirroring
// the f008 here.
void glow_state() {
  f013(2);
  f036(255);
  f008(kTextureModulate);
  f008(kTexture);
}

void glow_edge() {
  f009(kTexture);
  outline_lines(0, 1);
}

// The bands are 8 wide and stop 8 short of each end, and corner pieces fill the squares left over.
// For 150 x 50 the horizontal bands span x 8 to 142 and the top-right square 142..150 x 42..50 is
// cut at (147.36, 47.36).
void draw_rounded_highlight(float w, float h) {
  const float b = kHighlightBand;
  const float c = kHighlightCut;
  glow_state();
  horizontal_band(b, w - b, h, h - b, true, 2);
  glow_corner({w - b, h - b}, {w - b, h}, {w - c, h - c}, {w, h - b});
  vertical_band(b, h - b, w, w - b, true, 1);
  glow_corner({w - b, b}, {w, b}, {w - c, c}, {w - b, 0});
  horizontal_band(b, w - b, 0, b, false, 2);
  glow_corner({b, b}, {b, 0}, {c, c}, {0, b});
  vertical_band(b, h - b, 0, b, true, 2);
  glow_corner({b, h - b}, {0, h - b}, {c, h - c}, {b, h});
  glow_edge();
  // The outline joins the band ends through the cut points, giving a twelve-sided bevelled
  // rectangle.
  shape(kLineLoop, {{0, b},
                    {0, h - b},
                    {c, h - c},
                    {b, h},
                    {w - b, h},
                    {w - c, h - c},
                    {w, h - b},
                    {w, b},
                    {w - c, c},
                    {w - b, 0},
                    {b, 0},
                    {c, c}});
}

void draw_elliptic_highlight(float w, float h) {
  const float rx = w / 2;
  const float ry = h / 2;
  // Coordinates up to f074 are relative to the ellipse centre, so each quadrant below runs from
  // (0, 0) out to ±rx and ±ry.
  f073(rx, ry);
  glow_state();
  f003(kTexture, kHighlightEllipse);
  glow_piece(4, {{0, 0, 0.03f, 0.97f}, {rx, 0, 0.97f, 0.97f}, {rx, ry, 0.97f, 0.03f}, {0, ry, 0.03f, 0.03f}},
             1);
  glow_piece(4, {{0, 0, 0.03f, 1}, {rx, 0, 0.97f, 0.97f}, {rx, -ry, 0.97f, 0.03f}, {0, -ry, 0.03f, 0.03f}},
             1);
  glow_piece(4, {{0, 0, 0.03f, 1}, {0, -ry, 0.97f, 0.97f}, {-rx, -ry, 0.97f, 0.03f}, {-rx, 0, 0.03f, 0.03f}},
             1);
  glow_piece(4, {{0, 0, 0.03f, 1}, {-rx, 0, 0.97f, 0.97f}, {-rx, ry, 0.97f, 0.03f}, {0, ry, 0.03f, 0.03f}},
             1);
  glow_edge();
  // The edge is drawn one unit outside the radii, around the glow quadrants.
  ellipse(0, 0, rx + 1, ry + 1, 0, 360, kOutline);
  f074();
}

// The bands run the full length with no corner pieces, so they overlap in the four 8 x 8 corner
// squares.
void draw_rectangular_highlight(float w, float h) {
  const float b = kHighlightBand;
  glow_state();
  horizontal_band(0, w, h, h - b, true, 2);
  horizontal_band(0, w, 0, b, false, 2);
  vertical_band(0, h, w, w - b, true, 1);
  vertical_band(0, h, 0, b, true, 2);
  glow_edge();
  rectangle(kLineLoop, w, h);
}

}  // namespace
}  // namespace harrow::panel

using namespace harrow::panel;

extern "C" {

// 3DBackground_1 ---------------------------------------------------------------------------

void HARROW_PANEL(3DBackground_1_init)(Background3D_1* self) {
  // The struct is value-initialised first, so overlay, startAngle and endAngle start at zero.
  if (self == nullptr)
    return;
  *self = Background3D_1{};
  self->width = 120.0f;
  self->height = 80.0f;
  self->colorIndex = 6;
  self->raised = 1;
  self->enabled = 1;
  self->shape = kShapeRectangle;
}

void HARROW_PANEL(3DBackground_1_predraw)(Background3D_1*) {}

void HARROW_PANEL(3DBackground_1_draw)(Background3D_1* self, std::uint32_t pass) {
  if (self == nullptr || !capture_masks_and_check_pass(self->activeMasks, pass))
    return;
  f056(self->activeMasks);
  // The cover is drawn when the overlay is set or the body is disabled. It uses 64 for an overlay
  // on an enabled body and 128 whenever the body is disabled.
  const bool cover = self->overlay || !self->enabled;
  const std::int32_t cover_opacity = self->enabled ? 64 : 128;
  // Any shape other than rounded or ellipse, including an unknown value, falls back to the
  // rectangle.
  switch (self->shape) {
    case kShapeRoundedRectangle:
      draw_rounded_background(*self, cover, cover_opacity);
      break;
    case kShapeEllipse:
      draw_elliptic_background(*self, cover, cover_opacity);
      break;
    default:
      draw_rectangular_background(*self, cover, cover_opacity);
      break;
  }
}

HARROW_PANEL_DEFINE_STORAGE_AND_RESET(3DBackground_1, Background3D_1)

// Identity_real_1 --------------------------------------------------------------------------

void HARROW_PANEL(Identity_real_1_init)(Identity_real_1* self) {
  if (self != nullptr)
    *self = Identity_real_1{};
}

void HARROW_PANEL(Identity_real_1_predraw)(Identity_real_1* self) {
  if (self != nullptr)
    self->output = 0.0f;
}

void HARROW_PANEL(Identity_real_1_draw)(Identity_real_1* self, std::uint32_t pass) {
  if (self == nullptr || !capture_masks_and_check_pass(self->activeMasks, pass))
    return;
  // predraw zeroes output, so output reads 0 in any frame where this pass check fails.
  self->output = self->input;
}

HARROW_PANEL_DEFINE_STORAGE_AND_RESET(Identity_real_1, Identity_real_1)

// ClippedLabel_1 ---------------------------------------------------------------------------

void HARROW_PANEL(ClippedLabel_1_init)(ClippedLabel_1* self) {
  if (self == nullptr)
    return;
  *self = ClippedLabel_1{};
  self->enabled = 1;
  self->width = 120.0f;
  self->height = 30.0f;
  self->text = "Label";
  self->fontIndex = 1;
  self->colorIndex = 2;
  self->horizontalAlignment = 1;
  self->verticalAlignment = 1;
  self->margin = 6.0f;
}

void HARROW_PANEL(ClippedLabel_1_predraw)(ClippedLabel_1* self) {
  if (self != nullptr)
    self->margin = 6.0f;
}

void HARROW_PANEL(ClippedLabel_1_draw)(ClippedLabel_1* self, std::uint32_t pass) {
  if (self == nullptr || !capture_masks_and_check_pass(self->activeMasks, pass))
    return;
  // The margin goes through a local Identity_real_1 with input 6, so after the pass check it is
  // always 6, the same value init and predraw set.
  Identity_real_1 margin;
  HARROW_PANEL(Identity_real_1_init)(&margin);
  margin.input = 6.0f;
  HARROW_PANEL(Identity_real_1_draw)(&margin, 0);
  self->margin = margin.output;

  f056(self->activeMasks);
  // f073(3, 3) is paired with the f074 at the end and f057 with f058. The box handed to f057 is 3
  // in from each side.
  f073(3, 3);
  f057(self->width - 6, self->height - 6);
  // Both sides must exceed twice the margin, which is 12. A 120 x 30 label draws, while a height
  // of 12 draws nothing.
  const bool fits = self->height > 2 * self->margin && 2 * self->margin < self->width;
  // A disabled label draws even with a negative colorIndex, because it uses colour 21, which the
  // colour table sets to (1, 0.502, 0).
  if (fits && (!self->enabled || self->colorIndex >= 0) && self->text != nullptr) {
    f013(self->enabled ? self->colorIndex : 21);
    f075(2);
    f048(static_cast<std::int32_t>(self->fontIndex));
    f009(kLineHalo);
    f050(static_cast<std::int32_t>(self->horizontalAlignment),
         static_cast<std::int32_t>(self->verticalAlignment));
    // The text box starts at (3, 3) and is 9 smaller than the label in each direction.
    f053(3, 3, self->width - 9, self->height - 9, self->text, 255);
  }
  f058();
  f074();
}

HARROW_PANEL_DEFINE_STORAGE_AND_RESET(ClippedLabel_1, ClippedLabel_1)

// LED_1 ------------------------------------------------------------------------------------

void HARROW_PANEL(LED_1_init)(LED_1* self) {
  if (self == nullptr)
    return;
  *self = LED_1{};
  self->width = 40.0f;
  self->height = 40.0f;
  // Shape 1 draws an ellipse and shape 2 a box. draw returns without drawing for any other value.
  self->shape = 1;
  self->litColorIndex = 45;
  self->label = "LED";
  self->labelColorIndex = 2;
}

void HARROW_PANEL(LED_1_predraw)(LED_1*) {}

void HARROW_PANEL(LED_1_draw)(LED_1* self, std::uint32_t pass) {
  if (self == nullptr || !capture_masks_and_check_pass(self->activeMasks, pass))
    return;
  const float w = self->width;
  const float h = self->height;
  const float xs[] = {0, w};
  const float ys[] = {0, h};
  f056(self->activeMasks);
  const bool round = self->shape == 1;
  if (!round && self->shape != 2) {
    return;
  }
  // The lamp's body: an ellipse filling the box, or the box itself.
  const auto body = [&](bool outline) {
    if (round) {
      ellipse(w / 2, h / 2, w / 2, h / 2, 0, 360, outline ? kOutline : kFilled);
    } else {
      rectangle(outline ? kLineLoop : kPolygon, w, h);
    }
  };
  // The layers are: a base in colour 5, the lit colour over it, then the glow texture, and last
  // the outline in colour 2.
  fill_state(5, true, 255);
  body(false);
  if (self->lit && self->litColorIndex >= 0) {
    f013(self->litColorIndex);
    body(false);
  }
  if (self->lit) {
    // Only the round lamp switches to colour 5 before the glow. The box keeps the lit colour for
    // the glow pass.
    if (round) {
      f013(5);
    }
    f003(kTexture, kLedGlow);
    if (round) {
      // Both shapes map the glow over the box, but they pass different last two arguments to f052:
      // 1, 1 for the ellipse and 0, 2 for the box.
      f052(2, xs, ys, 1, 1, 1, 1);
    } else {
      f052(2, xs, ys, 1, 1, 0, 2);
    }
    f008(kTexture);
    body(false);
  }
  f009(kTexture);
  f013(2);
  outline_lines(1, 1);
  body(true);
  // The label sits above the lamp: centred over an ellipse, from the left over a box.
  f073(round ? w / 2 : 0, h);
  const std::int32_t alignment = round ? 1 : 0;
  // The label is skipped when it is null, empty or has a negative colour. labelFontIndex stays 0
  // from init unless it is set elsewhere.
  if (self->label != nullptr && self->label[0] != '\0' && self->labelColorIndex >= 0) {
    f013(self->labelColorIndex);
    f075(2);
    f048(static_cast<std::int32_t>(self->labelFontIndex));
    f050(alignment, 0);
    f034(0, 5, self->label, 255);
  }
  f074();
}

HARROW_PANEL_DEFINE_STORAGE_AND_RESET(LED_1, LED_1)

// Highlight_1 ------------------------------------------------------------------------------

void HARROW_PANEL(Highlight_1_init)(Highlight_1* self) {
  if (self == nullptr)
    return;
  *self = Highlight_1{};
  self->width = 150.0f;
  self->height = 50.0f;
  self->visible = 1;
  self->shape = kShapeRectangle;
}

void HARROW_PANEL(Highlight_1_predraw)(Highlight_1*) {}

void HARROW_PANEL(Highlight_1_draw)(Highlight_1* self, std::uint32_t pass) {
  // visible is checked after the pass check, so activeMasks is still captured for a hidden frame.
  if (self == nullptr || !capture_masks_and_check_pass(self->activeMasks, pass) || !self->visible)
    return;
  f056(self->activeMasks);
  switch (self->shape) {
    case kShapeRoundedRectangle:
      draw_rounded_highlight(self->width, self->height);
      break;
    case kShapeEllipse:
      draw_elliptic_highlight(self->width, self->height);
      break;
    default:
      draw_rectangular_highlight(self->width, self->height);
      break;
  }
}

HARROW_PANEL_DEFINE_STORAGE_AND_RESET(Highlight_1, Highlight_1)

}  // extern "C"
