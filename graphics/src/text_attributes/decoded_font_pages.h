#ifndef VGL_TEXT_ATTRIBUTES_DECODED_FONT_PAGES_H
#define VGL_TEXT_ATTRIBUTES_DECODED_FONT_PAGES_H

// Font pages decoded to one alpha byte a texel and kept for the life of the process, for
// composing cached text runs on the CPU. A page is decoded on first use; the font tables are
// the program's own data, so the store holds at most their few pages.

#include <cstdint>
#include <span>

#include "state/run_cache_state.h"

// The texels of `page` (row 0 at t = 0), or an empty span when it has no coded bytes. Safe
// from several drawing threads at once.
std::span<const std::uint8_t> vgl_decoded_font_page(const vgl_run_cache_page& page);

#endif
