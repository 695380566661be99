// Text pictures pixel for pixel against reference pictures in tests/text/pictures: plain
// lines and text areas as the benchmarks draw them, every font size (the larger ones spread
// over several texture pages), haloed text with and without halo images, translucent text,
// multi-line text, rich text with backgrounds and decorations, text areas across pages under
// a clip box and a mask shape, haloed and rotated text areas, rich text in runs of one colour,
// and the default stroke font. The references were drawn with a draw per line of text and a
// draw per rich-text glyph; glyphs gathered into one draw per font page across lines and
// characters must give the same bytes, colour and alpha.
//
// With HARROW_TEXT_PICTURES_RECORD set to a folder, each picture is written there instead
// of compared (to renew the references after a deliberate change of the picture); with
// HARROW_TEST_PICTURES set, a picture that differs is written there as NAME_drawn.png.

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../../bench/text/text_workload.h"
#include "gl/gl_table.h"
#include "text_drawing_fixture.h"
#include "vgl/appearance.h"
#include "vgl/clipping.h"
#include "vgl/rich_text.h"
#include "vgl/transform.h"

namespace harrow::testing {
namespace {

using harrow::bench::text_workload::kLine;
using harrow::bench::text_workload::kParagraph;
const std::string kEsc = "\x1b";

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows bottom-up, as GL reads them
};

// PNG files hold rows top-down; the pictures are kept bottom-up like the read-back.
bool write_png(const std::string& path, const Picture& picture) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height),
                 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
    for (int row = picture.height - 1; row >= 0; --row) {
      png_write_row(png, picture.rgba.data() + static_cast<std::size_t>(row) * stride);
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return ok;
}

std::optional<Picture> read_png(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return std::nullopt;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  std::optional<Picture> result;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGBA && png_get_bit_depth(png, info) == 8 &&
        png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
      Picture picture;
      picture.width = static_cast<int>(png_get_image_width(png, info));
      picture.height = static_cast<int>(png_get_image_height(png, info));
      const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
      picture.rgba.resize(stride * static_cast<std::size_t>(picture.height));
      for (int row = picture.height - 1; row >= 0; --row) {
        png_read_row(png, picture.rgba.data() + static_cast<std::size_t>(row) * stride, nullptr);
      }
      png_read_end(png, nullptr);
      result = std::move(picture);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return result;
}

void write_text(float x, float y, std::string_view text) {
  vgluWriteText(x, y, text.data(), static_cast<std::int32_t>(text.size()));
}

void write_rich(float x, float y, std::string_view text) {
  vgluWriteRichText(x, y, text.data(), static_cast<std::int32_t>(text.size()));
}

// Latin, Cyrillic, Greek, box drawing and symbols: on several pages in the larger fonts.
const std::vector<std::int32_t> kMixedScripts = {
    'F',    'l',    'a',    'p', 's',    ' ', 0x0416, 0x0436, 0x0418, ' ', 0x03A9, 0x03B1, 0x03B2, ' ',
    0x2550, 0x2551, 0x263A, ' ', 0x20AC, '1', '2',    ',',    '5',    ' ', 'k',    'A',    'V',    'y',
    ' ',    'W',    'a',    'g', 'y',    ' ', 0x0451, 0x03C9, ' ',    'T', 'o',    'w',    'e',    'r',
    ' ',    0x2593, 0x25B2, ' ', 'f',    'j', 'q',    'Q',    ' ',    'e', 'n',    'd'};

struct Workload {
  const char* name;
  std::function<void()> draw;
  std::vector<vgl_error_entry> errors = {};
};

