#ifndef HARROW_FONTGEN_FREETYPE_FACE_H
#define HARROW_FONTGEN_FREETYPE_FACE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fontgen {

// A rendered glyph at one pixel size. Alpha is quantised to 4 bits (0..15), rows top first.
struct RenderedGlyph {
  int left = 0;  // pen to the left edge of the bitmap, pixels
  int top = 0;   // baseline to the top edge of the bitmap, pixels (y up)
  int columns = 0;
  int rows = 0;
  float advance = 0.0f;             // hinted pen advance, pixels
  std::vector<std::uint8_t> alpha;  // columns * rows values

  bool has_ink() const { return columns > 0 && rows > 0; }
};

// Font-wide metrics of the current pixel size, in pixels.
struct SizeMetrics {
  float ascender = 0.0f;
  float descender = 0.0f;  // negative
  float line_height = 0.0f;
  float max_advance = 0.0f;
};

// One face of a font file, rendered with FreeType's hinting and anti-aliasing.
// Every failure throws std::runtime_error with a message naming the file or the glyph.
class FreeTypeFace {
 public:
  explicit FreeTypeFace(const std::string& path);
  ~FreeTypeFace();
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;

  std::string family_name() const;
  std::string style_name() const;

  void set_pixel_size(std::uint32_t pixels);
  SizeMetrics size_metrics() const;

  // Glyph index of a character code; 0 when the face has no glyph for it.
  std::uint32_t glyph_index(std::uint32_t code) const;
  RenderedGlyph render(std::uint32_t glyph_index) const;

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
  std::string path_;
};

}  // namespace fontgen

#endif
