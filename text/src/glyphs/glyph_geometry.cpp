/*
 * Works out the geometry that glyph drawing needs. It picks which image of a bitmap glyph a pass
 * draws and falls back to image 0 for an index the glyph record does not hold. It also builds a
 * glyph's quad corners with matching texture coordinates. For stroke glyphs it computes vertex
 * heights: the ends and vertical turning points of each stroke that is not a line loop move
 * outward by 0.6 times the y scale.
 */
#include "glyphs/glyph_geometry.h"

#include <algorithm>

#include "vgl/math.h"

namespace {

// Line-loop strokes are closed, so they have no ends to lengthen and their points keep the stored
// height.
constexpr std::uint16_t kLineLoopMode = 3;
// The growth constant is the float 0.6 used in double arithmetic.
constexpr double kStrokeGrowth = static_cast<double>(0.6f);

// The images follow a fixed-size header in each glyph record. A record no larger than the header
// holds none, so every lookup then uses image 0.
std::uint32_t image_count(const vgl_font& font) {
  return font.glyph_size > VGL_GLYPH_HEADER_SIZE
             ? (font.glyph_size - VGL_GLYPH_HEADER_SIZE) / VGL_GLYPH_IMAGE_SIZE
             : 0;
}

enum class stroke_end { kNone, kRaise, kLower };

// Whether point i is an end or a vertical turning point of its stroke, and which way it grows.
stroke_end growth_at(std::span<const vgl_stroke_point> points, std::size_t i, float sy) {
  const std::size_t n = points.size();
  if (n < 2) {
    return stroke_end::kNone;  // nothing to compare with
  }
  const float here = points[i].y * sy;
  if (i == 0) {
    const float next = points[1].y * sy;
    // A level end, equal within vgluFloatIsEqual, has no vertical direction to grow along.
    if (vgluFloatIsEqual(here, next))
      return stroke_end::kNone;
    return next - here > 0.0f ? stroke_end::kLower : stroke_end::kRaise;
  }
  const float previous = points[i - 1].y * sy;
  if (i == n - 1) {
    if (vgluFloatIsEqual(here, previous))
      return stroke_end::kNone;
    return here - previous > 0.0f ? stroke_end::kRaise : stroke_end::kLower;
  }
  const float next = points[i + 1].y * sy;
  // The product is negative only where the direction changes. Points on a monotone or flat stretch
  // get a zero or positive product and stay unmoved.
  if ((next - here) * (here - previous) < 0.0f) {
    return here - previous > 0.0f ? stroke_end::kRaise : stroke_end::kLower;
  }
  return stroke_end::kNone;
}

}  // namespace

vgl_image_choice vgl_choose_glyph_image(const vgl_font& font, std::uint32_t slot, bool halo_pass) {
  // Callers pass base + kVglSlotAboveBase for the halo pass and the base for the main pass, so
  // both passes read the same table entry. Indices past the last slot clamp to it.
  const std::uint32_t s =
      std::min<std::uint32_t>(halo_pass ? slot : slot + kVglSlotAboveBase, VGL_WIDTH_SLOT_COUNT - 1);
  const std::uint8_t halo_image = font.halo_slot[s];
  if (halo_pass) {
    // The halo pass uses the halo image when the slot has one, and otherwise the plain image of
    // the same slot.
    return {halo_image != 0 ? halo_image : font.image_slot[s], halo_image != 0};
  }
  return {font.image_slot[s], halo_image != 0};
}

const vgl_glyph_image& vgl_glyph_image_or_plain(const vgl_font& font, const vgl_glyph& glyph,
                                                std::uint8_t index) {
  // An index beyond the record's images falls back to image 0, the plain image.
  return vgl_glyph_images(&glyph)[index < image_count(font) ? index : 0];
}

vgl_glyph_quad vgl_glyph_quad_at(const vgl_glyph_image& image, float x, float y, vgl_text_scale scale) {
  // The corners run (x0,y0), (x0,y1), (x1,y1), (x1,y0), and the texture coordinates follow the
  // same order, so s0/t0 maps to the offset corner.
  const float x0 = x + image.x_offset * scale.x;
  const float y0 = y + image.y_offset * scale.y;
  const float y1 = y0 + image.pixel_height * scale.y;
  const float x1 = x0 + image.pixel_width * scale.x;
  return {{{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}},
          {{{image.s0, image.t0}, {image.s0, image.t1}, {image.s1, image.t1}, {image.s1, image.t0}}}};
}

float vgl_stroke_point_y(std::span<const vgl_stroke_point> points, std::size_t i, std::uint16_t mode,
                         float pen_y, float sy) {
  const float stored = points[i].y * sy;
  const stroke_end end = mode == kLineLoopMode ? stroke_end::kNone : growth_at(points, i, sy);
  // The growth is computed in double and the result narrowed to float, so it is the float 0.6
  // times sy, not exactly 0.6.
  const double grown = kStrokeGrowth * sy;
  switch (end) {
    case stroke_end::kRaise:
      return static_cast<float>(pen_y + stored + grown);
    case stroke_end::kLower:
      return static_cast<float>(pen_y + stored - grown);
    default:
      return pen_y + stored;
  }
}
