// vgluLoadFonts in a real GL context, built into the program's and the plug-in's test
// programs: each loads its own copy of the shipped fonts. The GL textures are compared with
// the pages the generator packed (before run-length coding), so the table's coding, the
// decoder and the upload are checked end to end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "harrow/flavour.h"
#include "harrow/fonts/font_catalogue.h"
#include "harrow/fonts/font_table_data.h"
#include "shipped_fonts.h"
#include "texture_fixture.h"
#include "vgl/font.h"
#include "vgl/primitives.h"

namespace harrow::testing {
namespace {

namespace catalogue = harrow::fonts;
using Bytes = std::vector<std::uint8_t>;

// The four pages as the generator packed them, one alpha byte per pixel.
const std::vector<Bytes>& expected_pages() {
  // Built once on first use and cached for every test. Each packed byte holds two 4-bit alpha
  // values, high nibble first. Multiplying by 17 spreads 0..15 over 0..255: byte 0xA3 gives 170
  // then 51.
  static const std::vector<Bytes> pages = [] {
    std::ifstream in(FONT_PAGES_RAW, std::ios::binary);
    const Bytes packed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<Bytes> alpha(catalogue::kPageCount);
    // The size check sits in the loop condition, so a file of the wrong length leaves every page
    // empty. The first test's size assertion then fails instead of reading past the buffer.
    for (std::size_t p = 0;
         p < alpha.size() && packed.size() == catalogue::kPageCount * catalogue::kPackedPageBytes; ++p) {
      for (std::size_t i = 0; i < catalogue::kPackedPageBytes; ++i) {
        const std::uint8_t byte = packed[p * catalogue::kPackedPageBytes + i];
        alpha[p].push_back(static_cast<std::uint8_t>((byte >> 4) * 17));
        alpha[p].push_back(static_cast<std::uint8_t>((byte & 0x0F) * 17));
      }
    }
    // Each page ends up with twice kPackedPageBytes alpha bytes.
    return alpha;
  }();
  return pages;
}

class FontLoadingTest : public TextureContextTest {
 protected:
  // Each page the loader skips is reported as one VGL_ERR_LOAD_FONTS entry with value 1. A refused
  // table gives a single entry with value 0 instead.
  std::vector<vgl_error_entry> skipped_pages(std::size_t count) const {
    return std::vector<vgl_error_entry>(count, vgl_error_entry{VGL_ERR_LOAD_FONTS, 1});
  }
  // Counts the texture slots holding a nonzero name. A skipped or unloaded page leaves its slot at
  // 0.
  std::size_t loaded_page_count() const {
    const auto& names = statemachine_->resources.font_texture_names;
    return static_cast<std::size_t>(
        std::count_if(names.begin(), names.end(), [](std::uint32_t n) { return n != 0; }));
  }
  // The state expected after a refused or null table: no loaded fonts, no page textures, and index
  // 0 and the current font falling back to the default font with no font index selected.
  void expect_only_default_font() {
    EXPECT_EQ(state().resources.font_count, 0u);
    EXPECT_EQ(state().resources.fonts, nullptr);
    EXPECT_EQ(loaded_page_count(), 0u);
    EXPECT_EQ(vex_get_font(0), getDefaultFont());
    EXPECT_EQ(state().text.current_font, getDefaultFont());
    EXPECT_EQ(state().text.current_font_index, VGL_NO_FONT);
  }
};

// Without the full-size first page the comparisons below would be meaningless, so it is asserted
// first.
TEST_F(FontLoadingTest, ShippedFontsGiveFourTexturesHoldingTheGeneratedPages) {
  ASSERT_EQ(expected_pages().front().size(), std::size_t{1024} * 1024) << FONT_PAGES_RAW;
  const vgl_loadable_font_set* table = shipped_table();
  vgluLoadFonts(table);
  ASSERT_EQ(errors().count, 0u);
  EXPECT_EQ(state().resources.font_count, 6u);
  // The font records follow the 16-byte header. The loaded fonts are expected to point into the
  // caller's table itself, record by record.
  const auto* first_font =
      reinterpret_cast<const vgl_font*>(reinterpret_cast<const std::uint8_t*>(table) + 16);
  for (std::uint32_t f = 0; f < 6; ++f) {
    EXPECT_EQ(vex_get_font(f), first_font + f);
  }
  EXPECT_STREQ(vex_get_font(5)->name, "Liberation Sans52");
  // An index at or past font_count falls back to the default font.
  EXPECT_EQ(vex_get_font(6), getDefaultFont());
  // Loading must leave no texture bound.
  EXPECT_EQ(state().appearance.bound_gl_texture, kVglNoBoundGlTexture);

  const auto& names = state().resources.font_texture_names;
  ASSERT_EQ(loaded_page_count(), 4u);
  for (std::size_t page = 0; page < 4; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const TextureImage gl = read_texture(names[page], GL_ALPHA, 1);
    ASSERT_EQ(gl.width, 1024);
    ASSERT_EQ(gl.height, 1024);
    const Bytes& expected = expected_pages()[page];
    // A mismatch is reported by the index of the first differing alpha byte.
    const auto mismatch = std::mismatch(gl.bytes.begin(), gl.bytes.end(), expected.begin());
    EXPECT_TRUE(mismatch.first == gl.bytes.end())
        << "first differing pixel " << (mismatch.first - gl.bytes.begin());
    EXPECT_EQ(texture_parameter(names[page], GL_TEXTURE_WRAP_S), GL_CLAMP);
    EXPECT_EQ(texture_parameter(names[page], GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  }
}

// Loading a real table first shows that a null table afterwards unloads it rather than being
// ignored.
TEST_F(FontLoadingTest, NullTableLeavesOnlyTheDefaultFont) {
  vgluLoadFonts(shipped_table());
  vgluLoadFonts(nullptr);
  EXPECT_EQ(errors().count, 0u);
  expect_only_default_font();
}

// Loading between vglBegin and vglEnd is refused as a whole (value 0) and loads nothing.
TEST_F(FontLoadingTest, RefusedInsideAPrimitive) {
  begin_frame();
  vglBegin(VGL_POLYGON);
  vgluLoadFonts(shipped_table());
  vglEnd();
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_LOAD_FONTS, 0}}));
  expect_only_default_font();
}

