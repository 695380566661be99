// Texture-table images in a real GL context: what each upload refuses, the power-of-two
// textures GL ends up holding, texture mapping over shapes and bitmaps drawn pixel for pixel.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "texture_fixture.h"
#include "vgl/appearance.h"
#include "vgl/primitives.h"
#include "vgl/texture.h"

namespace harrow::testing {
namespace {

// Exercises the vgl texture table in a live GL context: the fixture's textures_ array is the
// table, and its helpers read back the library's error log and GL's textures and pixels. Raw and
// compressed uploads are checked for what they refuse, then for the power-of-two GL textures,
// texels and wrap and filter parameters they produce; vglFormatTexture's mapping, automatic
// coordinates and vgluDrawBitmap follow. Each refusal is expected to log one entry with its code
// and index or count, and to leave the table entry zero.
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

// An RGB image whose pixel (row, column) has the bytes (column, row, column ^ row).
std::vector<std::uint8_t> coordinate_image(std::int32_t width, std::int32_t height) {
  std::vector<std::uint8_t> pixels;
  for (std::int32_t row = 0; row < height; ++row) {
    for (std::int32_t column = 0; column < width; ++column) {
      // Stored row by row, three bytes per pixel, with no row padding: in a 4-wide image pixel
      // (row 1, column 2) starts at byte (1 * 4 + 2) * 3 = 18 and holds 2, 1, 3. The casts would
      // wrap coordinates above 255; the sizes used here stay below that.
      pixels.insert(pixels.end(), {static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row),
                                   static_cast<std::uint8_t>(column ^ row)});
    }
  }
  return pixels;
}

// An RGB image in four quadrants: red lower left, green lower right, blue upper left, white
// upper right.
std::vector<std::uint8_t> quadrant_image(std::int32_t width, std::int32_t height) {
  std::vector<std::uint8_t> pixels;
  for (std::int32_t row = 0; row < height; ++row) {
    for (std::int32_t column = 0; column < width; ++column) {
      // Rows below height / 2 come first in memory: in a 100 x 30 image rows 0 to 14 are red or
      // green, rows 15 to 29 blue or white, and columns 0 to 49 take the left colour.
      const Rgba c =
          row < height / 2 ? (column < width / 2 ? kRed : kGreen) : (column < width / 2 ? kBlue : kWhite);
      pixels.insert(pixels.end(), {c.r, c.g, c.b});
    }
  }
  return pixels;
}

class TextureTest : public TextureContextTest {
 protected:
  // True for an entry no upload has written: no GL name, not loaded, no size.
  static bool untouched(const vgl_texture& entry) {
    return entry.gl_name == 0 && entry.loaded == 0 && entry.width == 0 && entry.height == 0;
  }
};

// One row of the refusal table; the same rows drive both uploads. null_source swaps the source for
// nullptr, and index is also the value the expected error entry carries.
struct UploadRefusal {
  std::string name;
  std::int32_t index;
  std::int32_t kind;
  std::int32_t width;
  std::int32_t height;
  bool null_source;
  std::int32_t stretch;
};

// Arguments both uploads refuse; each refusal names the index and leaves the entry alone.
const std::vector<UploadRefusal> kArgumentRefusals = {
    {"kind 4", 1, 4, 8, 8, false, 0},
    {"kind 8", 1, 8, 8, 8, false, 0},
    {"negative index", -1, VGL_TEXTURE_RGB, 8, 8, false, 0},
    {"index past the table", 8, VGL_TEXTURE_RGB, 8, 8, false, 0},
    {"no source", 1, VGL_TEXTURE_RGB, 8, 8, true, 0},
    {"width 0", 1, VGL_TEXTURE_RGB, 0, 8, false, 0},
    {"height 0", 1, VGL_TEXTURE_RGB, 8, 0, false, 0},
    {"width beyond the buffer", 1, VGL_TEXTURE_RGB, 1025, 8, false, 0},
    {"height beyond the buffer", 1, VGL_TEXTURE_RGB, 8, 1025, false, 0},
    {"stretch 2", 1, VGL_TEXTURE_RGB, 8, 8, false, 2},
    {"stretch -1", 1, VGL_TEXTURE_RGB, 8, 8, false, -1},
};

TEST_F(TextureTest, RawUploadRefusesBadArguments) {
  // 8000 bytes of 7, enough for any 8 x 8 row at up to four bytes per pixel.
  const std::vector<std::uint8_t> pixels(2000 * 4, 7);
  for (const UploadRefusal& c : kArgumentRefusals) {
    SCOPED_TRACE(c.name);
    forget_errors();
    vglTexImage2Dubv(c.index, c.kind, c.width, c.height, c.null_source ? nullptr : pixels.data(), c.stretch);
    EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_TEX_IMAGE, c.index}}));
    // Entry 1 is checked on every row, even those with index -1 or 8, since it is the entry a
    // wrongly accepted index-1 row would fill.
    EXPECT_TRUE(untouched(textures_[1]));
  }
}

