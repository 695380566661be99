/*
 * Checks a caller-supplied font table against its own declared size before anything in it is used,
 * then hands out its texture pages one at a time. open checks the header, the version in the
 * plug-in layout, that the font records and the page descriptors fit, and that every font's glyph
 * array, glyph map and either its image slots or stroke lists fit. It returns nullopt on any
 * failure, so a reader exists only for a table that passed. next_page then yields descriptors in
 * order, and in the standalone layout page bytes follow one another from texture_data_offset, so
 * pages must be read in sequence.
 */
#include "text_attributes/font_table_reader.h"

#include <algorithm>
#include <cstring>

#include "harrow/flavour.h"

namespace {

#if HARROW_PLUGIN_BUILD
using page_descriptor = vgl_plugin_font_texture;
#else
using page_descriptor = vgl_font_texture;
#endif

constexpr std::uint32_t kGlyphAlignment = 4;  // glyph records are read in place as structs

// A byte range of the table, checked before anything in it is read.
class table_bounds {
 public:
  table_bounds(const std::uint8_t* base, std::uint64_t size) : base_(base), size_(size) {}

  // Checking offset first and then comparing length with size - offset avoids wrapping. With size
  // 100, offset 90 and length 20, the test is 20 <= 10, which is false.
  bool contains(std::uint64_t offset, std::uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  template <typename T>
  T read(std::uint64_t offset) const {  // only after contains(offset, sizeof(T))
    T value;
    std::memcpy(&value, base_ + offset, sizeof(T));
    return value;
  }
  std::uint64_t size() const { return size_; }

 private:
  const std::uint8_t* base_;
  std::uint64_t size_;
};

// A glyph_size below the header gives 0 images. Otherwise whole images after the header are
// counted: header + 3 images + 2 spare bytes gives 3.
std::uint32_t image_count(const vgl_font& font) {
  return font.glyph_size < VGL_GLYPH_HEADER_SIZE
             ? 0
             : (font.glyph_size - VGL_GLYPH_HEADER_SIZE) / VGL_GLYPH_IMAGE_SIZE;
}

// Every width slot names an image the glyph records have.
bool slots_valid(const vgl_font& font) {
  const std::uint32_t images = image_count(font);
  return images > 0 &&
         std::all_of(std::begin(font.image_slot), std::end(font.image_slot),
                     [images](std::uint8_t slot) { return slot < images; }) &&
         std::all_of(std::begin(font.halo_slot), std::end(font.halo_slot),
                     [images](std::uint8_t slot) { return slot < images; });
}

bool glyph_map_valid(const vgl_font& font) {
  return std::all_of(std::begin(font.glyph_map), std::end(font.glyph_map),
                     [&font](std::uint16_t glyph) { return glyph < font.glyph_count; });
}

// The strokes of one glyph: a count, then per stroke a head and its points.
bool strokes_fit(const table_bounds& table, std::uint64_t offset) {
  if (!table.contains(offset, sizeof(std::uint32_t))) {
    return false;
  }
  const auto count = table.read<std::uint32_t>(offset);
  offset += sizeof(std::uint32_t);
  for (std::uint32_t s = 0; s < count; ++s) {
    if (!table.contains(offset, sizeof(vgl_stroke_head))) {
      return false;
    }
    const auto head = table.read<vgl_stroke_head>(offset);
    // The point count is widened so the product cannot wrap. Offset is then the stroke's end, and
    // the next stroke's contains call checks its head.
    offset += sizeof(vgl_stroke_head) + std::uint64_t{head.point_count} * sizeof(vgl_stroke_point);
    if (offset > table.size()) {
      return false;
    }
  }
  return true;
}

bool stroke_data_fits(const table_bounds& table, std::uint64_t font_offset, const vgl_font& font) {
  const std::uint64_t glyphs = font_offset + font.glyph_offset;
  for (std::uint32_t g = 0; g < font.glyph_count; ++g) {
    // Reads without a contains check, so this relies on font_valid having already bounded the
    // whole glyph array. That is why it is only called after that check.
    const auto strokes = table.read<std::uint32_t>(glyphs + std::uint64_t{g} * font.glyph_size +
                                                   offsetof(vgl_stroke_glyph, strokes));
    if (!strokes_fit(table, font_offset + font.stroke_offset + strokes)) {
      return false;
    }
  }
  return true;
}

bool font_valid(const table_bounds& table, std::uint64_t font_offset, const vgl_font& font) {
  const bool bitmap = font.kind == VGL_FONT_KIND_BITMAP;
  const std::uint32_t minimum_glyph =
      bitmap ? VGL_GLYPH_HEADER_SIZE + VGL_GLYPH_IMAGE_SIZE : VGL_STROKE_GLYPH_SIZE;
  // The glyph array's bounds are checked before glyph_map_valid and the stroke reads, because the
  // reads index into that array.
  if (font.glyph_count == 0 || font.glyph_size < minimum_glyph || font.glyph_size % kGlyphAlignment != 0 ||
      font.glyph_offset % kGlyphAlignment != 0 ||
      !table.contains(font_offset + font.glyph_offset, std::uint64_t{font.glyph_count} * font.glyph_size) ||
      !glyph_map_valid(font)) {
    return false;
  }
  return bitmap ? slots_valid(font) : stroke_data_fits(table, font_offset, font);
}

bool fonts_valid(const table_bounds& table, const vgl_font* fonts, std::uint32_t font_count) {
  for (std::uint32_t f = 0; f < font_count; ++f) {
    // Each font's glyph_offset and stroke_offset are relative to this record offset.
    const std::uint64_t offset = VGL_FONT_SET_HEADER_SIZE + std::uint64_t{f} * VGL_FONT_RECORD_SIZE;
    if (!font_valid(table, offset, fonts[f])) {
      return false;
    }
  }
  return true;
}

#if HARROW_PLUGIN_BUILD
bool version_valid(const vgl_plugin_font_set* table) {
  return table->version == VGL_PLUGIN_FONT_TABLE_VERSION;
}
#else
bool version_valid(const vgl_font_set*) { return true; }  // the standalone layout has none
#endif

std::uint64_t descriptors_offset(std::uint32_t font_count) {
  return VGL_FONT_SET_HEADER_SIZE + std::uint64_t{font_count} * VGL_FONT_RECORD_SIZE;
}

}  // namespace

vgl_font_table_reader::vgl_font_table_reader(const vgl_loadable_font_set* table)
    : base_(reinterpret_cast<const std::uint8_t*>(table)),
      table_size_(table->table_size),
      font_count_(table->font_count),
      page_count_(std::min(table->texture_count, VGL_FONT_TEXTURE_SLOTS)) {
  if constexpr (!harrow::kPluginBuild) {
    next_page_offset_ = reinterpret_cast<const vgl_font_set*>(table)->texture_data_offset;
  }
}

std::optional<vgl_font_table_reader> vgl_font_table_reader::open(const vgl_loadable_font_set* table) {
  // table_size must cover the header before any other header field is relied on.
  if (table == nullptr || table->table_size < VGL_FONT_SET_HEADER_SIZE || !version_valid(table)) {
    return std::nullopt;
  }
  const table_bounds bounds(reinterpret_cast<const std::uint8_t*>(table), table->table_size);
  const std::uint64_t records = descriptors_offset(table->font_count);
  // records lying within the table also places every font record before it, so reader.fonts() may
  // be read next.
  if (!bounds.contains(records, std::uint64_t{table->texture_count} * sizeof(page_descriptor))) {
    return std::nullopt;
  }
  vgl_font_table_reader reader(table);
  if (!fonts_valid(bounds, reader.fonts(), reader.font_count_)) {
    return std::nullopt;
  }
  return reader;
}

const vgl_font* vgl_font_table_reader::fonts() const {
  return reinterpret_cast<const vgl_font*>(base_ + VGL_FONT_SET_HEADER_SIZE);
}

vgl_font_page vgl_font_table_reader::next_page() {
  const table_bounds bounds(base_, table_size_);
  // This read is unchecked. It stays in the table only while next_page_ is below page_count(),
  // which the descriptor check in open covers.
  const auto descriptor = bounds.read<page_descriptor>(descriptors_offset(font_count_) +
                                                      std::uint64_t{next_page_} * sizeof(page_descriptor));
  ++next_page_;
  vgl_font_page page{descriptor.width, descriptor.height, {}, false};
#if HARROW_PLUGIN_BUILD
  // Here only a null pointer is checked. The bytes are not bounded by table_size.
  if (descriptor.data != nullptr) {
    page.coded = {descriptor.data, descriptor.data_size};
    page.bytes_present = true;
  }
#else
  // Pages whose bytes fall outside the table are marked absent. The offset still advances, so
  // later pages keep their positions.
  if (bounds.contains(next_page_offset_, descriptor.data_size)) {
    page.coded = {base_ + next_page_offset_, descriptor.data_size};
    page.bytes_present = true;
  }
  next_page_offset_ += descriptor.data_size;
#endif
  return page;
}
