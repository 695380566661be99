// The text run cache: look-up with least-recently-used replacement, composition of a run's
// glyph images into one alpha texture cut to its ink, and the run's one quad.

#include "drawing/run_cache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "state/statemachine.h"
#include "text_attributes/decoded_font_pages.h"
#include "textures/gl_upload.h"
#include "vgl/appearance.h"

bool vgl_text_run_cache_on = false;

namespace {

constexpr std::uint32_t kOpaque = 255;
// A run's texels are device pixels, drawn one for one.
constexpr vgl_gl_sampling kRunSampling{GL_CLAMP, GL_NEAREST};

std::uint32_t run_hash(const vgl_run_key& key) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  const auto mix = [&h](std::uint32_t v) { h = (h ^ v) * 16777619u; };
  mix(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key.font)));
  mix(key.image);
  mix(std::bit_cast<std::uint32_t>(key.pixels_per_texel_x));
  mix(std::bit_cast<std::uint32_t>(key.pixels_per_texel_y));
  for (const std::uint16_t code : key.codes) {
    mix(code);
  }
  return h;
}

bool same_run(const vgl_cached_run& run, const vgl_run_key& key, std::uint32_t hash) {
  return run.font == key.font && run.hash == hash && run.image == key.image &&
         run.pixels_per_texel_x == key.pixels_per_texel_x &&
         run.pixels_per_texel_y == key.pixels_per_texel_y && run.code_count == key.codes.size() &&
         std::equal(key.codes.begin(), key.codes.end(), run.codes.begin());
}

std::uint32_t texels_of(const vgl_cached_run& run) {
  return run.composed ? std::uint32_t{run.width} * run.height : 0;
}

void forget(vgl_run_cache_state& cache, vgl_cached_run& run) {
  cache.texel_count -= texels_of(run);
  run.font = nullptr;
  run.composed = false;
}

// A free entry, else the least recently used one, emptied (its texture name kept).
vgl_cached_run& free_entry(vgl_run_cache_state& cache) {
  vgl_cached_run* oldest = &cache.runs[0];
  for (vgl_cached_run& run : cache.runs) {
    if (run.font == nullptr) {
      return run;
    }
    if (run.last_use < oldest->last_use) {
      oldest = &run;
    }
  }
  forget(cache, *oldest);
  return *oldest;
}

// Drops composed runs, least recently used first, until `texels` more fit the budget.
void make_room(vgl_run_cache_state& cache, std::uint32_t texels, const vgl_cached_run& keep) {
  while (cache.texel_count + texels > kVglRunCacheMaxTexels) {
    vgl_cached_run* oldest = nullptr;
    for (vgl_cached_run& run : cache.runs) {
      if (run.composed && &run != &keep && (oldest == nullptr || run.last_use < oldest->last_use)) {
        oldest = &run;
      }
    }
    if (oldest == nullptr) {
      return;
    }
    forget(cache, *oldest);
  }
}

// The texel rectangle of an image on its page, when its texture coordinates cut exactly its
// pixel size from the page.
struct texel_rect {
  std::int32_t x;
  std::int32_t y;
};
bool page_rect(const vgl_glyph_image& image, const vgl_run_cache_page& page, texel_rect& rect) {
  const double x0 = static_cast<double>(image.s0) * page.width;
  const double y0 = static_cast<double>(image.t0) * page.height;
  const double x1 = static_cast<double>(image.s1) * page.width;
  const double y1 = static_cast<double>(image.t1) * page.height;
  rect = {static_cast<std::int32_t>(std::lround(x0)), static_cast<std::int32_t>(std::lround(y0))};
  constexpr double kSlack = 1e-3;
  return std::abs(x0 - rect.x) < kSlack && std::abs(y0 - rect.y) < kSlack &&
         std::abs(x1 - (rect.x + image.pixel_width)) < kSlack &&
         std::abs(y1 - (rect.y + image.pixel_height)) < kSlack && rect.x >= 0 && rect.y >= 0 &&
         static_cast<std::uint32_t>(rect.x) + image.pixel_width <= page.width &&
         static_cast<std::uint32_t>(rect.y) + image.pixel_height <= page.height;
}