// A buffer half as wide as the 1024-wide pages makes every page too big, while the font records
// are unaffected.
class FontLoadingSmallBufferTest : public FontLoadingTest {
 protected:
  std::uint32_t buffer_width() const override { return 512; }
  std::uint32_t buffer_height() const override { return 1024; }
};

// Pages that do not fit the work buffer are skipped in both builds; the fonts still load.
TEST_F(FontLoadingSmallBufferTest, PagesWiderThanTheBufferAreSkipped) {
  vgluLoadFonts(shipped_table());
  EXPECT_EQ(error_list(), skipped_pages(4));
  EXPECT_EQ(state().resources.font_count, 6u);
  EXPECT_EQ(loaded_page_count(), 0u);
}

TEST_F(FontLoadingTest, WithoutWorkBufferEveryPageIsSkipped) {
  // Reinitialising with default parameters leaves no work buffer. The errors from that are
  // forgotten so only the loader's entries are compared.
  vgl_init_parameters p = default_parameters(surface_size());
  ASSERT_EQ(vglInit(statemachine_.get(), &p), 1);
  forget_errors();
  vgluLoadFonts(shipped_table());
  EXPECT_EQ(error_list(), skipped_pages(4));
  EXPECT_EQ(state().resources.font_count, 6u);
  EXPECT_EQ(loaded_page_count(), 0u);
}

