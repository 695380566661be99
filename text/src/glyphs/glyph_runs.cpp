/*
 * Draws strings of glyph codes in the current font, as one line or as lines split at carriage
 * returns. The entry points select the font and, when halo mode is on, first draw a black halo
 * pass at the base slot plus kVglSlotAboveBase. They then switch the halo mode to
 * VGL_LINE_AT_HALO_WIDTH and draw the main pass in the text colour. Bitmap runs start from an
 * aligned origin snapped to device pixels and use the run cache when it can serve them, otherwise
 * they are drawn glyph by glyph into a batch. Stroke runs are drawn undashed.
 */
#include "glyphs/glyph_runs.h"

#include <array>
#include <span>
#include <utility>

#include "drawing/run_cache.h"
#include "drawing/text_support.h"
#include "glyphs/glyph_drawing.h"
#include "glyphs/glyph_geometry.h"
#include "glyphs/text_context.h"
#include "layout/line_placement.h"
#include "layout/line_split.h"
#include "layout/measure.h"
#include "state/statemachine.h"
#include "vgl/appearance.h"
#include "vgl/font.h"

namespace {

// Opaque black is used for the halo, and also as the text colour when no colour table exists.
constexpr vgl_color kHaloColour = {0.0f, 0.0f, 0.0f, 1.0f};

bool is_bitmap_font(const vgl_font& font) { return font.kind == VGL_FONT_KIND_BITMAP; }

// Copy of the text colour's table entry (the last entry for an index outside the table).
vgl_color text_colour(const vgl_statemachine& sm) {
  const vgl_resource_state& r = sm.resources;
  if (r.colors == nullptr || r.color_count == 0) {
    return kHaloColour;
  }
  const std::int32_t index = sm.text.text_color_index;
  const bool inside = index >= 0 && static_cast<std::uint32_t>(index) < r.color_count;
  return r.colors[inside ? static_cast<std::uint32_t>(index) : r.color_count - 1];
}

// Start of an aligned run: the anchor minus the alignment share of the run's size.
struct pen {
  float x;
  float y;
};
// With align_factor_x 0.5 and a run 40 wide, an anchor at x 100 starts the run at 80. The y offset
// works the same way with the run height.
pen aligned_start(const vgl_statemachine& sm, float x, float y, const std::uint16_t* codes,
                  std::uint32_t count) {
  const vgl_run_size size = vgl_measure_run(vgl_current_font(sm), {codes, count}, vgl_current_text_scale(sm));
  return {x - sm.text.align_factor_x * size.width, y - sm.text.align_factor_y * size.height};
}

// The run's glyphs with ink and their pen positions in font pixels, for the run cache.
std::size_t run_glyphs(const vgl_font& font, std::span<const std::uint16_t> codes, std::uint8_t image,
                       std::array<vgl_run_glyph, kVglRunCacheMaxCodes>& glyphs) {
  float pen = 0.0f;
  std::size_t count = 0;
  for (const std::uint16_t code : codes) {
    const vgl_glyph& glyph = vgl_glyph_of(font, code);
    const vgl_glyph_image& drawn = vgl_glyph_image_or_plain(font, glyph, image);
    if (drawn.pixel_width != 0 && drawn.pixel_height != 0) {
      glyphs[count++] = {&drawn, pen};
    }
    pen += glyph.advance;
  }
  return count;
}

// Draws the run from the run cache when it holds it (composing it on its second sighting).
// Only runs on the pixel grid are cached, and not the main pass that keeps only the glyphs'
// solid core over a halo: the alpha test of the composed coverage would not keep the same
// pixels.
bool draw_cached_run(vgl_glyph_batch& batch, const vgl_vertex& origin, std::span<const std::uint16_t> codes,
                     std::uint32_t slot, bool halo_pass) {
  const vgl_statemachine& sm = vgl_state();
  vgl_pixel_grid grid{};
  // A false return sends the caller to glyph-by-glyph drawing. That happens when the cache is off
  // or the transformation does not map to a pixel grid.
  if (!vgl_text_run_cache_on || !vgl_current_pixel_grid(grid)) {
    return false;
  }
  const vgl_font& font = vgl_current_font(sm);
  const vgl_image_choice choice = vgl_choose_glyph_image(font, slot, halo_pass);
  if (!halo_pass && sm.appearance.halo_mode != VGL_HALO_OFF && !choice.slot_has_halo_image) {
    return false;
  }
  const vgl_text_scale scale = vgl_current_text_scale(sm);
  // The key holds the device pixels per font pixel, so the same text at another scale or
  // transformation is a separate entry.
  const vgl_run_key key{&font, choice.image, codes, scale.x * grid.pixels_per_unit_x,
                        scale.y * grid.pixels_per_unit_y};
  const vgl_run_lookup found = vgl_find_run(key);
  const vgl_cached_run* run = found.run;
  // The first sighting yields neither a run nor compose; composing can still yield null, which
  // also falls back to per-glyph drawing.
  if (found.compose) {
    std::array<vgl_run_glyph, kVglRunCacheMaxCodes> glyphs;
    const std::size_t count = run_glyphs(font, codes, choice.image, glyphs);
    run = vgl_compose_run(key, std::span<const vgl_run_glyph>(glyphs.data(), count));
  }
  if (run == nullptr) {
    return false;
  }
  batch.flush();  // what is pending lies under the run
  vgl_draw_cached_run(*run, origin.x, origin.y, grid);
  return true;
}

}  // namespace

