#include "text_attributes/run_composition.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "appearance/appearance_internal.h"
#include "clipping/clipping_internal.h"
#include "drawing/text_support.h"
#include "gl/gl_table.h"
#include "state/statemachine.h"
#include "text_attributes/kept_font_pages.h"
#include "vgl/appearance.h"

namespace {

constexpr std::size_t kMaxQuads = kVglVertexCapacity / 4;
// Below this many glyphs the upload costs about what the saved quads would.
constexpr std::size_t kMinComposedQuads = 4;
constexpr std::uint32_t kMinRunTextureSide = 64;
constexpr std::uint32_t kMaxRunTextureSide = 2048;
// A device coordinate this close to a whole pixel is taken as on it (float rounding of the
// transformation); GL places such a corner on the same pixel boundary.
constexpr float kWholePixelTolerance = 1.0f / 1024.0f;
constexpr float kUnitScaleTolerance = 1.0e-5f;

bool g_composition_enabled = true;

// A glyph quad on the device: pixels [x, x + width) x [y, y + height), texels from (u, v) on `page`.
struct glyph_box {
  std::int32_t x;
  std::int32_t y;
  std::int32_t width;
  std::int32_t height;
  std::int32_t u;
  std::int32_t v;
  vgl_kept_font_page page;
};

// Glyphs whose pixel rows overlap, composed side by side into canvas rows [row, row + y1 - y0).
struct band {
  std::int32_t x0;
  std::int32_t x1;
  std::int32_t y0;
  std::int32_t y1;
  std::int32_t row;
};

struct composition_storage {
  std::array<glyph_box, kMaxQuads> boxes;
  std::array<std::uint16_t, kMaxQuads> order;
  std::array<band, kMaxQuads> bands;
  std::vector<std::uint8_t> canvas;  // grows to the largest run and keeps its memory
};

composition_storage& storage() {
  static composition_storage s;
  return s;
}

// device = scale * drawing + offset, along one axis.
struct axis_map {
  float scale;
  float offset;
  float device(float drawing) const { return scale * drawing + offset; }
  float drawing(std::int32_t device) const { return (static_cast<float>(device) - offset) / scale; }
};

bool whole(float value, std::int32_t& out) {
  const float nearest = std::nearbyint(value);
  if (!(std::fabs(value - nearest) <= kWholePixelTolerance) || std::fabs(nearest) > 1.0e6f) {
    return false;
  }
  out = static_cast<std::int32_t>(nearest);
  return true;
}

bool unit(float scale) { return std::fabs(scale - 1.0f) <= kUnitScaleTolerance; }

std::uint32_t power_of_two_at_least(std::uint32_t n) {
  std::uint32_t side = kMinRunTextureSide;
  while (side < n) {
    side *= 2;
  }
  return side;
}

bool clip_plane_on(const vgl_clipping_state& clipping) {
  return std::any_of(clipping.plane_states.begin(), clipping.plane_states.end(),
                     [](std::uint8_t state) { return state == kVglPlaneEnabled; });
}

// Glyph quad i as a box on whole pixels mapped texel for pixel, or false.
bool box_of(const vgl_statemachine& sm, std::size_t i, std::uint32_t page_slot, axis_map mx, axis_map my,
            glyph_box& box) {
  const auto& vs = sm.vertices.vertices;
  const auto& ts = sm.vertices.texcoords;
  const std::size_t at = 4 * i;
  const vgl_vertex lo = vs[at];
  const vgl_vertex hi = vs[at + 2];
  const vgl_vertex tlo = ts[at];
  const vgl_vertex thi = ts[at + 2];
  const bool rectangle = vs[at + 1].x == lo.x && vs[at + 1].y == hi.y && vs[at + 3].x == hi.x &&
                         vs[at + 3].y == lo.y && ts[at + 1].x == tlo.x && ts[at + 1].y == thi.y &&
                         ts[at + 3].x == thi.x && ts[at + 3].y == tlo.y;
  if (!rectangle) {
    return false;
  }
  // A page outside the slots is drawn from page 0, as the binding does.
  const std::uint32_t slot = page_slot < VGL_FONT_TEXTURE_SLOTS ? page_slot : 0;
  box.page = vgl_kept_font_page_at(slot);
  if (box.page.packed == nullptr || sm.resources.font_texture_names[slot] == 0) {
    return false;  // a glyph on a page without texture draws as a plain quad
  }
  std::int32_t x0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y0 = 0;
  std::int32_t y1 = 0;
  std::int32_t u1 = 0;
  std::int32_t v1 = 0;
  const auto width = static_cast<float>(box.page.width);
  const auto height = static_cast<float>(box.page.height);
  if (!whole(mx.device(lo.x), x0) || !whole(mx.device(hi.x), x1) || !whole(my.device(lo.y), y0) ||
      !whole(my.device(hi.y), y1) || !whole(tlo.x * width, box.u) || !whole(thi.x * width, u1) ||
      !whole(tlo.y * height, box.v) || !whole(thi.y * height, v1)) {
    return false;
  }
  box.x = x0;
  box.y = y0;
  box.width = x1 - x0;
  box.height = y1 - y0;
  return box.width > 0 && box.height > 0 && u1 - box.u == box.width && v1 - box.v == box.height &&
         box.u >= 0 && box.v >= 0 && u1 <= static_cast<std::int32_t>(box.page.width) &&
         v1 <= static_cast<std::int32_t>(box.page.height);
}

// Copies the glyph's texels into the canvas; false when a pixel already holds ink.
bool compose_glyph(const glyph_box& box, const band& b, std::uint8_t* canvas, std::size_t stride) {
  const std::int32_t column = box.x - b.x0;
  for (std::int32_t j = 0; j < box.height; ++j) {
    std::uint8_t* row = canvas + static_cast<std::size_t>(b.row + box.y - b.y0 + j) * stride +
                        static_cast<std::size_t>(column);
    const auto v = static_cast<std::uint32_t>(box.v + j);
    for (std::int32_t k = 0; k < box.width; ++k) {
      const std::uint8_t alpha = box.page.alpha(static_cast<std::uint32_t>(box.u + k), v);
      if (alpha == 0) {
        continue;
      }
      if (row[k] != 0) {
        return false;
      }
      row[k] = alpha;
    }
  }
  return true;
}

// The run texture to use next, grown to at least width x height, bound; null when GL gave none.
const vgl_run_texture* run_texture(vgl_statemachine& sm, std::uint32_t width, std::uint32_t height) {
  vgl_text_state& text = sm.text;
  vgl_run_texture& t = text.run_textures[text.next_run_texture % kVglRunTextureCount];
  text.next_run_texture = (text.next_run_texture + 1) % kVglRunTextureCount;
  if (t.name == 0) {
    GLuint name = 0;
    vgl_gl.GenTextures(1, &name);
    t = {name, 0, 0};
    if (name == 0) {
      return nullptr;
    }
  }
  vexBindTexture(t.name);
  if (t.width < width || t.height < height) {
    t.width = std::max(t.width, power_of_two_at_least(width));
    t.height = std::max(t.height, power_of_two_at_least(height));
    vgl_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    vgl_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    vgl_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    vgl_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    vgl_gl.TexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, static_cast<GLsizei>(t.width),
                      static_cast<GLsizei>(t.height), 0, GL_ALPHA, GL_UNSIGNED_BYTE, nullptr);
  }
  return &t;
}

}  // namespace