// A copy of the shipped table, exactly table_size bytes long (so the address sanitizer sees
// any read past the table), changed by a case.
struct TableCopy {
  Bytes bytes;
  vgl_loadable_font_set* header() { return reinterpret_cast<vgl_loadable_font_set*>(bytes.data()); }
  vgl_font* font(std::uint32_t f) {
    // Records start after the header, VGL_FONT_RECORD_SIZE bytes apart.
    return reinterpret_cast<vgl_font*>(bytes.data() + VGL_FONT_SET_HEADER_SIZE +
                                       std::size_t{f} * VGL_FONT_RECORD_SIZE);
  }
  std::uint8_t* descriptor(std::uint32_t page) {
    const std::size_t size =
        harrow::kPluginBuild ? sizeof(vgl_plugin_font_texture) : sizeof(vgl_font_texture);
    // Page descriptors follow the six font records. The plug-in descriptor is larger, so the
    // stride depends on the build.
    return bytes.data() + vgl_font_set_textures_offset(6) + page * size;
  }
  std::uint32_t page_size(std::uint32_t page) {
    std::uint32_t size = 0;
    // Read through memcpy because a descriptor inside a byte vector need not be aligned. The
    // data_size offset of the standalone struct is used for both layouts.
    std::memcpy(&size, descriptor(page) + offsetof(vgl_font_texture, data_size), sizeof size);
    return size;
  }
  // End of the glyph records: where the standalone layout's pages start, the end of the
  // plug-in layout's table.
  std::uint32_t glyph_records_end() {
#if HARROW_PLUGIN_BUILD
    return header()->table_size;
#else
    return header()->texture_data_offset;
#endif
  }
  void cut_to(std::uint32_t size) {
    bytes.resize(size);
    // Asks for capacity to match the size, so the heap block ends where the table does and the
    // sanitizer can catch overreads.
    bytes.shrink_to_fit();
    // The header's size is kept equal to the buffer, so the loader's own bounds checks face the
    // shortened table.
    header()->table_size = size;
  }
};

TableCopy copy_of_shipped_table() {
  const auto* begin = reinterpret_cast<const std::uint8_t*>(shipped_table());
  // Copies exactly table_size bytes, no more.
  return {Bytes(begin, begin + shipped_table()->table_size)};
}

struct CorruptCase {
  std::string name;
  std::function<void(TableCopy&)> corrupt;
  std::vector<std::size_t> skipped;  // pages skipped with value 1; the whole table refused when empty
  // True when the whole table must be rejected with a single value-0 error.
  bool refused;
};

