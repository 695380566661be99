// fontgen: builds the font table of harrow from Liberation Sans Regular.
//
//   fontgen --font LiberationSans-Regular.ttf --table font_table.bin --pages font_pages.raw
//
// --table receives the table in the standalone layout; --pages the four texture pages as
// packed before run-length coding (rows bottom first, two 4-bit pixels per byte), which the
// tests compare against the decoded table. The output depends only on the font file and the
// FreeType version.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "font_source.h"
#include "freetype_face.h"
#include "harrow/fonts/font_catalogue.h"
#include "harrow/fonts/page_rle.h"
#include "shelf_packer.h"
#include "table_writer.h"
#include "texture_pages.h"

namespace {

using namespace fontgen;
namespace catalogue = harrow::fonts;

// Empty pixels kept right of and above every image on a page.
constexpr std::uint32_t kGutter = 1;

struct Options {
  std::string font;
  std::string table;
  std::string pages;
};

Options parse_options(int argc, char** argv) {
  Options options;
  // Every flag takes the next argument as its value; a repeated flag keeps its last value.
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc)
      throw std::runtime_error("missing value after " + flag);
    const std::string value = argv[++i];
    if (flag == "--font")
      options.font = value;
    else if (flag == "--table")
      options.table = value;
    else if (flag == "--pages")
      options.pages = value;
    else
      throw std::runtime_error("unknown option " + flag);
  }
  // All three paths are required; there are no defaults.
  if (options.font.empty() || options.table.empty() || options.pages.empty())
    throw std::runtime_error("usage: fontgen --font FILE.ttf --table OUT --pages OUT");
  return options;
}

void check_face(const FreeTypeFace& face, const std::string& path) {
  // Only the catalogue's family in its Regular style is accepted, so the table always comes from
  // the expected face.
  if (face.family_name() != catalogue::kFamilyName || face.style_name() != "Regular")
    throw std::runtime_error(path + " is " + face.family_name() + " " + face.style_name() + ", not " +
                             std::string(catalogue::kFamilyName) + " Regular");
}

bool fits_int16(int value) { return value >= INT16_MIN && value <= INT16_MAX; }

// The record is filled in the vgl_glyph_image field order: signed 16-bit offset, 16-bit size,
// page, then the texture box as fractions of the page side.
vgl_glyph_image image_record(const Bitmap& bitmap, const Placement& placement, std::uint32_t side) {
  // An empty image, as for a space, gets an all-zero record.
  if (bitmap.empty())
    return {};
  if (!fits_int16(bitmap.left) || !fits_int16(bitmap.bottom))
    throw std::runtime_error("glyph image offset out of the 16-bit range");
  const auto coordinate = [side](std::uint32_t pixel) {
    // Texture coordinates are fractions of the page side: pixel 64 on a 512-pixel page gives
    // 0.125.
    return static_cast<float>(pixel) / static_cast<float>(side);
  };
  const auto columns = static_cast<std::uint32_t>(bitmap.columns);
  const auto rows = static_cast<std::uint32_t>(bitmap.rows);
  return {static_cast<std::int16_t>(bitmap.left),
          static_cast<std::int16_t>(bitmap.bottom),
          static_cast<std::uint16_t>(columns),
          static_cast<std::uint16_t>(rows),
          placement.page,
          coordinate(placement.x),
          coordinate(placement.y),
          coordinate(placement.x + columns),
          coordinate(placement.y + rows)};
}

// Places the font's images on the pages and turns its glyphs into table records.
TableFont place_font(const FontSource& source, ShelfPacker& packer, TexturePages& pages) {
  std::vector<ImageSize> sizes;
  // Sizes are listed glyph by glyph, plain then halo, so entry 2 * glyph + k of the placements
  // belongs to image k of that glyph; the loop below walks them in this same order through next.
  for (const FontGlyph& glyph : source.glyphs)
    for (const Bitmap& image : glyph.images)
      sizes.push_back({static_cast<std::uint32_t>(image.columns), static_cast<std::uint32_t>(image.rows)});
  // All fonts share one packer, so each font's group goes after what earlier fonts used.
  const auto placements = packer.place_group(sizes);
  if (!placements)
    throw std::runtime_error("the glyph images of " + source.name + " do not fit on " +
                             std::to_string(pages.count()) + " pages");

  TableFont font{source.name, source.metrics, {}};
  std::size_t next = 0;
  for (const FontGlyph& glyph : source.glyphs) {
    vgl_bitmap_glyph record{};
    // Every glyph of a font carries the same line gap, taken from the font's metrics.
    record.metrics = {glyph.code, glyph.width, glyph.height, glyph.advance, source.line_gap()};
    for (std::size_t k = 0; k < glyph.images.size(); ++k, ++next) {
      // Zero-size images get a zero placement from the packer and blit skips them.
      pages.blit((*placements)[next], glyph.images[k]);
      record.images[k] = image_record(glyph.images[k], (*placements)[next], pages.side());
    }
    font.glyphs.push_back(record);
  }
  return font;
}

