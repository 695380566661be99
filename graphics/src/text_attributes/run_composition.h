#ifndef VGL_TEXT_ATTRIBUTES_RUN_COMPOSITION_H
#define VGL_TEXT_ATTRIBUTES_RUN_COMPOSITION_H

// Composing a run of glyph quads into one texture on the CPU, so that the run is drawn as a
// few large quads instead of one small quad a glyph.
//
// The composed run gives exactly the bytes of the glyph quads drawn one by one when:
// - every glyph quad lies on whole device pixels and maps texel for pixel onto its font page
//   (no scaling, no rotation), so each pixel inside a quad takes one texel unfiltered, and the
//   composed texture, sampled nearest at texel centres, gives the same texel;
// - no pixel takes an inked texel from two glyphs (blending twice differs from once);
// - a pixel the composed quad covers outside every glyph, or where a glyph's texel is 0,
//   takes alpha 0, which the blend leaves unchanged and the solid-core alpha test discards,
//   as it does inside a glyph quad with a 0 texel;
// - the pixels covered do not depend on how the geometry is cut: no clip plane is on, and no
//   static sequence is being recorded (which would keep the texture's later contents).
// Anything else is left to the glyph quads.

#include <cstdint>
#include <span>

// Replaces the `pages.size()` glyph quads in the context's vertex and texture-coordinate
// buffers (corners lower-left, upper-left, upper-right, lower-right; quad i cut from font page
// `pages[i]`) by the quads of their composed run, with its texture uploaded and bound, and
// returns the number of vertices to draw. Returns 0 and leaves the buffers as they are when the
// run cannot be composed exactly, is too short to gain, or composition is switched off.
std::int32_t vgl_compose_glyph_quads(std::span<const std::uint32_t> pages);

#endif