TEST_F(TextureTest, CompressedUploadRefusesBadArgumentsAndBadStreams) {
  // Passed with a count of 3; each row is expected to be refused for its arguments, whatever the
  // words hold.
  const std::vector<std::uint32_t> words = {7, 7, 0x7FFF};
  for (const UploadRefusal& c : kArgumentRefusals) {
    SCOPED_TRACE(c.name);
    forget_errors();
    vglCompressedTexImage2D(c.index, c.kind, c.width, c.height, 3, c.null_source ? nullptr : words.data(),
                            c.stretch);
    EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_COMPRESSED_TEX_IMAGE, c.index}}));
    EXPECT_TRUE(untouched(textures_[1]));
  }
  // Named for five and three pixels against the four of the 2 x 2 image below; both are expected
  // to be refused, unlike the 9, 9, 2 stream accepted further down.
  const std::array<std::uint32_t, 3> five_pixels = {9, 9, 3};
  const std::array<std::uint32_t, 3> three_pixels = {9, 9, 1};
  for (const auto* stream : {&five_pixels, &three_pixels}) {
    forget_errors();
    vglCompressedTexImage2D(2, VGL_TEXTURE_ALPHA, 2, 2, 3, stream->data(), 0);
    EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_COMPRESSED_TEX_IMAGE, 2}}));
    EXPECT_TRUE(untouched(textures_[2]));
  }
  forget_errors();
  vglCompressedTexImage2D(2, VGL_TEXTURE_ALPHA, 2, 2, -1, five_pixels.data(), 0);
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_COMPRESSED_TEX_IMAGE, 2}}));
}

TEST_F(TextureTest, UploadsAreRefusedInsideAPrimitiveAndForTheTextureInUse) {
  const std::vector<std::uint8_t> pixels = coordinate_image(4, 4);
  const std::array<std::uint32_t, 1> word = {0x00FF0000};
  // Loaded outside any primitive so that it can be bound and enabled later.
  vglTexImage2Dubv(3, VGL_TEXTURE_RGB, 4, 4, pixels.data(), 0);
  ASSERT_EQ(errors().count, 0u);

  begin_frame();
  vglBegin(VGL_POLYGON);
  // Both uploads inside the primitive are refused and logged in call order; vglEnd adds no entry
  // of its own.
  vglTexImage2Dubv(4, VGL_TEXTURE_RGB, 4, 4, pixels.data(), 0);
  vglCompressedTexImage2D(4, VGL_TEXTURE_RGB, 1, 1, 1, word.data(), 0);
  vglEnd();
  EXPECT_EQ(error_list(),
            (std::vector<vgl_error_entry>{{VGL_ERR_TEX_IMAGE, 4}, {VGL_ERR_COMPRESSED_TEX_IMAGE, 4}}));
  EXPECT_TRUE(untouched(textures_[4]));

  // Bound and in use: the texture cannot be replaced; once texturing is off it can.
  forget_errors();
  vglBindTexture(VGL_TEXTURE, 3);
  vglEnable(VGL_TEXTURE);
  // With entry 3 bound and texturing enabled, both replacements are refused; the width still being
  // 4 shows the first image survived.
  vglTexImage2Dubv(3, VGL_TEXTURE_RGB, 8, 8, coordinate_image(8, 8).data(), 0);
  vglCompressedTexImage2D(3, VGL_TEXTURE_RGB, 1, 1, 1, word.data(), 0);
  EXPECT_EQ(error_list(),
            (std::vector<vgl_error_entry>{{VGL_ERR_TEX_IMAGE, 3}, {VGL_ERR_COMPRESSED_TEX_IMAGE, 3}}));
  EXPECT_EQ(textures_[3].width, 4u);
  vglDisable(VGL_TEXTURE);
  forget_errors();
  // Kept to show that the accepted re-upload reuses the entry's GL texture.
  const GLuint name = textures_[3].gl_name;
  vglTexImage2Dubv(3, VGL_TEXTURE_RGB, 8, 8, coordinate_image(8, 8).data(), 0);
  EXPECT_EQ(errors().count, 0u);
  EXPECT_EQ(textures_[3].width, 8u);
  EXPECT_EQ(textures_[3].gl_name, name) << "a replaced image keeps its GL texture";
}

