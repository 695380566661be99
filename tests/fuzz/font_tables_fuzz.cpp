// Fonts in the graphics context under arbitrary input:
//  - most inputs: character decoding walks a string in any encoding and never steps past its 0;
//  - one in four: a one-font table (the default font) with patched bytes: whatever the table
//    reader accepts can be read everywhere the text code reads it (every glyph reached
//    through the glyph map, its images or its strokes) without leaving the table.
// Strings and tables live in heap blocks of exactly their size, so the sanitizer sees any
// read past them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "state/statemachine.h"
#include "text_attributes/default_font.h"
#include "text_attributes/font_table_reader.h"
#include "vgl/font.h"

namespace {

void walk_string(std::uint8_t encoding, const std::uint8_t* data, std::size_t size) {
  static vgl_statemachine* context = [] {
    auto* sm = new vgl_statemachine{};
    glob_pr_vglStatemachine = sm;  // the decoder reads only the encoding
    return sm;
  }();
  context->text.encoding = encoding;
  auto text = std::make_unique<char[]>(size + 1);
  std::memcpy(text.get(), data, size);
  text[size] = 0;
  const char* end = text.get() + std::strlen(text.get());
  for (const char* p = text.get(); *p != 0;) {
    std::uint16_t code = 0;
    const std::uint16_t consumed = vex_get_char_index(&code, p);
    if (consumed == 0 || consumed > 6)
      __builtin_trap();
    p += consumed;
    if (p > end)
      __builtin_trap();
  }
}

// Regions of the table worth patching, most of which is the glyph map.
std::size_t patch_offset(std::uint8_t region, std::uint16_t position, std::size_t size) {
  constexpr std::size_t kHeadEnd = VGL_FONT_SET_HEADER_SIZE + offsetof(vgl_font, glyph_map);
  constexpr std::size_t kRecordsEnd = VGL_FONT_SET_HEADER_SIZE + VGL_FONT_RECORD_SIZE;
  switch (region % 3) {
    case 0:
      return position % kHeadEnd;  // header and font fields
    case 1:
      return kRecordsEnd + position % (size - kRecordsEnd);  // glyph and strokes
    default:
      return kHeadEnd + position % (kRecordsEnd - kHeadEnd);  // glyph map
  }
}

volatile float sink;

void read_strokes(const std::uint8_t* font, std::uint32_t stroke_offset, std::uint32_t strokes) {
  const std::uint8_t* p = font + stroke_offset + strokes;
  std::uint32_t count = 0;
  std::memcpy(&count, p, sizeof count);
  p += sizeof count;
  for (std::uint32_t s = 0; s < count; ++s) {
    vgl_stroke_head head{};
    std::memcpy(&head, p, sizeof head);
    p += sizeof head;
    for (std::uint16_t i = 0; i < head.point_count; ++i, p += sizeof(vgl_stroke_point)) {
      vgl_stroke_point point{};
      std::memcpy(&point, p, sizeof point);
      sink = point.x + point.y;
    }
  }
}

// Everything the glyph code may read of one font: each glyph the map reaches, once.
void read_font(const vgl_font& font) {
  std::vector<bool> reached(VGL_GLYPH_MAP_SIZE);
  for (std::uint16_t number : font.glyph_map)
    reached[number] = true;
  for (std::uint32_t number = 0; number < VGL_GLYPH_MAP_SIZE; ++number) {
    if (!reached[number])
      continue;
    const vgl_glyph* glyph = vgl_font_glyph(&font, number);
    sink = glyph->advance + glyph->width + glyph->height + glyph->line_gap;
    if (font.kind == VGL_FONT_KIND_BITMAP) {
      for (std::uint32_t slot = 0; slot < VGL_WIDTH_SLOT_COUNT; ++slot) {
        sink = vgl_glyph_images(glyph)[font.image_slot[slot]].s1 +
               vgl_glyph_images(glyph)[font.halo_slot[slot]].t1;
      }
    } else {
      read_strokes(reinterpret_cast<const std::uint8_t*>(&font), font.stroke_offset,
                   reinterpret_cast<const vgl_stroke_glyph*>(glyph)->strokes);
    }
  }
}

void patched_table(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kTableSize = sizeof(vgl_default_font_set);
  auto block = std::make_unique<std::uint8_t[]>(kTableSize);
  std::memcpy(block.get(), &vex_default_font, kTableSize);
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    const auto position = static_cast<std::uint16_t>(data[i + 1] | data[i + 2] << 8);
    block[patch_offset(data[i], position, kTableSize)] = data[i + 3];
  }
  auto* table = reinterpret_cast<vgl_font_set*>(block.get());
  if (table->table_size > kTableSize)
    table->table_size = kTableSize;  // the block is all there is
  const auto reader = vgl_font_table_reader::open(table);
  if (!reader)
    return;
  for (std::uint32_t f = 0; f < reader->font_count(); ++f)
    read_font(reader->fonts()[f]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2)
    return 0;
  // Table inputs cost a pass over 65536 map entries each: one input in four is a table.
  if (data[0] % 4 == 0) {
    patched_table(data + 1, size - 1);
  } else {
    walk_string(data[1] % 4, data + 2, size - 2);
  }
  return 0;
}