void vgl_enable_run_composition(bool enabled) { g_composition_enabled = enabled; }

bool vgl_run_composition_enabled() { return g_composition_enabled; }

std::int32_t vgl_compose_glyph_quads(std::span<const std::uint32_t> pages) {
  const std::size_t count = pages.size();
  if (!g_composition_enabled || count < kMinComposedQuads || count > kMaxQuads || !vgl_has_context()) {
    return 0;
  }
  vgl_statemachine& sm = vgl_state();
  if (vgl_recording_static_sequence(sm) || clip_plane_on(sm.clipping)) {
    return 0;
  }
  const vgl_transform_state& t = sm.transform;
  const vgl_matrix& m = t.matrix;
  if (m[1] != 0.0f || m[4] != 0.0f || m[3] != 0.0f || m[7] != 0.0f || m[15] != 1.0f) {
    return 0;  // rotated or projective
  }
  const axis_map mx{m[0] * t.half_viewport_width,
                    (m[12] + 1.0f) * t.half_viewport_width + t.viewport_origin_x};
  const axis_map my{m[5] * t.half_viewport_height,
                    (m[13] + 1.0f) * t.half_viewport_height + t.viewport_origin_y};
  if (!unit(mx.scale) || !unit(my.scale)) {
    return 0;  // a drawing unit is not one device pixel
  }

  composition_storage& s = storage();
  for (std::size_t i = 0; i < count; ++i) {
    if (!box_of(sm, i, pages[i], mx, my, s.boxes[i])) {
      return 0;
    }
    s.order[i] = static_cast<std::uint16_t>(i);
  }
  // Bands: glyphs sorted by their bottom row, a new band wherever a glyph starts above every
  // row of the band so far.
  std::sort(s.order.begin(), s.order.begin() + static_cast<std::ptrdiff_t>(count),
            [&s](std::uint16_t a, std::uint16_t b) { return s.boxes[a].y < s.boxes[b].y; });
  std::size_t band_count = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const glyph_box& box = s.boxes[s.order[k]];
    if (band_count == 0 || box.y >= s.bands[band_count - 1].y1) {
      s.bands[band_count++] = {box.x, box.x + box.width, box.y, box.y + box.height, 0};
      continue;
    }
    band& b = s.bands[band_count - 1];
    b.x0 = std::min(b.x0, box.x);
    b.x1 = std::max(b.x1, box.x + box.width);
    b.y1 = std::max(b.y1, box.y + box.height);
  }
  std::int64_t width = 0;
  std::int64_t rows = 0;
  for (std::size_t b = 0; b < band_count; ++b) {
    s.bands[b].row = static_cast<std::int32_t>(std::min<std::int64_t>(rows, kMaxRunTextureSide));
    width = std::max<std::int64_t>(width, std::int64_t{s.bands[b].x1} - s.bands[b].x0);
    rows += std::int64_t{s.bands[b].y1} - s.bands[b].y0;
  }
  if (width > kMaxRunTextureSide || rows > kMaxRunTextureSide) {
    return 0;
  }
  // Rows of the canvas are whole words apart, as GL reads them by default.
  const std::size_t stride = (static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
  const std::size_t bytes = stride * static_cast<std::size_t>(rows);
  try {
    if (s.canvas.size() < bytes) {
      s.canvas.resize(bytes);
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  std::memset(s.canvas.data(), 0, bytes);
  std::size_t next_band = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const glyph_box& box = s.boxes[s.order[k]];
    while (next_band + 1 < band_count && box.y >= s.bands[next_band + 1].y0) {
      ++next_band;
    }
    if (!compose_glyph(box, s.bands[next_band], s.canvas.data(), stride)) {
      return 0;  // two glyphs ink one pixel
    }
  }

  const vgl_run_texture* texture =
      run_texture(sm, static_cast<std::uint32_t>(stride), static_cast<std::uint32_t>(rows));
  if (texture == nullptr) {
    return 0;
  }
  sm.text.bound_font_texture_index = static_cast<std::uint32_t>(kVglNoFont);  // no font page is bound now
  vgl_gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(stride), static_cast<GLsizei>(rows),
                       GL_ALPHA, GL_UNSIGNED_BYTE, s.canvas.data());

  const auto texture_width = static_cast<float>(texture->width);
  const auto texture_height = static_cast<float>(texture->height);
  auto& vs = sm.vertices.vertices;
  auto& ts = sm.vertices.texcoords;
  for (std::size_t b = 0; b < band_count; ++b) {
    const band& d = s.bands[b];
    const float x0 = mx.drawing(d.x0);
    const float x1 = mx.drawing(d.x1);
    const float y0 = my.drawing(d.y0);
    const float y1 = my.drawing(d.y1);
    const float s1 = static_cast<float>(d.x1 - d.x0) / texture_width;
    const float t0 = static_cast<float>(d.row) / texture_height;
    const float t1 = static_cast<float>(d.row + d.y1 - d.y0) / texture_height;
    const std::size_t at = 4 * b;
    vs[at] = {x0, y0};
    vs[at + 1] = {x0, y1};
    vs[at + 2] = {x1, y1};
    vs[at + 3] = {x1, y0};
    ts[at] = {0.0f, t0};
    ts[at + 1] = {0.0f, t1};
    ts[at + 2] = {s1, t1};
    ts[at + 3] = {s1, t0};
  }
  return static_cast<std::int32_t>(4 * band_count);
}