// A surface with a zero-sized buffer. SetUp calls VglTest::SetUp directly, skipping
// TextureContextTest's setup, then runs vglInit itself with a fresh zeroed table of kTextureCount
// entries; a return of 1 is taken as success.
class TextureWithoutBufferTest : public TextureTest {
 protected:
  std::uint32_t buffer_width() const override { return 0; }
  std::uint32_t buffer_height() const override { return 0; }
  void SetUp() override {
    VglTest::SetUp();
    textures_.assign(kTextureCount, vgl_texture{});
    vgl_init_parameters p = default_parameters(surface_size());
    p.texture_table = textures_.data();
    p.texture_count = kTextureCount;
    ASSERT_EQ(vglInit(statemachine_.get(), &p), 1);
  }
};

TEST_F(TextureWithoutBufferTest, UploadsAreRefused) {
  const std::vector<std::uint8_t> pixels = coordinate_image(4, 4);
  const std::array<std::uint32_t, 3> words = {1, 1, 14};
  vglTexImage2Dubv(0, VGL_TEXTURE_RGB, 4, 4, pixels.data(), 0);
  vglCompressedTexImage2D(0, VGL_TEXTURE_RGB, 4, 4, 3, words.data(), 0);
  EXPECT_EQ(error_list(),
            (std::vector<vgl_error_entry>{{VGL_ERR_TEX_IMAGE, 0}, {VGL_ERR_COMPRESSED_TEX_IMAGE, 0}}));
  EXPECT_TRUE(untouched(textures_[0]));
}

struct SizeCase {
  std::int32_t width;
  std::int32_t height;
  std::int32_t stretch;
  GLint gl_width;
  GLint gl_height;
};