// A glyph quad on the device, relative to the run's origin.
struct device_quad {
  float x0;
  float y0;
  float x1;
  float y1;
};
device_quad quad_of(const vgl_run_glyph& g, const vgl_run_key& key) {
  const float x0 = (g.pen_x + static_cast<float>(g.image->x_offset)) * key.pixels_per_texel_x;
  const float y0 = static_cast<float>(g.image->y_offset) * key.pixels_per_texel_y;
  return {x0, y0, x0 + static_cast<float>(g.image->pixel_width) * key.pixels_per_texel_x,
          y0 + static_cast<float>(g.image->pixel_height) * key.pixels_per_texel_y};
}

// The whole device pixels holding every glyph quad.
struct pixel_box {
  std::int32_t left;
  std::int32_t bottom;
  std::int32_t right;
  std::int32_t top;
};
pixel_box box_of(std::span<const vgl_run_glyph> glyphs, const vgl_run_key& key) {
  float left = std::numeric_limits<float>::max();
  float bottom = left;
  float right = std::numeric_limits<float>::lowest();
  float top = right;
  for (const vgl_run_glyph& g : glyphs) {
    const device_quad q = quad_of(g, key);
    left = std::min(left, q.x0);
    bottom = std::min(bottom, q.y0);
    right = std::max(right, q.x1);
    top = std::max(top, q.y1);
  }
  return {static_cast<std::int32_t>(std::floor(left)), static_cast<std::int32_t>(std::floor(bottom)),
          static_cast<std::int32_t>(std::ceil(right)), static_cast<std::int32_t>(std::ceil(top))};
}

// The pixels [first, last) whose centres lie in [from, to), the rasteriser's rule for an edge
// through a centre (the lower edge covers it, the upper does not).
struct pixel_span {
  std::int32_t first;
  std::int32_t last;
};
pixel_span centres_in(float from, float to) {
  return {static_cast<std::int32_t>(std::ceil(from - 0.5f)), static_cast<std::int32_t>(std::ceil(to - 0.5f))};
}

// Where linear sampling reads along one axis: the texel below the sample and the weight of the
// one above, rounded to 8 bits as the rasteriser filters 8-bit textures (this rounding and the
// blend's leave the composed run within 2 levels of the glyph quads, run_cache_test).
struct linear_tap {
  std::int32_t below;
  std::uint32_t weight;
};
linear_tap tap_at(float texel) {
  constexpr float kWeightSteps = 256.0f;
  const auto fixed = static_cast<std::int32_t>(std::nearbyint((texel - 0.5f) * kWeightSteps));
  return {fixed >> 8, static_cast<std::uint32_t>(fixed & 0xFF)};
}

// The page's coverage at texel coordinates (u, v), filtered linearly as GL_CLAMP does: the
// coordinates clamped to the page, texels beyond its edges the (transparent) border.
std::uint32_t sample(std::span<const std::uint8_t> texels, const vgl_run_cache_page& page, float u, float v) {
  const linear_tap tu = tap_at(std::clamp(u, 0.0f, static_cast<float>(page.width)));
  const linear_tap tv = tap_at(std::clamp(v, 0.0f, static_cast<float>(page.height)));
  const auto texel = [&](std::int32_t x, std::int32_t y) -> std::uint32_t {
    if (x < 0 || y < 0 || x >= static_cast<std::int32_t>(page.width) ||
        y >= static_cast<std::int32_t>(page.height)) {
      return 0;
    }
    return texels[static_cast<std::size_t>(y) * page.width + static_cast<std::size_t>(x)];
  };
  const auto lerp = [](std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    return (a * (256 - w) + b * w + 128) >> 8;
  };
  return lerp(lerp(texel(tu.below, tv.below), texel(tu.below + 1, tv.below), tu.weight),
              lerp(texel(tu.below, tv.below + 1), texel(tu.below + 1, tv.below + 1), tu.weight), tv.weight);
}

// A glyph over what is there, as GL's blend of one glyph quad over another combines their
// coverage: a + b - a b.
std::uint8_t over(std::uint8_t below, std::uint32_t above) {
  const std::uint32_t b = below;
  return static_cast<std::uint8_t>((above * kOpaque + b * (kOpaque - above) + kOpaque / 2) / kOpaque);
}