void glf_draw_bitmap_string(vgl_glyph_batch& batch, float x, float y, const std::uint16_t* codes,
                            std::uint32_t count, std::uint32_t slot, const vgl_color& colour,
                            bool halo_pass) {
  // The colour is set before either path draws.
  vexColor4fv(&colour.red);
  const pen aligned = aligned_start(vgl_state(), x, y, codes, count);
  const vgl_vertex origin = vgl_snap_run_origin(aligned.x, aligned.y);
  if (draw_cached_run(batch, origin, {codes, count}, slot, halo_pass)) {
    return;
  }
  pen p{origin.x, origin.y};
  for (std::uint32_t i = 0; i < count; ++i) {
    // Each glyph moves the pen by its scaled advance; y stays at the snapped baseline.
    p.x += glf_draw_bitmap_character(batch, p.x, p.y, codes[i], slot, halo_pass);
  }
}

void glf_draw_bitmap_string(float x, float y, const std::uint16_t* codes, std::uint32_t count,
                            std::uint32_t slot, const vgl_color& colour, bool halo_pass) {
  // The local batch holds only this run's glyphs.
  vgl_glyph_batch batch;
  glf_draw_bitmap_string(batch, x, y, codes, count, slot, colour, halo_pass);
}

void glf_draw_stroke_string(float x, float y, const std::uint16_t* codes, std::uint32_t count,
                            bool halo_pass) {
  // The undashed scope lasts for the whole run, so every stroke is solid.
  const vgl_undashed_scope solid;
  pen p = aligned_start(vgl_state(), x, y, codes, count);
  for (std::uint32_t i = 0; i < count; ++i) {
    p.x += glf_draw_stroke_character(p.x, p.y, codes[i], halo_pass);
  }
}

void glf_write_attributed_text(float x, float y, const std::uint16_t* codes, std::uint32_t count,
                               std::uint32_t slot, const vgl_color& colour, bool halo_pass) {
  // The font kind picks the path; the colour argument is used only by bitmap runs, as strokes take
  // the colour index.
  if (is_bitmap_font(vgl_current_font(vgl_state()))) {
    glf_draw_bitmap_string(x, y, codes, count, slot, colour, halo_pass);
  } else {
    glf_draw_stroke_string(x, y, codes, count, halo_pass);
  }
}

void glfWriteAttributedText(float x, float y, std::int32_t font_index, const std::uint16_t* codes,
                            std::uint32_t count) {
  // Empty text returns before the font is selected, so the current font is left unchanged.
  if (count == 0) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  const vgl_color colour = text_colour(sm);
  vexSelectFont(font_index);
  // The halo pass comes first, so the main pass draws over it; the mode it leaves behind makes
  // bitmap main passes without halo images keep only the solid core.
  if (sm.appearance.halo_mode != VGL_HALO_OFF) {
    glf_write_attributed_text(x, y, codes, count, sm.text.width_slot_base + kVglSlotAboveBase, kHaloColour,
                              true);
    vgl_set_halo_mode(VGL_LINE_AT_HALO_WIDTH);
  }
  glf_write_attributed_text(x, y, codes, count, sm.text.width_slot_base, colour, false);
}

