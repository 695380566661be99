// The text run cache: a run drawn again is one textured quad, text that never repeats is never
// composed, the cache stays within its bounds and forgets its runs when fonts are loaded, and
// frames drawn with it are those drawn glyph by glyph (the cache switched off) within a few
// levels, over random sequences of text calls: moved, turned, scaled, haloed, in every font.
//
// With HARROW_TEST_PICTURES set to a folder, the frame with the largest difference is written
// there as run_cache_worst.png: glyph quads on the left, the cached runs on the right.

#include <GL/gl.h>
#include <png.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../../bench/text/text_workload.h"
#include "harrow/testing/gl_recorder.h"
#include "text_drawing_fixture.h"
#include "vgl/appearance.h"
#include "vgl/transform.h"

namespace harrow::testing {
namespace {

void write_text(float x, float y, const std::string& text) {
  vgluWriteText(x, y, text.c_str(), static_cast<std::int32_t>(text.size()));
}

// The largest difference of one channel between two frames, and where.
struct Difference {
  int level = 0;
  int x = 0;
  int y = 0;
  std::size_t pixels = 0;  // pixels differing at all
};

Difference difference(const PixelRegion& a, const PixelRegion& b) {
  Difference d;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const Rgba p = a.pixels[i];
    const Rgba q = b.pixels[i];
    const int level = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
    d.pixels += level != 0 ? 1 : 0;
    if (level > d.level) {
      d.level = level;
      d.x = a.x + static_cast<int>(i % static_cast<std::size_t>(a.width));
      d.y = a.y + static_cast<int>(i / static_cast<std::size_t>(a.width));
    }
  }
  return d;
}

// Both frames side by side (rows top-down), each channel of the right one as drawn.
void write_side_by_side(const std::string& path, const PixelRegion& left, const PixelRegion& right) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(left.width * 2), static_cast<png_uint_32>(left.height),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(left.width) * 6);
    for (int y = left.height - 1; y >= 0; --y) {
      std::size_t at = 0;
      for (const PixelRegion* side : {&left, &right}) {
        for (int x = 0; x < left.width; ++x) {
          const Rgba c = side->pixels[static_cast<std::size_t>(y * left.width + x)];
          row[at++] = c.r;
          row[at++] = c.g;
          row[at++] = c.b;
        }
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

class RunCacheTest : public TextDrawingTest {
 protected:
  void SetUp() override {
    TextDrawingTest::SetUp();
    vgl_text_run_cache_on = true;
  }
  void TearDown() override {
    vgl_text_run_cache_on = false;
    TextDrawingTest::TearDown();
  }

  PixelRegion frame() {
    return read_region(0, 0, static_cast<int>(kPanelSize.width), static_cast<int>(kPanelSize.height));
  }

  std::size_t composed_runs() {
    std::size_t n = 0;
    for (const vgl_cached_run& run : state().run_cache.runs) {
      n += run.font != nullptr && run.composed ? 1 : 0;
    }
    return n;
  }
};

TEST_F(RunCacheTest, ARunDrawnAgainIsOneQuadFromItsOwnTexture) {
  vglIndexFonti(1);
  const std::string& line = harrow::bench::text_workload::kLine;
  write_text(10.0f, 200.0f, line);  // first sighting: glyph quads, remembered
  EXPECT_EQ(composed_runs(), 0u);
  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(::testing::Message() << "drawing " << time + 2);
    GlRecorder recorder;
    write_text(10.0f + 7.0f * static_cast<float>(time), 200.0f, line);
    const std::vector<GlCall> draws = recorder.calls_named("glDrawArrays");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].number(0), GL_TRIANGLE_FAN);
    EXPECT_EQ(draws[0].number(2), 4.0);
    // Composed and uploaded on the second sighting only.
    EXPECT_EQ(recorder.count("glTexImage2D"), time == 0 ? 1u : 0u);
  }
  EXPECT_EQ(composed_runs(), 1u);
}