// Covers `out` (the box's pixels, zeroed) with every glyph as its quad covers the device.
// False when a glyph's page or texels are not at hand.
bool paint_glyphs(const vgl_run_key& key, std::span<const vgl_run_glyph> glyphs, const pixel_box& box,
                  std::uint8_t* out) {
  const vgl_run_cache_state& cache = vgl_state().run_cache;
  const auto width = static_cast<std::size_t>(box.right - box.left);
  for (const vgl_run_glyph& g : glyphs) {
    const vgl_glyph_image& image = *g.image;
    if (image.texture_index >= kVglRunCachePages) {
      return false;
    }
    const vgl_run_cache_page& page = cache.pages[image.texture_index];
    const std::span<const std::uint8_t> texels = vgl_decoded_font_page(page);
    texel_rect rect{};
    if (texels.empty() || !page_rect(image, page, rect)) {
      return false;
    }
    const device_quad q = quad_of(g, key);
    const pixel_span columns = centres_in(q.x0, q.x1);
    const pixel_span rows = centres_in(q.y0, q.y1);
    for (std::int32_t y = rows.first; y < rows.last; ++y) {
      const float v =
          static_cast<float>(rect.y) + (static_cast<float>(y) + 0.5f - q.y0) / key.pixels_per_texel_y;
      std::uint8_t* row = out + static_cast<std::size_t>(y - box.bottom) * width;
      for (std::int32_t x = columns.first; x < columns.last; ++x) {
        const float u =
            static_cast<float>(rect.x) + (static_cast<float>(x) + 0.5f - q.x0) / key.pixels_per_texel_x;
        std::uint8_t& pixel = row[x - box.left];
        pixel = over(pixel, sample(texels, page, u, v));
      }
    }
  }
  return true;
}

// The smallest box holding every covered pixel of the `width` x `height` coverage at
// `pixels`, relative to it; empty (right == left) when nothing is covered. The pixels around
// the ink are transparent and leave the frame as it is, but llvmpipe would shade each of them:
// the glyph images' margins make a run's box a tenth to a quarter larger than its ink.
pixel_box ink_box(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height) {
  pixel_box ink{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 0, 0};
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels + std::size_t{y} * width;
    for (std::uint32_t x = 0; x < width; ++x) {
      if (row[x] != 0) {
        ink.left = std::min(ink.left, static_cast<std::int32_t>(x));
        ink.right = std::max(ink.right, static_cast<std::int32_t>(x) + 1);
        ink.bottom = std::min(ink.bottom, static_cast<std::int32_t>(y));
        ink.top = std::max(ink.top, static_cast<std::int32_t>(y) + 1);
      }
    }
  }
  return ink.right > ink.left ? ink : pixel_box{0, 0, 0, 0};
}

// Moves the `ink` box of the `width` wide coverage at `pixels` to its start, rows packed
// (each row moves to a lower address than it came from, so nothing unread is overwritten).
void pack_box(std::uint8_t* pixels, std::uint32_t width, const pixel_box& ink) {
  const auto ink_width = static_cast<std::size_t>(ink.right - ink.left);
  for (std::int32_t y = ink.bottom; y < ink.top; ++y) {
    std::memmove(pixels + static_cast<std::size_t>(y - ink.bottom) * ink_width,
                 pixels + static_cast<std::size_t>(y) * width + static_cast<std::size_t>(ink.left),
                 ink_width);
  }
}

}  // namespace

vgl_run_lookup vgl_find_run(const vgl_run_key& key) {
  vgl_statemachine& sm = vgl_state();
  vgl_run_cache_state& cache = sm.run_cache;
  if (!vgl_text_run_cache_on || key.codes.empty() || key.codes.size() > kVglRunCacheMaxCodes ||
      sm.vertices.static_sequence_recording != 0) {
    return {nullptr, false};
  }
  const std::uint32_t hash = run_hash(key);
  ++cache.clock;
  for (vgl_cached_run& run : cache.runs) {
    if (run.font != nullptr && same_run(run, key, hash)) {
      run.last_use = cache.clock;
      return run.composed ? vgl_run_lookup{&run, false} : vgl_run_lookup{nullptr, true};
    }
  }
  vgl_cached_run& run = free_entry(cache);
  run.font = key.font;
  run.hash = hash;
  run.image = key.image;
  run.pixels_per_texel_x = key.pixels_per_texel_x;
  run.pixels_per_texel_y = key.pixels_per_texel_y;
  run.code_count = static_cast<std::uint16_t>(key.codes.size());
  std::copy(key.codes.begin(), key.codes.end(), run.codes.begin());
  run.composed = false;
  run.last_use = cache.clock;
  return {nullptr, false};
}