const std::vector<Workload>& workloads() {
  static const std::vector<Workload> all = {
      {"single_line",
       [] {
         vglIndexFonti(1);
         write_text(10.0f, 200.0f, kLine);
       }},
      {"text_area",
       [] {
         vglIndexFonti(1);
         vgluWriteTextArea(20.0f, 20.0f, 320.0f, 380.0f, kParagraph.c_str(),
                           static_cast<std::int32_t>(kParagraph.size()));
       }},
      {"every_font_and_alignment",
       [] {
         // Fonts 3 to 5 spread their glyphs over several pages: runs switch pages.
         const std::string text = "Agwy 0123 @&%$ \xC3\xA9\xC3\xB1 ~{}|";
         float y = 10.0f;
         for (std::int32_t font = 0; font < 6; ++font) {
           vglIndexFonti(font);
           vglSetTextAlignment(font % 3, 0);
           write_text(40.0f + 300.0f * static_cast<float>(font % 3), y, text);
           y += 14.0f + 10.0f * static_cast<float>(font);
         }
       }},
      {"halo",
       [] {
         vglEnable(VGL_LINE_HALO);
         vglIndexColori(kGreen);
         for (std::int32_t width = 0; width < 8; ++width) {
           // Index 2 draws the grown halo images, every other one the glyph's solid core.
           vglIndexFontLineWidthi(width);
           vglIndexFonti(width % 6);
           write_text(10.0f, 10.0f + 48.0f * static_cast<float>(width), "Halo ON 12.5 Wg");
           write_text(400.0f, 10.0f + 48.0f * static_cast<float>(width), "kAVy  yo");
         }
       }},
      {"translucent",
       [] {
         vglIndexColori(kRed);
         vglIndexFonti(4);
         write_text(30.0f, 300.0f, "Translucent text");
         vglTransparency8(96);
         write_text(36.0f, 292.0f, "Translucent text");
         vglIndexFonti(2);
         write_text(30.0f, 100.0f, kLine);
       }},
      {"multiline",
       [] {
         vglIndexFonti(3);
         vglSetTextAlignment(1, 1);
         const std::string text = "FLAPS 15\r\nGEAR DOWN\nSPEED 180 kt\r\n\r\nend";
         vgluWriteTextMultiline(384.0f, 200.0f, text.c_str(), static_cast<std::int32_t>(text.size()));
         vglEnable(VGL_LINE_HALO);
         vglIndexFontLineWidthi(2);
         vglSetTextAlignment(0, 0);
         vgluWriteTextMultiline(20.0f, 40.0f, text.c_str(), static_cast<std::int32_t>(text.size()));
       }},
      {"rich_text",
       [] {
         const auto colour = [](char c) { return kEsc + "A" + c; };
         const auto background = [](char c) { return kEsc + "B" + c; };
         const auto cmd = [](char c) { return kEsc + c; };
         vglIndexFonti(2);
         write_rich(20.0f, 300.0f,
                    colour('\x01') + background('\x02') + "WARN" + cmd('J') + " under lined " + cmd('K') +
                        colour('\x03') + cmd('N') + "bold" + cmd('O') + cmd('H') + " framed " + cmd('I') +
                        background('\x03') + colour('\x02') + "on white");
         vglIndexFonti(4);
         write_rich(20.0f, 150.0f,
                    "Left " + cmd('D') + "box" + cmd('E') + " and " + cmd('P') + "\x02" + "ab" + cmd('Q') +
                        "\r\nsecond line " + cmd('N') + "Bold" + cmd('O'));
       }},
      {"text_area_pages_clipped",
       [] {
         // One batch across the lines of an area whose glyphs change page, drawn through a
         // clip box and a mask shape.
         vglAllocateMaskID(VGL_MASK_KIND_CLIP_BOX);
         vglAllocateMaskID(VGL_MASK_KIND_SHAPE);
         vglClipBox(1, 0, 40.0f, 30.0f, 720.0f, 360.0f);
         vglBegin(VGL_MASK_SHAPE_1);
         vglVertex2f(0.0f, 0.0f);
         vglVertex2f(768.0f, 40.0f);
         vglVertex2f(700.0f, 400.0f);
         vglVertex2f(0.0f, 330.0f);
         vglEnd();
         vglSetActiveMasks(VGL_CLIP_BOX_1 | VGL_MASK_SHAPE_1_ID);
         vglIndexFonti(4);
         std::vector<std::int32_t> codes;
         for (int repeat = 0; repeat < 4; ++repeat) {
           codes.insert(codes.end(), kMixedScripts.begin(), kMixedScripts.end());
           codes.push_back(' ');
         }
         vgluWriteTextAreaUnicode(10.0f, 10.0f, 760.0f, 390.0f, codes.data(),
                                  static_cast<std::int32_t>(codes.size()));
         vglSetActiveMasks(0);
         vglFreeMaskID(VGL_CLIP_BOX_1 | VGL_MASK_SHAPE_1_ID);
       }},
      {"text_area_halo_and_rotated",
       [] {
         // Lines of haloed areas keep their own halo and main passes; a rotated area keeps
         // its glyphs off the pixel grid.
         vglEnable(VGL_LINE_HALO);
         vglIndexFonti(1);
         vglIndexFontLineWidthi(2);
         vgluWriteTextArea(10.0f, 200.0f, 370.0f, 395.0f, kParagraph.c_str(),
                           static_cast<std::int32_t>(kParagraph.size()));
         vglIndexFontLineWidthi(0);
         vgluWriteTextArea(10.0f, 5.0f, 370.0f, 195.0f, kParagraph.c_str(),
                           static_cast<std::int32_t>(kParagraph.size()));
         vglDisable(VGL_LINE_HALO);
         vglIndexFonti(1);
         vglPushMatrix();
         vglTranslatef(470.0f, 30.0f);
         vglRotatef(25.0f);
         vgluWriteTextArea(0.0f, 0.0f, 260.0f, 200.0f, kParagraph.c_str(),
                           static_cast<std::int32_t>(kParagraph.size()));
         vglPopMatrix();
       }},
      {"rich_text_colour_runs",
       [] {
         // Runs of one colour between colour, background, inverse, bold, frame and font
         // changes, on several lines and pages.
         const auto colour = [](char c) { return kEsc + "A" + c; };
         const auto background = [](char c) { return kEsc + "B" + c; };
         const auto font = [](char c) { return kEsc + "C" + c; };
         const auto cmd = [](char c) { return kEsc + c; };
         vglIndexFonti(3);
         write_rich(15.0f, 300.0f,
                    colour('\x01') + "green run " + colour('\x02') + "blue run" + colour('\x01') + " green " +
                        cmd('J') + "bold Wg" + cmd('K') + " plain " + background('\x02') + "on blue" +
                        background('\x03') + " back " + cmd('D') + "inverse" + cmd('E') + " after\r\n" +
                        "second " + font('\x05') + "\xE9\xF1 big \xC6\xD8" + font('\x01') + " small " +
                        cmd('N') + "framed" + cmd('O') + " " + cmd('L') + "struck" + cmd('M') + " end");
         vglIndexFonti(1);
         write_rich(15.0f, 120.0f, colour('\x02') + kLine + "\r\n" + colour('\x03') + kLine);
       }},
      {"stroke_font",
       [] {
         vglIndexFonti(6);  // no such font: the default stroke font's boxes
         vglIndexColori(kBlue);
         write_text(10.0f, 300.0f, "A box a character");
         vglEnable(VGL_LINE_HALO);
         vglIndexFontLineWidthi(3);
         write_text(10.0f, 200.0f, "Halo boxes");
       },
       {{VGL_ERR_INDEX_FONT, 6}}},
  };
  return all;
}

