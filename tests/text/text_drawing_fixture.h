#ifndef HARROW_TESTS_TEXT_TEXT_DRAWING_FIXTURE_H
#define HARROW_TESTS_TEXT_TEXT_DRAWING_FIXTURE_H

// A panel-sized vgl context on the headless GL context with the generated program fonts and
// a four-colour table (red, green, blue, white; white is the text colour after vglReset),
// and ink boxes read back from the drawable.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/run_cache.h"
#include "gl/gl_table.h"
#include "glyphs/text_context.h"
#include "harrow/fonts/font_table_data.h"
#include "harrow/testing/gl_fixture.h"
#include "layout/measure.h"
#include "vgl/font.h"
#include "vgl/text.h"
#include "vgl/vgl.h"

namespace harrow::testing {

enum TextColour : std::int32_t { kRed = 0, kGreen = 1, kBlue = 2, kWhite = 3 };

inline constexpr std::array<vgl_color, 4> kTextColours = {
    {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}}};

// Pixel rectangle holding ink, edges inclusive.
struct InkBox {
  int left = 1 << 20;
  int bottom = 1 << 20;
  int right = -1;
  int top = -1;

  bool empty() const { return right < left; }
  int width() const { return right - left + 1; }
  int height() const { return top - bottom + 1; }
};

inline std::ostream& operator<<(std::ostream& out, const InkBox& b) {
  return out << "ink x " << b.left << ".." << b.right << " y " << b.bottom << ".." << b.top;
}

// Ink tests on a black background: any colour, or mostly one channel.
inline bool lit(Rgba c) { return lit_above(c, 0); }
inline bool reddish(Rgba c) { return c.r > 96 && c.r > c.g && c.r > c.b; }
inline bool greenish(Rgba c) { return c.g > 96 && c.g > c.r && c.g > c.b; }
inline bool bluish(Rgba c) { return c.b > 96 && c.b > c.r && c.b > c.g; }

inline std::vector<std::uint16_t> codes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The smallest box holding every pixel of `region` that `is_ink` accepts.
inline InkBox ink_box(const PixelRegion& region, const std::function<bool(Rgba)>& is_ink) {
  InkBox box;
  for (int y = region.y; y < region.y + region.height; ++y) {
    for (int x = region.x; x < region.x + region.width; ++x) {
      if (is_ink(region.at(x, y))) {
        box = {std::min(box.left, x), std::min(box.bottom, y), std::max(box.right, x), std::max(box.top, y)};
      }
    }
  }
  return box;
}

// While it lives, text runs are drawn glyph by glyph, never from the run cache: for tests of
// the exact bytes or GL calls of glyph quads.
class RunCacheOff {
 public:
  RunCacheOff() : was_on_(vgl_text_run_cache_on) { vgl_text_run_cache_on = false; }
  ~RunCacheOff() { vgl_text_run_cache_on = was_on_; }
  RunCacheOff(const RunCacheOff&) = delete;
  RunCacheOff& operator=(const RunCacheOff&) = delete;

 private:
  bool was_on_;
};

class TextDrawingTest : public GlContextTest {
 protected:
  static constexpr std::uint32_t kTextureBufferSide = 1024;

  void SetUp() override {
    GlContextTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    static std::vector<std::uint8_t> texture_buffer(std::size_t{kTextureBufferSide} * kTextureBufferSide * 4);
    const vgl_init_parameters parameters{kPanelSize.width,
                                         kPanelSize.height,
                                         texture_buffer.data(),
                                         kTextureBufferSide,
                                         kTextureBufferSide,
                                         nullptr,
                                         0};
    statemachine_ = start_vgl(parameters);
    ASSERT_NE(statemachine_, nullptr);
    vglColorPointerf(kTextColours.data(), kTextColours.size());
    vgluLoadFonts(harrow::fonts::program_font_table());
    ASSERT_EQ(state().errors.count, 0u);
    new_frame();
  }

  void TearDown() override {
    if (statemachine_ != nullptr) {
      for (GLuint name : statemachine_->resources.font_texture_names) {
        if (name != 0) {
          vgl_gl_system.DeleteTextures(1, &name);
        }
      }
    }
    glob_pr_vglStatemachine = nullptr;
  }

  vgl_statemachine& state() { return *statemachine_; }

  std::vector<vgl_error_entry> errors() const {
    const vgl_error_state& e = statemachine_->errors;
    return {e.entries.begin(), e.entries.begin() + e.count};
  }

  // What the runtime does at the start of a frame, on a grey level background (black by
  // default).
  void new_frame(float grey = 0.0f) {
    vglReset();
    vglViewport(0, 0, static_cast<std::int32_t>(kPanelSize.width),
                static_cast<std::int32_t>(kPanelSize.height));
    vglOrtho(0.0f, static_cast<float>(kPanelSize.width), 0.0f, static_cast<float>(kPanelSize.height));
    clear_to(grey, grey, grey);
    statemachine_->errors.count = 0;
  }

  InkBox ink(const std::function<bool(Rgba)>& is_ink = lit) {
    return ink_box(read_region(0, 0, static_cast<int>(kPanelSize.width), static_cast<int>(kPanelSize.height)),
                   is_ink);
  }

  InkBox ink_in(int x, int y, int width, int height) {
    return ink_box(read_region(x, y, width, height), lit);
  }

  // With HARROW_TEST_PICTURES set to a folder, the frame is written there as NAME.ppm (top row
  // first) so that a person can look at what a test drew.
  void save_picture(const std::string& name) {
    const char* folder = std::getenv("HARROW_TEST_PICTURES");
    if (folder == nullptr) {
      return;
    }
    const int w = static_cast<int>(kPanelSize.width);
    const int h = static_cast<int>(kPanelSize.height);
    const PixelRegion region = read_region(0, 0, w, h);
    std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (int y = h - 1; y >= 0; --y) {
      for (int x = 0; x < w; ++x) {
        const Rgba c = region.at(x, y);
        out.put(static_cast<char>(c.r)).put(static_cast<char>(c.g)).put(static_cast<char>(c.b));
      }
    }
  }

  static const vgl_font& font(int index) {
    return vgl_font_set_fonts(harrow::fonts::program_font_table())[index];
  }

  vgl_text_scale scale() { return vgl_current_text_scale(state()); }

  std::unique_ptr<vgl_statemachine> statemachine_;
};

}  // namespace harrow::testing

#endif
