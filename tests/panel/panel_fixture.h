#ifndef HARROW_TESTS_PANEL_PANEL_FIXTURE_H
#define HARROW_TESTS_PANEL_PANEL_FIXTURE_H

// The panel on the headless GL context, set up from its descriptor the way the runtime sets up a
// panel (graphics context with the texture work buffer and texture slots, the tables, the
// panel's textures, its fonts), and frames driven in the runtime's order: the pointer copy, the
// layer's predraw and draw for passes 0 to 7, then the step.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gl/gl_table.h"
#include "harrow/panel/behaviours.h"
#include "harrow/panel/control_panel.h"
#include "harrow/panel/descriptor.h"
#include "harrow/testing/gl_fixture.h"
#include "png_file.h"
#include "vgl/vgl.h"

namespace harrow::testing {

// Which pixels count as a colour: within a tolerance of 12 per channel.
inline bool near(Rgba a, Rgba b, int tolerance = 12) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

inline Rgba table_colour(std::uint32_t index) {
  const vgl_color& c = g_application_data.colorTable[index];
  auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255.0f)); };
  return Rgba{byte(c.red), byte(c.green), byte(c.blue), 255};
}

class PanelTest : public GlContextTest {
 protected:
  static constexpr int kWidth = 768;
  static constexpr int kHeight = 400;

  void SetUp() override {
    GlContextTest::SetUp();
    if (HasFatalFailure())
      return;
    const PanelDescriptor& d = g_application_data;
    work_buffer_.assign(std::size_t{1024} * 1024 * 4, 0);
    textures_.assign(d.textureSlotCount, vgl_texture{});
    const vgl_init_parameters p{d.screenWidth, d.screenHeight,   work_buffer_.data(), 1024,
                                1024,          textures_.data(), d.textureSlotCount};
    statemachine_ = start_vgl(p);
    ASSERT_NE(statemachine_, nullptr);
    vglViewport(0, 0, kWidth, kHeight);
    vglColorPointerf(d.colorTable, *d.colorCount);
    vglLineWidthPointerf(d.lineWidthTable, *d.lineWidthCount);
    vglLineStipplePointer(d.lineStippleTable, *d.lineStippleCount);
    d.loadTextures();
    vgluLoadFonts(d.fontTable);
    vglSetRenderMode(d.renderMode != 0);
    // The behaviour layer lives for the process; every test starts without pointer copies.
    last_pointer_event = 0;
    last_keyboard_event = 0;
    BHVR_AsynchronousACK = 0;
  }

  void TearDown() override { glob_pr_vglStatemachine = nullptr; }

  // Start of a frame as the drawing thread makes it, in panel units of one pixel.
  void begin_frame() const {
    vglReset();
    vglViewport(0, 0, kWidth, kHeight);
    const vgl_color& bg = g_application_data.colorTable[*g_application_data.backgroundColorIndex];
    vgl_gl_system.ClearColor(bg.red, bg.green, bg.blue, 1.0f);
    vgl_gl_system.ClearStencil(0);
    vgl_gl_system.StencilMask(0xFF);
    vgl_gl_system.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    vgl_gl_system.StencilMask(0);
    vglOrtho(0.0f, kWidth, 0.0f, kHeight);
  }

  // One frame of the layer, with `pointer` handed to the behaviour layer first when given.
  void panel_frame(control_panel& panel, const PointerContext* pointer = nullptr) {
    begin_frame();
    if (pointer != nullptr) {
      PointerContext copy = *pointer;
      BHVR_Pointer(&copy);
    }
    const LayerDescriptor& layer = g_application_data.layers[0];
    layer.predraw(&panel);
    for (std::uint32_t pass = 0; pass < kLayerPassCount; ++pass)
      layer.draw(&panel, pass);
    BHVR_Step();
    vgl_gl_system.Finish();
  }

  std::vector<std::uint8_t> frame_bytes() const {
    const PixelRegion region = read_region(0, 0, kWidth, kHeight);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(region.pixels.size() * 4);
    for (Rgba p : region.pixels)
      bytes.insert(bytes.end(), {p.r, p.g, p.b, p.a});
    return bytes;
  }

  // The frame as a PNG named after the running test, in the test's working directory.
  std::string save_frame(const std::string& suffix = "") const {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + suffix + ".png";
    for (char& c : name) {
      if (c == '/')
        c = '_';
    }
    write_png(name, kWidth, kHeight, frame_bytes());
    return name;
  }

  struct Probe {
    const char* what;
    int x;
    int y;
    Rgba expected;
  };

  // Checks every probe; on a mismatch the frame is written as an image beside the test's output.
  void expect_probes(std::initializer_list<Probe> probes, int tolerance = 12) {
    bool all = true;
    for (const Probe& p : probes) {
      const Rgba seen = read_pixel(p.x, p.y);
      const bool ok = near(seen, p.expected, tolerance);
      EXPECT_TRUE(ok) << p.what << " at (" << p.x << ", " << p.y << "): " << seen << ", expected "
                      << p.expected;
      all = all && ok;
    }
    if (!all)
      ADD_FAILURE() << "frame written to " << save_frame();
  }

  std::vector<std::uint8_t> work_buffer_;
  std::vector<vgl_texture> textures_;
  std::unique_ptr<vgl_statemachine> statemachine_;
};

// A fresh layer context, allocated and initialised as the runtime does.
struct PanelContext {
  PanelContext() : panel(static_cast<control_panel*>(g_application_data.layers[0].alloc())) {
    g_application_data.layers[0].init(panel);
  }
  ~PanelContext() { g_application_data.layers[0].free(panel); }
  PanelContext(const PanelContext&) = delete;
  PanelContext& operator=(const PanelContext&) = delete;
  control_panel* panel;
};

}  // namespace harrow::testing

#endif
