#ifndef VGL_TEXT_GLYPHS_GLYPH_RUNS_H
#define VGL_TEXT_GLYPHS_GLYPH_RUNS_H

// Runs of glyphs: alignment on the run measurement, and the two-pass halo protocol that
// gives text a black outline when VGL_LINE_HALO is on.

#include <cstdint>
#include <span>

#include "drawing/text_support.h"
#include "vgl/types.h"

// One aligned run of a bitmap font in `colour`; `slot` as for the glyph.
void glf_draw_bitmap_string(float x, float y, const std::uint16_t* codes, std::uint32_t count,
                            std::uint32_t slot, const vgl_color& colour, bool halo_pass);
// The same run added to `batch`, which the caller flushes (with the colour still current).
void glf_draw_bitmap_string(vgl_glyph_batch& batch, float x, float y, const std::uint16_t* codes,
                            std::uint32_t count, std::uint32_t slot, const vgl_color& colour, bool halo_pass);
// One aligned run of a stroke font, never dashed.
void glf_draw_stroke_string(float x, float y, const std::uint16_t* codes, std::uint32_t count,
                            bool halo_pass);
// The run in the current font, whichever kind it is (slot and colour serve bitmap fonts).
void glf_write_attributed_text(float x, float y, const std::uint16_t* codes, std::uint32_t count,
                               std::uint32_t slot, const vgl_color& colour, bool halo_pass);

// Selects font `font_index` and draws the run: with the halo on, first the halo pass in black,
// then the main pass in the text colour (the halo mode is then 3; the caller restores it).
// NOLINTNEXTLINE(readability-identifier-naming): named as the text layer's interface names it
void glfWriteAttributedText(float x, float y, std::int32_t font_index, const std::uint16_t* codes,
                            std::uint32_t count);

// A line of text placed at its own start (before alignment).
struct vgl_placed_run {
  float x;
  float y;
  const std::uint16_t* codes;
  std::uint32_t count;
};

// Whether glfWriteAttributedTextLines can draw the lines in font `font_index` as one batch: a
// bitmap font without the halo, whose single pass leaves no state between the lines that a
// later line depends on.
bool glf_runs_share_one_batch(std::int32_t font_index);
// Selects font `font_index` and draws every run in the text colour as glfWriteAttributedText
// draws each, but gathered into one glyph batch: one draw for each stretch of glyphs on one
// font page across all the runs. Only where glf_runs_share_one_batch holds.
// NOLINTNEXTLINE(readability-identifier-naming): named as the text layer's interface names it
void glfWriteAttributedTextLines(std::span<const vgl_placed_run> runs, std::int32_t font_index);

// The same for text split into lines by carriage returns and line feeds (the line-feed count
// and the line table of the context hold the split afterwards).
// NOLINTNEXTLINE(readability-identifier-naming): named as the text layer's interface names it
void glfWriteAttributedTextMultiline(float x, float y, std::int32_t font_index, const std::uint16_t* codes,
                                     std::uint32_t count);

#endif