// The pixels llvmpipe shades for a cached run are those of its quad: the quad must hold the
// run's ink and nothing around it (the glyph images' margins would add a tenth to a quarter).
TEST_F(RunCacheTest, ACachedRunIsAQuadOverItsInkOnly) {
  struct Case {
    std::int32_t font;
    std::string text;
  };
  const std::vector<Case> cases = {{1, harrow::bench::text_workload::kLine},
                                   {2, "FLAPS 15"},
                                   {5, "Wg"},
                                   {0, "-180"},
                                   {3, "\xC3\xA9t\xC3\xA9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "font " << c.font << " \"" << c.text << "\"");
    vglIndexFonti(c.font);
    new_frame();
    vgl_text_run_cache_on = false;
    write_text(30.0f, 200.0f, c.text);
    const InkBox glyph_ink = ink();
    ASSERT_FALSE(glyph_ink.empty());
    vgl_text_run_cache_on = true;
    write_text(30.0f, 200.0f, c.text);
    write_text(30.0f, 200.0f, c.text);  // composed on this second sighting and drawn as one quad
    const auto& quad = state().vertices.vertices;
    const InkBox quad_pixels{static_cast<int>(quad[0].x), static_cast<int>(quad[0].y),
                             static_cast<int>(quad[2].x) - 1, static_cast<int>(quad[2].y) - 1};
    EXPECT_EQ(quad_pixels.left, glyph_ink.left) << quad_pixels << " against the glyphs' " << glyph_ink;
    EXPECT_EQ(quad_pixels.right, glyph_ink.right) << quad_pixels << " against the glyphs' " << glyph_ink;
    EXPECT_EQ(quad_pixels.bottom, glyph_ink.bottom) << quad_pixels << " against the glyphs' " << glyph_ink;
    EXPECT_EQ(quad_pixels.top, glyph_ink.top) << quad_pixels << " against the glyphs' " << glyph_ink;
  }
}

TEST_F(RunCacheTest, TextThatNeverRepeatsIsNeverComposed) {
  vglIndexFonti(2);
  GlRecorder recorder;
  for (int count = 0; count < 200; ++count) {
    write_text(30.0f, 100.0f, std::to_string(1000 + count));
  }
  EXPECT_EQ(recorder.count("glTexImage2D"), 0u);
  EXPECT_EQ(composed_runs(), 0u);
}

TEST_F(RunCacheTest, TheCacheKeepsItsBoundsAndDropsTheLeastRecentlyUsedRun) {
  vglIndexFonti(5);
  // Runs of the largest font, each about 40 x 900 pixels of ink: the texel budget holds fewer
  // of them than there are entries.
  const auto long_run = [](int i) { return std::to_string(i) + std::string(18, 'W'); };
  for (int i = 0; i < static_cast<int>(kVglRunCacheEntries) + 8; ++i) {
    write_text(0.0f, 100.0f, long_run(i));
    write_text(0.0f, 100.0f, long_run(i));
    EXPECT_LE(state().run_cache.texel_count, kVglRunCacheMaxTexels);
  }
  std::uint32_t texels = 0;
  for (const vgl_cached_run& run : state().run_cache.runs) {
    const std::uint32_t run_texels =
        run.font != nullptr && run.composed ? std::uint32_t{run.width} * run.height : 0;
    if (run_texels != 0) {
      ASSERT_GT(run_texels, kVglRunCacheMaxTexels / kVglRunCacheEntries)
          << "a run too small to fill the budget";
    }
    texels += run_texels;
  }
  EXPECT_EQ(texels, state().run_cache.texel_count);
  EXPECT_GT(composed_runs(), 0u);
  EXPECT_LT(composed_runs(), kVglRunCacheEntries);
  // The last run is held (one quad), the first long dropped (glyph quads again).
  const auto drawn_mode = [&long_run](int i) {
    GlRecorder recorder;
    write_text(0.0f, 100.0f, long_run(i));
    const std::vector<GlCall> draws = recorder.calls_named("glDrawArrays");
    return draws.empty() ? -1.0 : draws[0].number(0);
  };
  EXPECT_EQ(drawn_mode(static_cast<int>(kVglRunCacheEntries) + 7), GL_TRIANGLE_FAN);
  EXPECT_EQ(drawn_mode(0), GL_QUADS);
}