bool glf_runs_share_one_batch(std::int32_t font_index) {
  const vgl_statemachine& sm = vgl_state();
  return sm.appearance.halo_mode == VGL_HALO_OFF &&
         is_bitmap_font(*vex_get_font(static_cast<std::uint32_t>(font_index)));
}

// Each run is drawn as a bitmap string with no halo pass, the case glf_runs_share_one_batch
// accepts, and all runs share one batch.
void glfWriteAttributedTextLines(std::span<const vgl_placed_run> runs, std::int32_t font_index) {
  vgl_statemachine& sm = vgl_state();
  const vgl_color colour = text_colour(sm);
  vexSelectFont(font_index);
  vgl_glyph_batch batch;
  for (const vgl_placed_run& run : runs) {
    // Runs with no codes are skipped.
    if (run.count != 0) {
      glf_draw_bitmap_string(batch, run.x, run.y, run.codes, run.count, sm.text.width_slot_base, colour,
                             false);
    }
  }
}

namespace {

struct multiline_text {
  float x;
  vgl_multiline_frame frame;
  std::span<const vgl_text_line> entries;
};

// A bitmap font draws each glyph into one batch and snaps each line start to device pixels. A
// stroke font draws undashed strokes.
void draw_multiline_pass(const multiline_text& text, std::uint32_t slot, const vgl_color& colour,
                         bool halo_pass) {
  const vgl_statemachine& sm = vgl_state();
  const vgl_font& font = vgl_current_font(sm);
  const float sx = vgl_current_text_scale(sm).x;
  const float align_x = sm.text.align_factor_x;
  if (is_bitmap_font(font)) {
    vexColor4fv(&colour.red);
    vgl_glyph_batch batch;
    vgl_walk_multiline(
        text.entries, text.x, text.frame, align_x, font, sx,
        [&](std::uint16_t code, float x, float y) {
          return glf_draw_bitmap_character(batch, x, y, code, slot, halo_pass);
        },
        [](float x, float y) {
          const vgl_vertex origin = vgl_snap_run_origin(x, y);
          return std::pair{origin.x, origin.y};
        });
    return;
  }
  const vgl_undashed_scope solid;
  vgl_walk_multiline(
      text.entries, text.x, text.frame, align_x, font, sx,
      [&](std::uint16_t code, float x, float y) { return glf_draw_stroke_character(x, y, code, halo_pass); });
}

}  // namespace

void glfWriteAttributedTextMultiline(float x, float y, std::int32_t font_index, const std::uint16_t* codes,
                                     std::uint32_t count) {
  if (count == 0) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  const vgl_codes text{codes, count};
  const vgl_text_scale scale = vgl_current_text_scale(sm);
  // Height and line gap are measured with the font at font_index before it is selected, so
  // placement does not depend on the previous font.
  const vgl_font& measured = *vex_get_font(static_cast<std::uint32_t>(font_index));
  const float height = vgl_measure_height(measured, text, scale.y);
  const float gap = vgl_measure_line_gap(measured, text, scale.y);
  const vgl_color colour = text_colour(sm);
  vexSelectFont(font_index);

  // The line entries live in the shared sm.text.lines table, so the walk must finish before
  // anything else splits text again.
  const vgl_split_result split = vgl_split_at_carriage_returns(text, sm.text.lines);
  sm.text.line_feed_count = static_cast<std::int32_t>(split.line_feed_count);
  // vgl_place_multiline places the block vertically from the entry count, line-feed count, height,
  // gap and the vertical alignment factor and code.
  const multiline_text lines{x,
                             vgl_place_multiline(y, split.entry_count, split.line_feed_count, height, gap,
                                                 {sm.text.align_factor_y, sm.text.align_code_y}),
                             std::span<const vgl_text_line>(sm.text.lines.data(), split.entry_count)};
  if (sm.appearance.halo_mode != VGL_HALO_OFF) {
    // The halo pass uses the same line placement as the main pass, so the halo lies under the
    // glyphs.
    draw_multiline_pass(lines, sm.text.width_slot_base + kVglSlotAboveBase, kHaloColour, true);
    vgl_set_halo_mode(VGL_LINE_AT_HALO_WIDTH);
  }
  draw_multiline_pass(lines, sm.text.width_slot_base, colour, false);
}
