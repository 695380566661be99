/*
 * Computes where multiline and area text start and the signed step between lines, from line
 * height, gap and alignment codes, and measures one multiline entry.
 */
#include "layout/line_placement.h"

namespace {

constexpr std::uint8_t kAlignLeftOrBottom = 0;
constexpr std::uint8_t kAlignCenterOrMiddle = 1;

}  // namespace

vgl_multiline_frame vgl_place_multiline(float y, std::uint32_t entry_count, std::uint32_t line_feeds,
                                        float height, float gap, vgl_vertical_alignment alignment) {
  // One entry with no line feed is one line, only shifted down by the alignment factor times its
  // height.
  if (entry_count == 1 && line_feeds == 0) {
    return {y - alignment.factor * height, 0.0f};
  }
  const float pitch = height + gap;
  const auto feeds = static_cast<float>(line_feeds);
  switch (alignment.code) {
    case kAlignLeftOrBottom:
      return {y + feeds * pitch, pitch};  // the last line sits on y
    // Example: 2 line feeds, height 10, gap 2 (pitch 12) give y + (24 - 12 + 2) * 0.5 = y + 7;
    // with no line feed, y - 5.
    case kAlignCenterOrMiddle:
      // Signed: text split by carriage returns alone has no line feed and is one line high.
      return {y + ((feeds - 1.0f) * pitch + gap) * 0.5f, pitch};
    default:
      // Any other code puts the first line one pitch below y.
      return {y - pitch, pitch};
  }
}

float vgl_multiline_entry_width(const vgl_font& font, vgl_codes entry, float sx) {
  float width = 0.0f;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    // Line feeds add no width; the final code counts with its ink width, every other code with its
    // advance.
    if (entry[i] == kVglLineFeed) {
      continue;
    }
    const vgl_glyph& glyph = vgl_glyph_of(font, entry[i]);
    width += (i + 1 == entry.size() ? glyph.width : glyph.advance) * sx;
  }
  return width;
}

vgl_area_frame vgl_place_area_lines(const vgl_area_box& box, std::uint32_t line_count, float height,
                                    float gap, std::uint8_t align_code_x, std::uint8_t align_code_y) {
  const float pitch = gap + height;
  // Any horizontal code other than 0 and 1 starts at x_max.
  float x = box.x_max;
  if (align_code_x == kAlignLeftOrBottom) {
    x = box.x_min;
  } else if (align_code_x == kAlignCenterOrMiddle) {
    x = (box.x_min + box.x_max) * 0.5f;
  }
  switch (align_code_y) {
    case kAlignLeftOrBottom:
      return {x, box.y_min, pitch, true};
    case kAlignCenterOrMiddle: {
      // Unsigned as the line count is; with no line nothing is drawn.
      const auto lines_above = static_cast<float>(line_count - 1u);
      // Example: y_min 0, box height 100, 3 lines, height 10, gap 2 give (100 + 2 * 12 - 10) * 0.5
      // = 57.
      return {x, box.y_min + (box.height + lines_above * pitch - height) * 0.5f, -pitch, false};
    }
    default:
      // Top: the first line sits one pitch below y_max and later lines step down.
      return {x, box.y_max - pitch, -pitch, false};
  }
}