// The references are glyph quads: the run cache, whose pictures may differ by a few levels
// (run_cache_test), stays off.
class TextPicturesTest : public TextDrawingTest {
 protected:
  RunCacheOff glyph_quads_;
  Picture draw(const Workload& workload) {
    new_frame();
    clear_to(0.25f, 0.25f, 0.25f);  // grey, so that a black halo shows
    workload.draw();
    Picture picture;
    picture.width = static_cast<int>(kPanelSize.width);
    picture.height = static_cast<int>(kPanelSize.height);
    const PixelRegion region = read_region(0, 0, picture.width, picture.height);
    for (const Rgba& c : region.pixels) {
      picture.rgba.insert(picture.rgba.end(), {c.r, c.g, c.b, c.a});
    }
    return picture;
  }
};

TEST_F(TextPicturesTest, EveryWorkloadDrawsTheReferencePictureExactly) {
  const char* record = std::getenv("HARROW_TEXT_PICTURES_RECORD");
  const char* drawn_folder = std::getenv("HARROW_TEST_PICTURES");
  for (const Workload& workload : workloads()) {
    SCOPED_TRACE(workload.name);
    const Picture drawn = draw(workload);
    EXPECT_EQ(errors(), workload.errors);
    if (record != nullptr) {
      ASSERT_TRUE(write_png(std::string(record) + "/" + workload.name + ".png", drawn));
      continue;
    }
    const std::string path = std::string(HARROW_TEXT_PICTURES_DIR) + "/" + workload.name + ".png";
    const std::optional<Picture> reference = read_png(path);
    ASSERT_TRUE(reference.has_value()) << "no reference picture " << path;
    ASSERT_EQ(reference->width, drawn.width);
    ASSERT_EQ(reference->height, drawn.height);
    std::size_t differing = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < drawn.rgba.size(); i += 4) {
      const bool same = std::equal(drawn.rgba.begin() + static_cast<std::ptrdiff_t>(i),
                                   drawn.rgba.begin() + static_cast<std::ptrdiff_t>(i + 4),
                                   reference->rgba.begin() + static_cast<std::ptrdiff_t>(i));
      if (!same && differing++ == 0) {
        first = i / 4;
      }
    }
    EXPECT_EQ(differing, 0u) << "a deliberate change of the picture renews the references with "
                                "HARROW_TEXT_PICTURES_RECORD; first differing pixel at x "
                             << first % static_cast<std::size_t>(drawn.width) << " y "
                             << first / static_cast<std::size_t>(drawn.width);
    if (differing != 0 && drawn_folder != nullptr) {
      write_png(std::string(drawn_folder) + "/" + workload.name + "_drawn.png", drawn);
    }
  }
}