TEST_F(TextureTest, RawImagesBecomePaddedOrStretchedPowerOfTwoTextures) {
  // The expected GL sizes round each side up to a power of two, never below 64: 100 becomes 128,
  // while 30 and 20 both become 64.
  const std::vector<SizeCase> cases = {
      {100, 30, 0, 128, 64}, {100, 30, 1, 128, 64}, {20, 20, 0, 64, 64}, {20, 20, 1, 64, 64}};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " stretch " +
                 std::to_string(c.stretch));
    const std::vector<std::uint8_t> pixels = coordinate_image(c.width, c.height);
    vglTexImage2Dubv(5, VGL_TEXTURE_RGB, c.width, c.height, pixels.data(), c.stretch);
    ASSERT_EQ(errors().count, 0u);
    const vgl_texture& entry = textures_[5];
    EXPECT_EQ(entry.loaded, 1);
    EXPECT_EQ(entry.kind, VGL_TEXTURE_RGB);
    EXPECT_EQ(entry.width, static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(entry.height, static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(entry.stretched, static_cast<std::uint32_t>(c.stretch));
    EXPECT_EQ(state().appearance.bound_gl_texture, entry.gl_name);  // the cache knows what GL has bound

    const TextureImage gl = read_texture(entry.gl_name, GL_RGB, 3);
    ASSERT_EQ(gl.width, c.gl_width);
    ASSERT_EQ(gl.height, c.gl_height);
    for (GLint row = 0; row < gl.height; ++row) {
      for (GLint column = 0; column < gl.width; ++column) {
        // Stretched: nearest source pixel; padded: the pixel itself or zero.
        const GLint source_row = c.stretch ? row * c.height / gl.height : row;
        const GLint source_column = c.stretch ? column * c.width / gl.width : column;
        const bool inside = source_row < c.height && source_column < c.width;
        const std::size_t at = (static_cast<std::size_t>(row) * gl.width + column) * 3;
        const std::array<std::uint8_t, 3> expected =
            inside ? std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(source_column),
                                                 static_cast<std::uint8_t>(source_row),
                                                 static_cast<std::uint8_t>(source_column ^ source_row)}
                   : std::array<std::uint8_t, 3>{0, 0, 0};
        ASSERT_EQ((std::array<std::uint8_t, 3>{gl.bytes[at], gl.bytes[at + 1], gl.bytes[at + 2]}), expected)
            << "texel row " << row << " column " << column;
      }
    }
    // Stretched textures are expected to repeat with linear filtering, padded ones to clamp with
    // nearest filtering, on both axes.
    const GLint wrap = c.stretch ? GL_REPEAT : GL_CLAMP;
    const GLint filter = c.stretch ? GL_LINEAR : GL_NEAREST;
    EXPECT_EQ(texture_parameter(entry.gl_name, GL_TEXTURE_WRAP_S), wrap);
    EXPECT_EQ(texture_parameter(entry.gl_name, GL_TEXTURE_WRAP_T), wrap);
    EXPECT_EQ(texture_parameter(entry.gl_name, GL_TEXTURE_MIN_FILTER), filter);
    EXPECT_EQ(texture_parameter(entry.gl_name, GL_TEXTURE_MAG_FILTER), filter);
  }
}

TEST_F(TextureTest, CompressedImagesAreEnlargedInPlace) {
  // Four alpha pixels of value 9 from 9, 9, 2: a 64 x 64 texture, padded with zeros.
  const std::array<std::uint32_t, 3> nines = {9, 9, 2};
  vglCompressedTexImage2D(0, VGL_TEXTURE_ALPHA, 2, 2, 3, nines.data(), 0);
  ASSERT_EQ(errors().count, 0u);
  EXPECT_EQ(textures_[0].kind, VGL_TEXTURE_ALPHA);
  const TextureImage alpha = read_texture(textures_[0].gl_name, GL_ALPHA, 1);
  ASSERT_EQ(alpha.width, 64);
  ASSERT_EQ(alpha.height, 64);
  for (GLint row = 0; row < 64; ++row) {
    for (GLint column = 0; column < 64; ++column) {
      // Only texels with row and column both under 2 hold 9; the rest is padding.
      ASSERT_EQ(alpha.bytes[static_cast<std::size_t>(row * 64 + column)], row < 2 && column < 2 ? 9 : 0)
          << row << ", " << column;
    }
  }

  // Two RGBA pixels, red then green, stretched over 64 x 64: left half red, right half green.
  const std::array<std::uint32_t, 2> red_green = {0xFFFF0000u, 0x8000FF00u};
  vglCompressedTexImage2D(1, VGL_TEXTURE_RGBA, 2, 1, 2, red_green.data(), 1);
  ASSERT_EQ(errors().count, 0u);
  const TextureImage rgba = read_texture(textures_[1].gl_name, GL_RGBA, 4);
  ASSERT_EQ(rgba.width, 64);
  ASSERT_EQ(rgba.height, 64);
  // Only rows 0 and 63 and the columns either side of the middle are sampled: column c reads
  // source c * 2 / 64, so 31 reads pixel 0 and 32 reads pixel 1. The green pixel is expected with
  // alpha 128.
  for (GLint row : {0, 63}) {
    for (GLint column : {0, 31, 32, 63}) {
      const std::size_t at = static_cast<std::size_t>(row * 64 + column) * 4;
      const std::array<std::uint8_t, 4> expected = column < 32 ? std::array<std::uint8_t, 4>{255, 0, 0, 255}
                                                               : std::array<std::uint8_t, 4>{0, 255, 0, 128};
      EXPECT_EQ((std::array<std::uint8_t, 4>{rgba.bytes[at], rgba.bytes[at + 1], rgba.bytes[at + 2],
                                             rgba.bytes[at + 3]}),
                expected)
          << row << ", " << column;
    }
  }
}