const std::vector<CorruptCase>& corrupt_cases() {
  static const std::vector<CorruptCase> cases = {
    {"size cuts a font record", [](TableCopy& t) { t.cut_to(16 + 3 * VGL_FONT_RECORD_SIZE); }, {}, true},
    {"size cuts the glyph records", [](TableCopy& t) { t.cut_to(t.glyph_records_end() - 4000); }, {}, true},
    {"font count beyond the table", [](TableCopy& t) { t.header()->font_count = 100; }, {}, true},
    {"page count beyond the table", [](TableCopy& t) { t.header()->texture_count = 200000; }, {}, true},
    {"glyph offset outside the table",
     [](TableCopy& t) { t.font(0)->glyph_offset = t.header()->table_size; },
     {},
     true},
    {"misaligned glyph records", [](TableCopy& t) { t.font(1)->glyph_offset += 2; }, {}, true},
    {"glyph number past the glyph records", [](TableCopy& t) { t.font(2)->glyph_map[0x41] = 656; }, {}, true},
    {"halo slot naming a missing image", [](TableCopy& t) { t.font(4)->halo_slot[3] = 2; }, {}, true},
    {"no glyphs", [](TableCopy& t) { t.font(3)->glyph_count = 0; }, {}, true},
    {"page wider than the work buffer",
     [](TableCopy& t) {
       // Width is the descriptor's first 32-bit field; 2048 exceeds the 1024-wide work buffer.
       const std::uint32_t width = 2048;
       std::memcpy(t.descriptor(0), &width, sizeof width);
     },
     {0},
     false},
    {"page taller than the work buffer",
     [](TableCopy& t) {
       // Height is the next field; 1025 is one row more than the buffer holds.
       const std::uint32_t height = 1025;
       std::memcpy(t.descriptor(2) + 4, &height, sizeof height);
     },
     {2},
     false},
#if HARROW_PLUGIN_BUILD
    {"version other than 660", [](TableCopy& t) { t.header()->version = 661; }, {}, true},
    {"page without data",
     [](TableCopy& t) {
       // A null pointer stored in the data field marks page 1 as having no pixels.
       const std::uint8_t* none = nullptr;
       std::memcpy(t.descriptor(1) + offsetof(vgl_plugin_font_texture, data), &none, sizeof none);
     },
     {1},
     false},
#else
    {"last page cut short",
     [](TableCopy& t) {
       // Pages lie back to back from texture_data_offset, so summing the four sizes gives the end
       // of page 3. Cutting 1000 bytes before it shortens only that page.
       std::uint32_t end = t.header()->texture_data_offset;
       for (std::uint32_t page = 0; page < 4; ++page)
         end += t.page_size(page);
       t.cut_to(end - 1000);
     },
     {3},
     false},
    {"page sizes running past the table",
     [](TableCopy& t) {
       // Page 1 now runs past the table. Pages 2 and 3 start after it, so all three are expected
       // to be skipped.
       const std::uint32_t size = t.page_size(1) + 10'000'000;
       std::memcpy(t.descriptor(1) + offsetof(vgl_font_texture, data_size), &size, sizeof size);
     },
     {1, 2, 3},
     false},
#endif
  };
  return cases;
}

TEST_F(FontLoadingTest, CorruptTablesAreRefusedOrLoseOnlyTheirBadPages) {
  for (const CorruptCase& c : corrupt_cases()) {
    SCOPED_TRACE(c.name);
    TableCopy table = copy_of_shipped_table();
    c.corrupt(table);
    // Unloads whatever the previous case left, so each case starts from only the default font. The
    // errors this produces are forgotten next.
    vgluLoadFonts(nullptr);
    forget_errors();
    vgluLoadFonts(table.header());
    if (c.refused) {
      EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_LOAD_FONTS, 0}}));
      expect_only_default_font();
      continue;
    }
    EXPECT_EQ(error_list(), skipped_pages(c.skipped.size()));
    EXPECT_EQ(state().resources.font_count, 6u);
    for (std::size_t page = 0; page < 4; ++page) {
      const bool skipped = std::find(c.skipped.begin(), c.skipped.end(), page) != c.skipped.end();
      // A page's texture name must be 0 exactly when the case lists it as skipped.
      EXPECT_EQ(state().resources.font_texture_names[page] == 0, skipped) << "page " << page;
    }
  }
}

#if !HARROW_PLUGIN_BUILD
// A page whose code describes far more than the work buffer holds: decoding stops at the
// buffer's end (the sanitizer build checks that nothing is written past it) and the part that
// fits is uploaded.
TEST_F(FontLoadingTest, APageDescribingMoreThanTheBufferStopsAtItsEnd) {
  TableCopy table = copy_of_shipped_table();
  // Masking with ~3 keeps a whole number of four-byte groups: a size of 1003 fills 1000 bytes.
  const std::uint32_t page0_size = table.page_size(0);
  // Every four bytes 11 11 11 11 stand for 0x1111 + 2 bytes of 0x11.
  std::fill_n(table.bytes.begin() + table.header()->texture_data_offset, page0_size & ~3u,
              std::uint8_t{0x11});
  // No error is expected: the overlong page is cut at the buffer's end, not skipped.
  vgluLoadFonts(table.header());
  EXPECT_EQ(errors().count, 0u);
  const TextureImage page0 = read_texture(state().resources.font_texture_names[0], GL_ALPHA, 1);
  // The fill codes far more 0x11 pixels than the page has, so every uploaded pixel is 0x11.
  EXPECT_TRUE(std::all_of(page0.bytes.begin(), page0.bytes.end(), [](std::uint8_t a) { return a == 0x11; }));
  const TextureImage page1 = read_texture(state().resources.font_texture_names[1], GL_ALPHA, 1);
  // Page 1's coded bytes start after page0_size, so they are untouched and must still decode to
  // the generated page.
  EXPECT_TRUE(page1.bytes == expected_pages()[1]);
}
#endif

