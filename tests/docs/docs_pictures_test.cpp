// The README's pictures against what the code draws now: each committed picture in docs/ is
// drawn again by the script that made it, and the two must agree within a small tolerance. A
// change of the drawing (a moved line, a glyph, a colour) fails here until the picture is drawn
// again and committed; differences of a few levels, which another build of the GL driver may
// bring, do not.
//
// With HARROW_TEST_PICTURES set to a folder, a fresh picture that differs is kept there.

#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "harrow/testing/process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // rows top-down
};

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
    // Any 8-bit colour PNG, as RGB.
    png_set_strip_alpha(png);
    png_set_strip_16(png);
    png_set_palette_to_rgb(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) == png_get_image_width(png, info) * 3) {
      Picture picture;
      picture.width = static_cast<int>(png_get_image_width(png, info));
      picture.height = static_cast<int>(png_get_image_height(png, info));
      picture.rgb.resize(static_cast<std::size_t>(picture.width) * 3 *
                         static_cast<std::size_t>(picture.height));
      std::vector<png_bytep> rows;
      for (int row = 0; row < picture.height; ++row) {
        rows.push_back(picture.rgb.data() + static_cast<std::size_t>(row) * picture.width * 3);
      }
      png_read_image(png, rows.data());
      png_read_end(png, nullptr);
      result = std::move(picture);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return result;
}

// A pixel differs when one of its channels is more than kLevels apart; a picture still matches
// with at most kDifferingPixels such pixels (of 307,200). The driver here draws the same bytes
// every run; the allowance is for another build of it.
constexpr int kLevels = 8;
constexpr std::size_t kDifferingPixels = 16;

// Pixels that differ by more than kLevels; SIZE_MAX when the sizes differ.
std::size_t differing_pixels(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) {
    return SIZE_MAX;
  }
  std::size_t count = 0;
  for (std::size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
    bool differs = false;
    for (std::size_t c = 0; c < 3; ++c) {
      differs = differs || std::abs(int{a.rgb[i + c]} - int{b.rgb[i + c]}) > kLevels;
    }
    count += differs ? 1 : 0;
  }
  return count;
}

std::uint8_t* pixel(Picture& p, int x, int y) {
  return &p.rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) +
                 static_cast<std::size_t>(x)) *
                3];
}

// Moves a pixel's green `levels` away from its value, towards the middle of the range.
void shift_green(std::uint8_t* rgb, int levels) {
  rgb[1] = static_cast<std::uint8_t>(rgb[1] > 127 ? rgb[1] - levels : rgb[1] + levels);
}

class DocsPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/harrow_docs_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The picture the script draws now, into the scratch folder.
  std::optional<Picture> draw(const std::string& script, const std::string& name) {
    const std::string out = (dir_ / name).string();
    const harrow::testing::ProcessResult run = harrow::testing::run_process(
        {"/bin/bash", std::string(HARROW_SOURCE_DIR) + "/scripts/" + script, HARROW_BUILD_DIR, out},
        {"HARROW_HEADLESS=1", "HARROW_SNAPSHOT"}, 120s);
    EXPECT_EQ(run.status, 0) << script << (run.timed_out ? " timed out" : "") << "\n" << run.out << run.err;
    return read_png(out);
  }

  fs::path dir_;
};

TEST_F(DocsPictures, EveryCommittedPictureIsWhatItsScriptDrawsNow) {
  const struct {
    const char* picture;
    const char* script;
  } cases[] = {
      {"harrowPanel.png", "panel-picture.sh"},
      {"co-simulation.png", "co-simulation-picture.sh"},
      {"panel-fmu-counter.png", "panel-fmu-picture.sh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    const std::optional<Picture> committed = read_png(std::string(HARROW_SOURCE_DIR) + "/docs/" + c.picture);
    ASSERT_TRUE(committed.has_value()) << "docs/" << c.picture << " cannot be read";
    const std::optional<Picture> fresh = draw(c.script, c.picture);
    ASSERT_TRUE(fresh.has_value());
    const std::size_t differing = differing_pixels(*committed, *fresh);
    EXPECT_LE(differing, kDifferingPixels)
        << "docs/" << c.picture << " is no longer what the code draws: " << differing
        << " pixels differ by more than " << kLevels << " levels. Draw it again with scripts/" << c.script
        << " build/default docs/" << c.picture << ", look at it, and commit it.";
    if (const char* keep = std::getenv("HARROW_TEST_PICTURES");
        keep != nullptr && differing > kDifferingPixels) {
      fs::copy_file(dir_ / c.picture, fs::path(keep) / (std::string("fresh_") + c.picture),
                    fs::copy_options::overwrite_existing);
    }
  }
}

// The comparison itself, on the panel's fresh picture: noise of a few levels everywhere passes;
// a small real change of the drawing (a patch of a few pixels, a one-pixel shift of a region)
// does not.
TEST_F(DocsPictures, TheComparisonIgnoresDriverNoiseButNotASmallChangeOfTheDrawing) {
  const std::optional<Picture> fresh = draw("panel-picture.sh", "panel.png");
  ASSERT_TRUE(fresh.has_value());
  const struct {
    const char* what;
    void (*change)(Picture&);
    bool matches;
  } cases[] = {
      {"unchanged", [](Picture&) {}, true},
      {"every channel 8 levels off",
       [](Picture& p) {
         for (std::uint8_t& v : p.rgb)
           v = static_cast<std::uint8_t>(v > 127 ? v - 8 : v + 8);
       },
       true},
      {"a 3 x 3 patch 40 levels off",
       [](Picture& p) {
         for (int y = 0; y < 3; ++y)
           for (int x = 0; x < 3; ++x)
             shift_green(pixel(p, 383 + x, 272 + y), 40);
       },
       true},
      {"a 5 x 5 patch 40 levels off",
       [](Picture& p) {
         for (int y = 0; y < 5; ++y)
           for (int x = 0; x < 5; ++x)
             shift_green(pixel(p, 383 + x, 272 + y), 40);
       },
       false},
      {"the ON button's label one pixel to the right",
       [](Picture& p) {
         for (int y = 338; y < 356; ++y)
           for (int x = 399; x > 366; --x)
             std::copy_n(pixel(p, x - 1, y), 3, pixel(p, x, y));
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Picture changed = *fresh;
    c.change(changed);
    EXPECT_EQ(differing_pixels(*fresh, changed) <= kDifferingPixels, c.matches)
        << differing_pixels(*fresh, changed) << " pixels differ";
  }
}

}  // namespace
