#ifndef VGL_INTERNAL_DRAWING_RUN_CACHE_H
#define VGL_INTERNAL_DRAWING_RUN_CACHE_H

// The text run cache. A run of bitmap glyphs drawn again with the same codes, font, glyph
// image and device pixels per texel, on the pixel grid (its origin snapped to a whole device
// pixel, the transformation neither turning nor scaling), is composed once on the CPU into a
// texture of its own, pixel for pixel as its glyph quads would cover the device: each pixel
// whose centre a glyph quad covers gets the glyph's coverage sampled as GL samples it (linear,
// at the pixel centre), overlapping glyphs combined as their blends combine. The texture is an
// alpha texture cut to the run's ink, drawn as one quad of whole pixels, sampled nearest,
// anywhere on the grid and in any colour, and blended as a glyph quad is (the colour is still
// the current GL colour). A run is composed on its second sighting, so text that changes every
// frame costs only the look-up.
//
// What a cached run costs is llvmpipe's: one draw and a few microseconds set-up per frame,
// then about 5 ns for every pixel of the quad (with the drawable's depth and stencil buffer),
// whatever the texture's format or filter; hence the quad holds the ink and nothing more.
//
// Runs off the grid (turned or scaled) are drawn glyph by glyph: a texture in texel space drawn
// under the transformation spreads each glyph's edge texels past its quad's edges by linear
// filtering, where the glyph quads clip them (up to half a texel's coverage, 127 levels).
//
// Bounded: kVglRunCacheEntries runs and kVglRunCacheMaxTexels texels, the least recently used
// dropped first. Loading fonts empties it; a new context (vglInit) starts with it empty; a
// viewport or projection with other device pixels per texel makes other runs. Nothing is
// allocated per frame: runs are composed in the context's texture work buffer from font pages
// decoded once per process.

#include <cstdint>
#include <span>

#include "drawing/text_support.h"
#include "state/run_cache_state.h"
#include "vgl/font.h"

// On: runs are drawn from the cache as above. Off (the default): every run is drawn glyph by
// glyph, which is also the reference the cached pictures are checked against. Off by default
// because the cache does not speed the panel's frame up measurably, and a run's first frame
// (glyph quads) and later ones (the composed run) differ by up to 2 levels, so two frames
// with the same inputs would no longer be the same bytes.
extern bool vgl_text_run_cache_on;

// Device pixels per drawing unit along each axis, when the current transformation keeps runs on
// the pixel grid (see vgl_snap_run_origin); false otherwise.
struct vgl_pixel_grid {
  float pixels_per_unit_x;
  float pixels_per_unit_y;
};
bool vgl_current_pixel_grid(vgl_pixel_grid& grid);

// A run of glyphs of one font, each drawn with its image `image`, at the given device pixels
// per glyph texel.
struct vgl_run_key {
  const vgl_font* font;
  std::uint8_t image;
  std::span<const std::uint16_t> codes;
  float pixels_per_texel_x;
  float pixels_per_texel_y;
};

// One glyph of a run to compose: its image and its pen position from the run's origin, in
// glyph texels (font pixels).
struct vgl_run_glyph {
  const vgl_glyph_image* image;
  float pen_x;
};

// The cached run of `key` or, when this is its second sighting, nothing with `compose` set:
// the caller then offers the run's glyphs to vgl_compose_run. Null without `compose` when the
// run is new (it is remembered) or cannot be cached.
struct vgl_run_lookup {
  const vgl_cached_run* run;
  bool compose;
};
vgl_run_lookup vgl_find_run(const vgl_run_key& key);

// Composes the run of `key` from `glyphs` (in drawing order) into its texture. Null when it
// cannot (a glyph on a page the cache does not hold, a run too large, no work buffer).
const vgl_cached_run* vgl_compose_run(const vgl_run_key& key, std::span<const vgl_run_glyph> glyphs);

// Draws the run with its origin at (x, y), a whole device pixel of `grid`, in the current
// colour, blended as glyph quads are. No primitive may be open and no glyph batch pending.
void vgl_draw_cached_run(const vgl_cached_run& run, float x, float y, const vgl_pixel_grid& grid);

// Empties the cache and records where the loaded fonts' pages lie (vgluLoadFonts).
void vgl_reset_run_cache(const vgl_run_cache_page* pages, std::size_t page_count);

#endif