TEST_F(RunCacheTest, LoadingFontsForgetsTheRuns) {
  vglIndexFonti(1);
  write_text(10.0f, 200.0f, "FLAPS 15");
  write_text(10.0f, 200.0f, "FLAPS 15");
  ASSERT_EQ(composed_runs(), 1u);
  vgluLoadFonts(harrow::fonts::program_font_table());
  EXPECT_EQ(composed_runs(), 0u);
  EXPECT_EQ(state().run_cache.texel_count, 0u);
  vgluLoadFonts(nullptr);  // the default stroke font only: no page to compose from
  EXPECT_EQ(state().run_cache.pages[0].coded, nullptr);
}

// One text call of a random frame: text from a small set (so that runs repeat) or a number
// counting the frames (never repeated), in a random font, colour, alignment and halo, placed
// on or off the pixel grid, turned or scaled.
void draw_random_text(std::mt19937& random, int frame) {
  static const std::vector<std::string> texts = {"12.5",
                                                 "-180",
                                                 "N",
                                                 "FLAPS 15",
                                                 "Roll rate",
                                                 harrow::bench::text_workload::kLine,
                                                 "0  30  60  90",
                                                 "\xC3\xA9t\xC3\xA9 Wg",
                                                 "kAVy  yo"};
  const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto uniform = [&random](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(random);
  };
  vglPushMatrix();
  vglTranslatef(uniform(20.0f, 700.0f), uniform(20.0f, 380.0f));
  switch (pick(4)) {
    case 0:
      break;
    case 1:
      vglTranslatef(uniform(0.0f, 1.0f), uniform(0.0f, 1.0f));
      break;
    case 2:
      vglRotatef(uniform(-180.0f, 180.0f));
      break;
    default:
      vglScalef(uniform(0.5f, 2.0f), uniform(0.5f, 2.0f));
      break;
  }
  vglIndexFonti(pick(6));
  vglIndexColori(pick(4));
  vglSetTextAlignment(pick(3), pick(3));
  const bool halo = pick(4) == 0;
  if (halo) {
    vglEnable(VGL_LINE_HALO);
    vglIndexFontLineWidthi(pick(4));
  }
  const std::string text = pick(8) == 0 ? std::to_string(frame) : texts[static_cast<std::size_t>(pick(9))];
  write_text(0.0f, 0.0f, text);
  if (halo) {
    vglDisable(VGL_LINE_HALO);
  }
  vglPopMatrix();
}

TEST_F(RunCacheTest, FramesWithCachedRunsAreTheGlyphQuadFramesWithinEightLevels) {
  constexpr int kFrames = 100;
  constexpr int kCallsAFrame = 6;
  constexpr int kMostLevels = 8;
  Difference worst;
  std::vector<PixelRegion> worst_frames;
  for (const unsigned seed : {1u, 2u, 3u}) {
    vgluLoadFonts(harrow::fonts::program_font_table());  // each sequence starts with an empty cache
    std::mt19937 random(seed);
    for (int f = 0; f < kFrames; ++f) {
      const float grey = f % 2 == 0 ? 0.0f : 0.25f;
      std::mt19937 same = random;
      std::vector<PixelRegion> frames;
      for (const bool cached : {false, true}) {
        vgl_text_run_cache_on = cached;
        same = random;
        new_frame(grey);
        for (int call = 0; call < kCallsAFrame; ++call) {
          draw_random_text(same, f);
        }
        frames.push_back(frame());
      }
      random = same;
      const Difference d = difference(frames[0], frames[1]);
      if (d.level > worst.level || worst_frames.empty()) {
        worst = d;
        worst_frames = frames;
      }
    }
  }
  EXPECT_GT(composed_runs(), 0u) << "the sequences repeat runs, which the cache must hold";
  EXPECT_LE(worst.level, kMostLevels)
      << "at x " << worst.x << " y " << worst.y << " (" << worst.pixels << " pixels differ in that frame)";
  std::printf("largest difference %d levels at x %d y %d, %zu pixels differ in that frame\n", worst.level,
              worst.x, worst.y, worst.pixels);
  if (const char* folder = std::getenv("HARROW_TEST_PICTURES"); folder != nullptr) {
    write_side_by_side(std::string(folder) + "/run_cache_worst.png", worst_frames[0], worst_frames[1]);
  }
}

}  // namespace
}  // namespace harrow::testing