const vgl_cached_run* vgl_compose_run(const vgl_run_key& key, std::span<const vgl_run_glyph> glyphs) {
  vgl_statemachine& sm = vgl_state();
  vgl_run_cache_state& cache = sm.run_cache;
  const std::uint32_t hash = run_hash(key);
  const auto found = std::find_if(cache.runs.begin(), cache.runs.end(), [&](const vgl_cached_run& run) {
    return run.font != nullptr && !run.composed && same_run(run, key, hash);
  });
  if (found == cache.runs.end() || glyphs.empty()) {
    return nullptr;
  }
  const pixel_box box = box_of(glyphs, key);
  const auto width = static_cast<std::uint32_t>(box.right - box.left);
  const auto height = static_cast<std::uint32_t>(box.top - box.bottom);
  const std::size_t work_bytes =
      std::size_t{sm.sizes.texture_buffer_width} * sm.sizes.texture_buffer_height * 4;
  if (width > kVglRunMaxWidth || height > kVglRunMaxHeight || std::size_t{width} * height > work_bytes ||
      sm.textures.work_buffer == nullptr) {
    return nullptr;
  }
  std::uint8_t* pixels = sm.textures.work_buffer;
  std::memset(pixels, 0, std::size_t{width} * height);
  if (!paint_glyphs(key, glyphs, box, pixels)) {
    return nullptr;
  }
  const pixel_box ink = ink_box(pixels, width, height);
  pack_box(pixels, width, ink);
  const auto ink_width = static_cast<std::uint32_t>(ink.right - ink.left);
  const auto ink_height = static_cast<std::uint32_t>(ink.top - ink.bottom);
  make_room(cache, ink_width * ink_height, *found);
  if (ink_width != 0) {
    found->texture =
        vgl_upload_gl_texture(found->texture, {GL_ALPHA, ink_width, ink_height, pixels}, kRunSampling);
  }
  found->width = static_cast<std::uint16_t>(ink_width);
  found->height = static_cast<std::uint16_t>(ink_height);
  found->left = static_cast<std::int16_t>(box.left + ink.left);
  found->bottom = static_cast<std::int16_t>(box.bottom + ink.bottom);
  found->composed = true;
  cache.texel_count += ink_width * ink_height;
  return &*found;
}

bool vgl_current_pixel_grid(vgl_pixel_grid& grid) {
  const vgl_transform_state& t = vgl_state().transform;
  const vgl_matrix& m = t.matrix;
  grid = {m[0] * t.half_viewport_width, m[5] * t.half_viewport_height};
  const bool axis_aligned = m[1] == 0.0f && m[4] == 0.0f;
  const bool unscaled = t.scale_x == 1.0f && t.scale_y == 1.0f;
  return axis_aligned && unscaled && grid.pixels_per_unit_x > 0.0f && grid.pixels_per_unit_y > 0.0f &&
         std::isfinite(grid.pixels_per_unit_x) && std::isfinite(grid.pixels_per_unit_y);
}

void vgl_draw_cached_run(const vgl_cached_run& run, float x, float y, const vgl_pixel_grid& grid) {
  if (run.width == 0) {
    return;  // no ink: its glyph quads would leave every pixel as it is
  }
  vgl_statemachine& sm = vgl_state();
  vexBindTexture(run.texture);
  sm.text.bound_font_texture_index = VGL_NO_FONT;  // the next glyph binds its page again
  const float x0 = x + static_cast<float>(run.left) / grid.pixels_per_unit_x;
  const float y0 = y + static_cast<float>(run.bottom) / grid.pixels_per_unit_y;
  const float x1 = x + static_cast<float>(run.left + run.width) / grid.pixels_per_unit_x;
  const float y1 = y + static_cast<float>(run.bottom + run.height) / grid.pixels_per_unit_y;
  // An alpha texture blended as a glyph quad is: the texture environment the glyphs leave set
  // stays as it is.
  vex_draw_textured_quad({{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}}, {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
                         vgl_quad_blend::kCoverage);
}

void vgl_reset_run_cache(const vgl_run_cache_page* pages, std::size_t page_count) {
  vgl_run_cache_state& cache = vgl_state().run_cache;
  for (vgl_cached_run& run : cache.runs) {
    forget(cache, run);
  }
  cache.texel_count = 0;
  cache.pages = {};
  std::copy_n(pages, std::min(page_count, cache.pages.size()), cache.pages.begin());
}