// GL as the glyph code drove it one quad at a time: every draw of quads is replayed as one
// four-corner triangle fan per quad, in order, with the same state.
void draw_quads_one_at_a_time(GLenum mode, GLint first, GLsizei count) {
  if (mode != GL_QUADS) {
    vgl_gl_system.DrawArrays(mode, first, count);
    return;
  }
  for (GLint quad = first; quad + 4 <= first + count; quad += 4) {
    vgl_gl_system.DrawArrays(GL_TRIANGLE_FAN, quad, 4);
  }
}

class OneQuadAtATime {
 public:
  OneQuadAtATime() : saved_(vgl_gl) { vgl_gl.DrawArrays = draw_quads_one_at_a_time; }
  ~OneQuadAtATime() { vgl_gl = saved_; }
  OneQuadAtATime(const OneQuadAtATime&) = delete;
  OneQuadAtATime& operator=(const OneQuadAtATime&) = delete;

 private:
  vgl_gl_table saved_;
};

// Independent of the references: gathering glyphs into one draw per page gives the bytes of
// drawing them one by one.
TEST_F(TextPicturesTest, GatheredGlyphsDrawTheBytesOfGlyphsDrawnOneByOne) {
  for (const Workload& workload : workloads()) {
    SCOPED_TRACE(workload.name);
    const Picture gathered = draw(workload);
    Picture one_by_one;
    {
      const OneQuadAtATime replay;
      one_by_one = draw(workload);
    }
    EXPECT_TRUE(gathered.rgba == one_by_one.rgba);
  }
}

// The references are not blank: a workload that stopped drawing would not match them, but
// a reference recorded from a broken build must not pass as a picture either.
TEST_F(TextPicturesTest, ReferencePicturesHoldInk) {
  for (const Workload& workload : workloads()) {
    SCOPED_TRACE(workload.name);
    const std::optional<Picture> reference =
        read_png(std::string(HARROW_TEXT_PICTURES_DIR) + "/" + workload.name + ".png");
    ASSERT_TRUE(reference.has_value());
    std::size_t ink = 0;
    for (std::size_t i = 0; i < reference->rgba.size(); i += 4) {
      ink += reference->rgba[i] != reference->rgba[0] || reference->rgba[i + 1] != reference->rgba[1] ||
                     reference->rgba[i + 2] != reference->rgba[2]
                 ? 1
                 : 0;
    }
    EXPECT_GT(ink, 500u);
  }
}

}  // namespace
}  // namespace harrow::testing