TEST_F(TextureTest, FormatTextureRepeatsAnchorsAndNaturalSize) {
  vglTexImage2Dubv(0, VGL_TEXTURE_RGB, 64, 32, coordinate_image(64, 32).data(), 0);
  begin_frame();
  vglBindTexture(VGL_TEXTURE, 0);
  // Points per pixel (about 1 here): natural size puts one texel on each pixel.
  const float px = state().transform.pixel_size_x;
  const float py = state().transform.pixel_size_y;
  struct Case {
    std::string name;
    std::array<float, 2> xs;
    std::array<float, 2> ys;
    float repeat_x;
    float repeat_y;
    std::uint8_t anchor_x;
    std::uint8_t anchor_y;
    vgl_texture_mapping expected;  // repeats, offsets, minimum, extent
  };
  // Each expected mapping lists repeats, offsets, minimum and extent. A repeat of 0 is derived:
  // natural size gives 128 / (64 * px) = 2 / px, and an aspect fill keeps the 2 : 1 texel shape,
  // so 2 repeats over 100 x 25 give 1 in y and 1.5 over 100 x 100 give 0.75 in x. Anchor 1 centres
  // with offset -(r - 1) / 2, so 3 gives -1; anchor 2 fills up to a whole repeat, so 1.5 gives
  // 0.5.
  const std::vector<Case> cases = {
      {"natural size: 128 x 64 points over 64 x 32 texels",
       {10, 138},
       {5, 69},
       0,
       0,
       0,
       0,
       {2 / px, 2 / py, 0, 0, 10, 5, 128, 64}},
      {"given repeats, centred", {0, 100}, {0, 50}, 3, 2, 1, 1, {3, 2, -1, -0.5f, 0, 0, 100, 50}},
      {"x repeats keep the aspect in y, whole repeats end at the maximum",
       {0, 100},
       {0, 25},
       2,
       0,
       2,
       2,
       {2, 1, 0, 0, 0, 0, 100, 25}},
      {"y repeats keep the aspect in x",
       {0, 100},
       {0, 100},
       0,
       1.5f,
       0,
       2,
       {0.75f, 1.5f, 0, 0.5f, 0, 0, 100, 100}},
      {"aspect over a shape without width gives nothing",
       {7, 7},
       {0, 50},
       2,
       0,
       1,
       1,
       {0, 0, 0.5f, 0.5f, 7, 0, 0, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vglFormatTexture(2, c.xs.data(), c.ys.data(), c.repeat_x, c.repeat_y, c.anchor_x, c.anchor_y);
    const vgl_texture_mapping& m = state().textures.mapping;
    EXPECT_FLOAT_EQ(m.repeat_x, c.expected.repeat_x);
    EXPECT_FLOAT_EQ(m.repeat_y, c.expected.repeat_y);
    EXPECT_FLOAT_EQ(m.offset_x, c.expected.offset_x);
    EXPECT_FLOAT_EQ(m.offset_y, c.expected.offset_y);
    EXPECT_FLOAT_EQ(m.shape_min_x, c.expected.shape_min_x);
    EXPECT_FLOAT_EQ(m.shape_min_y, c.expected.shape_min_y);
    EXPECT_FLOAT_EQ(m.shape_extent_x, c.expected.shape_extent_x);
    EXPECT_FLOAT_EQ(m.shape_extent_y, c.expected.shape_extent_y);
  }
  EXPECT_EQ(errors().count, 0u);

  // An explicit texture vertex runs over the whole repeated image.
  vglEnable(VGL_TEXTURE);
  const std::array<float, 2> xs = {0, 100};
  vglFormatTexture(2, xs.data(), xs.data(), 2, 3, 1, 0);  // offsets -0.5 and 0
  vglBegin(VGL_POLYGON);
  // With repeats 2 and 3 and offsets -0.5 and 0, the coordinates (1.0, 0.5) become 1.0 * 2 - 0.5 =
  // 1.5 and 0.5 * 3 + 0 = 1.5.
  vglTexVertex4f(0, 0, 1.0f, 0.5f);
  EXPECT_FLOAT_EQ(state().vertices.texcoords[0].x, 1.5f);
  EXPECT_FLOAT_EQ(state().vertices.texcoords[0].y, 1.5f);
  vglEnd();
}

TEST_F(TextureTest, FormatTextureRefusalsAndNoBoundTexture) {
  const std::array<float, 4096> xs{};
  struct Case {
    std::int32_t count;
    const float* x;
    const float* y;
    std::uint8_t anchor_x;
    std::uint8_t anchor_y;
  };
  // Counts of 1 and 4096, a null x or y array and an anchor of 3 on either axis are each refused,
  // with the count as the error's value.
  for (const Case& c : {Case{1, xs.data(), xs.data(), 0, 0}, Case{4096, xs.data(), xs.data(), 0, 0},
                        Case{2, nullptr, xs.data(), 0, 0}, Case{2, xs.data(), nullptr, 0, 0},
                        Case{2, xs.data(), xs.data(), 3, 0}, Case{2, xs.data(), xs.data(), 0, 3}}) {
    forget_errors();
    vglFormatTexture(c.count, c.x, c.y, 1, 1, c.anchor_x, c.anchor_y);
    EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_FORMAT_TEXTURE, c.count}}));
  }
  // Nothing bound: no repeats and no offsets.
  forget_errors();
  const std::array<float, 2> span = {0, 100};
  vglFormatTexture(2, span.data(), span.data(), 2, 2, 1, 1);
  EXPECT_EQ(errors().count, 0u);
  EXPECT_EQ(state().textures.mapping.repeat_x, 0.0f);
  EXPECT_EQ(state().textures.mapping.offset_y, 0.0f);
}

