/*
 * Wraps a FreeType library and face behind FreeTypeFace so that the rest of the tool sees only
 * pixel-unit metrics and 4-bit bitmaps. The constructor opens the file and refuses non-scalable
 * faces; set_pixel_size must be called before size_metrics or render, as both read the face's
 * current size. render loads and rasterises one glyph index and copies the grey coverage out,
 * quantised, before the next load reuses FreeType's glyph slot.
 */
#include "freetype_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>

namespace fontgen {

namespace {

// FreeType positions are 26.6 fixed point: 832 becomes 13 pixels.
float from_26_6(FT_Pos value) { return static_cast<float>(value) / 64.0f; }

// FreeType's 8-bit coverage to 4 bits, rounded to the nearest level.
std::uint8_t quantise_alpha(unsigned char coverage) {
  // Coverage 255 gives 15, 128 gives 8 and 0 gives 0.
  return static_cast<std::uint8_t>((coverage * 15u + 127u) / 255u);
}

}  // namespace

struct FreeTypeFace::Handles {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The face is released before the library that owns it.
  ~Handles() {
    if (face != nullptr)
      FT_Done_Face(face);
    if (library != nullptr)
      FT_Done_FreeType(library);
  }
};

// handles_ is built before the body runs, so when a check below throws its destructor still
// releases whatever was opened.
FreeTypeFace::FreeTypeFace(const std::string& path) : handles_(std::make_unique<Handles>()), path_(path) {
  if (FT_Init_FreeType(&handles_->library) != 0)
    throw std::runtime_error("cannot initialise FreeType");
  if (FT_New_Face(handles_->library, path.c_str(), 0, &handles_->face) != 0)
    throw std::runtime_error("cannot open font file " + path);
  if (!FT_IS_SCALABLE(handles_->face))
    throw std::runtime_error("font file " + path + " holds no scalable face");
}

FreeTypeFace::~FreeTypeFace() = default;

std::string FreeTypeFace::family_name() const {
  // FreeType may leave the names null; an empty string is returned then, which check_face in main
  // then rejects.
  return handles_->face->family_name != nullptr ? handles_->face->family_name : "";
}

std::string FreeTypeFace::style_name() const {
  return handles_->face->style_name != nullptr ? handles_->face->style_name : "";
}

void FreeTypeFace::set_pixel_size(std::uint32_t pixels) {
  // Width 0 tells FreeType to take the width from the height, giving square pixels.
  if (FT_Set_Pixel_Sizes(handles_->face, 0, pixels) != 0)
    throw std::runtime_error("cannot set pixel size " + std::to_string(pixels) + " on " + path_);
}

SizeMetrics FreeTypeFace::size_metrics() const {
  const FT_Size_Metrics& metrics = handles_->face->size->metrics;
  return {from_26_6(metrics.ascender), from_26_6(metrics.descender), from_26_6(metrics.height),
          from_26_6(metrics.max_advance)};
}

std::uint32_t FreeTypeFace::glyph_index(std::uint32_t code) const {
  return FT_Get_Char_Index(handles_->face, code);
}

RenderedGlyph FreeTypeFace::render(std::uint32_t glyph_index) const {
  FT_Face face = handles_->face;
  if (FT_Load_Glyph(face, glyph_index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
    throw std::runtime_error("cannot render glyph " + std::to_string(glyph_index) + " of " + path_);
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  // Only a bitmap with pixels must be 8-bit grey; an empty one, as for a space, passes whatever
  // its mode.
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0 && bitmap.width > 0)
    throw std::runtime_error("glyph " + std::to_string(glyph_index) + " did not render to 8-bit grey");

  RenderedGlyph glyph;
  glyph.advance = from_26_6(slot->advance.x);
  // An empty bitmap leaves the box zero, so has_ink is false and only the advance is kept.
  if (bitmap.rows == 0 || bitmap.width == 0)
    return glyph;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.columns = static_cast<int>(bitmap.width);
  glyph.rows = static_cast<int>(bitmap.rows);
  glyph.alpha.reserve(std::size_t{bitmap.width} * bitmap.rows);
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    // Rows are pitch bytes apart, which may exceed the width through padding, so each row start is
    // computed from the pitch rather than the width.
    const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    for (unsigned column = 0; column < bitmap.width; ++column)
      glyph.alpha.push_back(quantise_alpha(line[column]));
  }
  return glyph;
}

}  // namespace fontgen