CodedPage code_page(const std::vector<std::uint8_t>& packed, std::uint32_t side) {
  // Each coded page is decoded again at once and compared byte for byte, so a coder fault stops
  // the run instead of shipping a broken table.
  CodedPage page{side, side, catalogue::encode_page_rle(packed)};
  std::vector<std::uint8_t> decoded(packed.size());
  const auto result = catalogue::decode_page_rle(page.coded, decoded);
  // The decode must neither overflow, nor fall short of the page size, nor differ in any byte.
  if (result.overflowed || result.written != packed.size() || decoded != packed)
    throw std::logic_error("a coded page does not decode to its pixels");
  return page;
}

// Writes through a temporary file so that a failed run never leaves a partial output that
// the build would take as up to date.
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    // An output that cannot be opened also makes the flush fail, so that case throws too.
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
      throw std::runtime_error("cannot write " + temporary);
  }
  // Replaces any existing output in one step, only after the whole file was written.
  std::filesystem::rename(temporary, path);
}

void run(const Options& options) {
  const auto start = std::chrono::steady_clock::now();
  FreeTypeFace face(options.font);
  check_face(face, options.font);

  ShelfPacker packer(catalogue::kPageSide, catalogue::kPageCount, kGutter);
  TexturePages pages(catalogue::kPageSide, catalogue::kPageCount);
  std::vector<TableFont> fonts;
  // Pixel sizes are rendered and placed in catalogue order, which fixes both the font order in the
  // table and where each font lands on the pages.
  for (std::uint32_t pixel_size : catalogue::kPixelSizes)
    fonts.push_back(place_font(render_font(face, pixel_size), packer, pages));

  std::vector<CodedPage> coded;
  std::vector<std::uint8_t> packed_pages;
  // All pages are packed and coded, used or not, so the page count in the table always equals the
  // catalogue's.
  for (std::uint32_t k = 0; k < pages.count(); ++k) {
    const std::vector<std::uint8_t> packed = pages.packed(k);
    packed_pages.insert(packed_pages.end(), packed.begin(), packed.end());
    // The raw packed pages are kept side by side in page order for the pages output the tests
    // compare against.
    coded.push_back(code_page(packed, pages.side()));
  }

  const std::vector<std::uint8_t> table = write_font_table(fonts, coded);
  const auto* header = reinterpret_cast<const vgl_font_set*>(table.data());
  // The page data offset is also fixed in the catalogue; a table laid out differently stops the
  // run before any file is written.
  if (header->texture_data_offset != catalogue::kTextureDataOffset)
    throw std::logic_error("page data starts at " + std::to_string(header->texture_data_offset) +
                           " instead of " + std::to_string(catalogue::kTextureDataOffset));
  // Both files are written only after every check passed.
  write_file(options.table, table);
  write_file(options.pages, packed_pages);

  const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
  std::printf("fontgen: %zu fonts, %u of %u pages used, coded pages", fonts.size(), packer.pages_used(),
              pages.count());
  for (const CodedPage& page : coded)
    std::printf(" %zu", page.coded.size());
  std::printf(" bytes, table %zu bytes, %.2f s\n", table.size(), elapsed.count());
}

}  // namespace

int main(int argc, char** argv) {
  try {
    run(parse_options(argc, argv));
    return 0;
  } catch (const std::exception& error) {
    // Any failure, from options to FreeType to layout, ends up here with exit status 1.
    std::fprintf(stderr, "fontgen: %s\n", error.what());
    return 1;
  }
}