// A textured rectangle over (20, 20) .. (220, 80) shows the whole quadrant image whether the
// texture was padded (coordinates stop where the image ends) or stretched.
TEST_F(TextureTest, AutomaticCoordinatesShowTheWholeImage) {
  for (std::int32_t stretch : {0, 1}) {
    SCOPED_TRACE(stretch ? "stretched" : "padded");
    // Re-uploading index 6 on the second pass is allowed because texturing was disabled at the end
    // of the first; a bound, enabled texture would refuse it.
    vglTexImage2Dubv(6, VGL_TEXTURE_RGB, 100, 30, quadrant_image(100, 30).data(), stretch);
    begin_frame();
    const std::array<float, 2> xs = {20, 220};
    const std::array<float, 2> ys = {20, 80};
    vglBindTexture(VGL_TEXTURE, 6);
    vglFormatTexture(2, xs.data(), ys.data(), 1, 1, 0, 0);
    vglEnable(VGL_TEXTURE);
    vglBegin(VGL_POLYGON);
    vglVertex2f(20, 20);
    vglVertex2f(220, 20);
    vglVertex2f(220, 80);
    vglVertex2f(20, 80);
    vglEnd();
    vglDisable(VGL_TEXTURE);
    EXPECT_EQ(read_pixel(24, 24), kRed);
    EXPECT_EQ(read_pixel(216, 24), kGreen);
    EXPECT_EQ(read_pixel(24, 76), kBlue);
    EXPECT_EQ(read_pixel(216, 76), kWhite);
    // (120, 50) is the rectangle's centre; these points lie 10 and 5 pixels either side of it, so
    // the colour boundaries must fall within that margin of the middle.
    EXPECT_EQ(read_pixel(110, 45), kRed);
    EXPECT_EQ(read_pixel(130, 55), kWhite);
    EXPECT_EQ(errors().count, 0u);
  }
}

