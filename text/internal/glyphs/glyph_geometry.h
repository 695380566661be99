#ifndef VGL_TEXT_GLYPHS_GLYPH_GEOMETRY_H
#define VGL_TEXT_GLYPHS_GLYPH_GEOMETRY_H

// Where a glyph's quad or strokes go, before anything is drawn.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "layout/glyph_metrics.h"
#include "state/vertex_state.h"

// Width slots of a bitmap font: the text's slot is the width slot base + 2.
inline constexpr std::uint8_t kVglSlotAboveBase = 2;

// Which image of a bitmap glyph a pass draws. `slot` is what the callers pass: the width
// slot base in the main pass, the base + 2 in the halo pass, so both use the same slot.
struct vgl_image_choice {
  std::uint8_t image;
  bool slot_has_halo_image;
};
vgl_image_choice vgl_choose_glyph_image(const vgl_font& font, std::uint32_t slot, bool halo_pass);

// One textured quad: lower-left, upper-left, upper-right, lower-right, as a triangle fan.
struct vgl_glyph_quad {
  std::array<vgl_vertex, 4> vertices;
  std::array<vgl_vertex, 4> texcoords;
};
vgl_glyph_quad vgl_glyph_quad_at(const vgl_glyph_image& image, float x, float y, vgl_text_scale scale);

// The image `index` of a bitmap glyph, or image 0 when the record has no such image.
const vgl_glyph_image& vgl_glyph_image_or_plain(const vgl_font& font, const vgl_glyph& glyph,
                                                std::uint8_t index);

// Calls `visit(mode, points)` for every stroke of a stroke glyph, in order.
template <typename Visit>
void vgl_for_each_stroke(const vgl_font& font, const vgl_glyph& glyph, Visit&& visit) {
  const auto& stroke_glyph = reinterpret_cast<const vgl_stroke_glyph&>(glyph);
  const std::byte* data =
      reinterpret_cast<const std::byte*>(&font) + font.stroke_offset + stroke_glyph.strokes;
  const std::uint32_t stroke_count = *reinterpret_cast<const std::uint32_t*>(data);
  data += sizeof(std::uint32_t);
  for (std::uint32_t s = 0; s < stroke_count; ++s) {
    const auto& head = *reinterpret_cast<const vgl_stroke_head*>(data);
    data += sizeof(vgl_stroke_head);
    const auto* points = reinterpret_cast<const vgl_stroke_point*>(data);
    visit(head.mode, std::span<const vgl_stroke_point>(points, head.point_count));
    data += sizeof(vgl_stroke_point) * head.point_count;
  }
}

// The y of stroke point `i` drawn with its pen at height `pen_y`. Open strokes grow by 0.6
// units of sy at their ends and at their vertical turning points, so that wide lines with
// flat ends still cover the glyph's full height; closed loops and single points stay as
// stored, and a horizontal end is not extended.
float vgl_stroke_point_y(std::span<const vgl_stroke_point> points, std::size_t i, std::uint16_t mode,
                         float pen_y, float sy);

#endif