#if HARROW_PLUGIN_BUILD
// The plug-in's copy holds the program's fonts: records equal but for the glyph offset, which
// moves past the longer (64-bit address) page descriptors, glyph records and pages equal.
TEST(PluginFontTable, HoldsTheProgramsFontsInThePluginLayout) {
  const vgl_font_set* program = harrow::fonts::program_font_table();
  const vgl_plugin_font_set* plugin = harrow::fonts::plugin_font_table();
  // Each plug-in descriptor is longer than the program's by the size difference. Everything after
  // the descriptors moves by that difference times the page count, e.g. four pages move it four
  // times.
  const std::uint32_t shift =
      program->texture_count * (sizeof(vgl_plugin_font_texture) - sizeof(vgl_font_texture));
  EXPECT_EQ(plugin->version, VGL_PLUGIN_FONT_TABLE_VERSION);
  EXPECT_EQ(plugin->font_count, program->font_count);
  EXPECT_EQ(plugin->texture_count, program->texture_count);
  // The plug-in table ends where the program's glyph records end, moved by the shift. Its pages
  // are reached through pointers, not stored after the records.
  EXPECT_EQ(plugin->table_size, program->texture_data_offset + shift);

  const auto* program_fonts = vgl_font_set_fonts(program);
  const auto* plugin_fonts =
      reinterpret_cast<const vgl_font*>(reinterpret_cast<const std::uint8_t*>(plugin) + 16);
  for (std::uint32_t f = 0; f < program->font_count; ++f) {
    SCOPED_TRACE("font " + std::to_string(f));
    const vgl_font& a = program_fonts[f];
    const vgl_font& b = plugin_fonts[f];
    // Every field before glyph_offset must match byte for byte.
    EXPECT_EQ(std::memcmp(&a, &b, offsetof(vgl_font, glyph_offset)), 0);
    EXPECT_EQ(b.glyph_offset, a.glyph_offset + shift);
    EXPECT_EQ(std::memcmp(a.glyph_map, b.glyph_map, sizeof a.glyph_map), 0);
    EXPECT_EQ(
        std::memcmp(vgl_font_glyph(&a, 0), vgl_font_glyph(&b, 0), std::size_t{a.glyph_count} * a.glyph_size),
        0);
  }

  const auto* program_bytes = reinterpret_cast<const std::uint8_t*>(program);
  std::size_t offset = program->texture_data_offset;
  for (std::uint32_t page = 0; page < program->texture_count; ++page) {
    // Copied into a local because the descriptor's position in the table need not suit its
    // alignment.
    vgl_plugin_font_texture descriptor{};
    std::memcpy(&descriptor,
                reinterpret_cast<const std::uint8_t*>(plugin) +
                    vgl_font_set_textures_offset(plugin->font_count) + page * sizeof descriptor,
                sizeof descriptor);
    const vgl_font_texture& original = vgl_font_set_textures(program)[page];
    EXPECT_EQ(descriptor.width, original.width);
    EXPECT_EQ(descriptor.height, original.height);
    ASSERT_EQ(descriptor.data_size, original.data_size);
    ASSERT_NE(descriptor.data, nullptr);
    // Each program page follows the previous one, so offset advances by data_size to find the
    // next.
    EXPECT_EQ(std::memcmp(descriptor.data, program_bytes + offset, original.data_size), 0) << "page " << page;
    offset += original.data_size;
  }
}
#endif

}  // namespace
}  // namespace harrow::testing