TEST_F(TextureTest, BitmapPutsEveryPixelOnScreenOnce) {
  constexpr std::int32_t kWidth = 7;
  constexpr std::int32_t kHeight = 5;
  // Distinct colours so that a shifted or scaled copy cannot match.
  std::vector<std::uint8_t> pixels;
  for (std::int32_t row = 0; row < kHeight; ++row) {
    for (std::int32_t column = 0; column < kWidth; ++column) {
      // Red steps by 30 per column and green by 40 per row, reaching at most 220 and 210, so no
      // two pixels share a colour.
      pixels.insert(pixels.end(), {static_cast<std::uint8_t>(40 + 30 * column),
                                   static_cast<std::uint8_t>(50 + 40 * row), 200});
    }
  }
  vglTexImage2Dubv(2, VGL_TEXTURE_RGB, kWidth, kHeight, pixels.data(), 0);
  begin_frame();
  // Turned on first so the checks below can show it is still on after the bitmap is drawn.
  vglEnable(VGL_TEXTURE_MODULATE);
  // The bitmap's lower left lands at pixel (30, 40), one screen pixel per image pixel, with image
  // row 0 at y 40.
  vgluDrawBitmap(2, 30.0f, 40.0f);
  ASSERT_EQ(errors().count, 0u);

  // One pixel wider on every side, 9 x 7 from (29, 39), so anything drawn beyond the bitmap shows
  // as a non-black pixel.
  const PixelRegion region = read_region(29, 39, kWidth + 2, kHeight + 2);
  for (std::int32_t y = 39; y < 39 + kHeight + 2; ++y) {
    for (std::int32_t x = 29; x < 29 + kWidth + 2; ++x) {
      const std::int32_t column = x - 30;
      const std::int32_t row = y - 40;
      const bool inside = column >= 0 && column < kWidth && row >= 0 && row < kHeight;
      const Rgba expected = inside ? Rgba{static_cast<std::uint8_t>(40 + 30 * column),
                                          static_cast<std::uint8_t>(50 + 40 * row), 200, 255}
                                   : Rgba{0, 0, 0, 255};
      EXPECT_EQ(region.at(x, y), expected) << "pixel " << x << ", " << y;
    }
  }
  // Texturing is off again, modulation back on (in GL too).
  EXPECT_EQ(state().appearance.texture_enabled, 0);
  EXPECT_EQ(state().appearance.texture_modulate, 1);
  GLint mode = 0;
  vgl_gl_system.GetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(mode, GL_MODULATE);
}

TEST_F(TextureTest, BitmapRefusals) {
  vglTexImage2Dubv(1, VGL_TEXTURE_RGB, 4, 4, coordinate_image(4, 4).data(), 0);
  begin_frame();
  // Index 0 was never loaded, while -1 and 8 fall outside the table; each error carries the index.
  for (std::int32_t index : {0, -1, 8}) {  // never loaded, outside the table
    forget_errors();
    vgluDrawBitmap(index, 0, 0);
    EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_DRAW_BITMAP, index}}));
  }
  forget_errors();
  vglBegin(VGL_POLYGON);
  // Entry 1 is loaded, so the open primitive is the only reason left for refusing it.
  vgluDrawBitmap(1, 0, 0);
  vglEnd();
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_DRAW_BITMAP, 1}}));
}

}  // namespace
}  // namespace harrow::testing
