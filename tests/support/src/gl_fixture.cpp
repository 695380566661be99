/*
 * Test fixtures that run GL and vgl code against a headless GL context, with helpers to read
 * pixels back. GlContextTest::SetUp takes a context cached for the fixture's surface size and
 * makes it current. read_region and read_pixel return RGBA bytes, and clear_to and
 * start_panel_frame reset the frame. VglTest builds on it: start_vgl pops matrix levels left on
 * the shared context, then zeroes and initialises a fresh vgl_statemachine. TearDown clears the
 * process-wide statemachine pointer, and the error helpers expose the statemachine's error
 * entries.
 */
#include "harrow/testing/gl_fixture.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "gl/gl_table.h"
#include "vgl/context.h"
#include "vgl/transform.h"

namespace harrow::testing {
namespace {

// Contexts are kept for the life of the process, one per width/height pair, so every test with the
// same surface size shares one context and whatever GL state earlier tests left on it. When
// creation fails, the slot stays null and the next call with that size tries again.
platform::GlContext* shared_context(platform::GlSurfaceSize size, std::string* error) {
  static std::map<std::pair<std::uint32_t, std::uint32_t>, std::unique_ptr<platform::GlContext>> contexts;
  auto& slot = contexts[{size.width, size.height}];
  if (slot == nullptr) {
    slot = platform::create_headless_gl_context(size, error);
  }
  return slot.get();
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "rgba(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ", " << int{c.a} << ")";
}

// Takes absolute framebuffer coordinates and subtracts the region's origin: for a region at (10,
// 20) with width 4, pixel (12, 21) is index 1 * 4 + 2 = 6. vector::at throws std::out_of_range
// when the computed index falls outside the buffer.
Rgba PixelRegion::at(int px, int py) const {
  return pixels.at(static_cast<std::size_t>((py - y) * width + (px - x)));
}

std::size_t PixelRegion::count_if(bool (*predicate)(Rgba)) const {
  std::size_t n = 0;
  for (Rgba p : pixels) {
    n += predicate(p) ? 1 : 0;
  }
  return n;
}

void GlContextTest::SetUp() {
  std::string error;
  context_ = shared_context(surface_size(), &error);
  ASSERT_NE(context_, nullptr) << "no headless GL context: " << error;
  ASSERT_TRUE(context_->make_current());
}

// A 1×1 region, so front() is its only pixel.
Rgba GlContextTest::read_pixel(int x, int y) const { return read_region(x, y, 1, 1).pixels.front(); }

PixelRegion GlContextTest::read_region(int x, int y, int width, int height) const {
  // The buffer is sized to width * height pixels before ReadPixels writes into it.
  PixelRegion region{x, y, width, height, std::vector<Rgba>(static_cast<std::size_t>(width * height))};
  // Waits for all queued drawing to finish so the read sees it.
  vgl_gl_system.Finish();
  // Rows are packed with no padding, so row r starts at pixel r * width as PixelRegion::at
  // expects.
  vgl_gl_system.PixelStorei(GL_PACK_ALIGNMENT, 1);
  vgl_gl_system.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, region.pixels.data());
  return region;
}

void GlContextTest::clear_to(float r, float g, float b) const {
  vgl_gl_system.ClearColor(r, g, b, 1.0f);
  vgl_gl_system.Clear(GL_COLOR_BUFFER_BIT);
}

void GlContextTest::start_panel_frame(float grey) const {
  const auto width = static_cast<std::int32_t>(kPanelSize.width);
  const auto height = static_cast<std::int32_t>(kPanelSize.height);
  vglReset();
  vglOrtho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height));
  vglViewport(0, 0, width, height);
  vgl_gl_system.ClearColor(grey, grey, grey, 1.0f);
  vgl_gl_system.ClearStencil(0);
  // Clear honours the stencil write mask, so writes are enabled just for the clear and then turned
  // off; drawing leaves the stencil alone unless a test enables writes itself.
  vgl_gl_system.StencilMask(0xFF);
  vgl_gl_system.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  vgl_gl_system.StencilMask(0);
}

void GlContextTest::drop_pushed_matrices() const {
  // A test that failed half-way may have left levels on the shared context's stacks.
  for (GLenum mode : {GL_MODELVIEW, GL_PROJECTION}) {
    vgl_gl_system.MatrixMode(mode);
    // Starts at 1 so that nothing is popped if the query leaves it unwritten.
    GLint depth = 1;
    vgl_gl_system.GetIntegerv(mode == GL_MODELVIEW ? GL_MODELVIEW_STACK_DEPTH : GL_PROJECTION_STACK_DEPTH,
                              &depth);
    for (; depth > 1; --depth) {
      vgl_gl_system.PopMatrix();
    }
  }
  // Leaves modelview as the current matrix mode for the code that follows.
  vgl_gl_system.MatrixMode(GL_MODELVIEW);
}

std::unique_ptr<vgl_statemachine> GlContextTest::start_vgl(const vgl_init_parameters& parameters) const {
  drop_pushed_matrices();
  auto statemachine = std::make_unique<vgl_statemachine>();
  // Every field of the record starts at zero before vglInit sees it.
  std::memset(static_cast<void*>(statemachine.get()), 0, sizeof(vgl_statemachine));
  // vglInit reports success with 1. Any other value records a non-fatal failure and yields null,
  // which VglTest::SetUp turns into a fatal assertion.
  if (vglInit(statemachine.get(), &parameters) != 1) {
    ADD_FAILURE() << "vglInit refused the parameters";
    return nullptr;
  }
  return statemachine;
}

// The surface width and height, with every other parameter zero or null.
vgl_init_parameters VglTest::default_parameters(platform::GlSurfaceSize size) {
  return {size.width, size.height, nullptr, 0, 0, nullptr, 0};
}

void VglTest::SetUp() {
  GlContextTest::SetUp();
  // An ASSERT in the base SetUp only returns from that function, so the fatal failure has to be
  // checked here before vgl is started.
  if (HasFatalFailure()) {
    return;
  }
  statemachine_ = start_vgl(default_parameters(surface_size()));
  ASSERT_NE(statemachine_, nullptr);
}

void VglTest::TearDown() {
  // The process-wide pointer would dangle once the record is freed.
  glob_pr_vglStatemachine = nullptr;
}

// Copies only the first `count` entries; slots past count are not part of the list.
std::vector<vgl_error_entry> VglTest::error_list() const {
  const vgl_error_state& e = errors();
  return {e.entries.begin(), e.entries.begin() + e.count};
}

// Resets the count and the overflow flag; old entries stay in the array but are no longer listed.
void VglTest::forget_errors() {
  statemachine_->errors.count = 0;
  statemachine_->errors.overflow = 0;
}

}  // namespace harrow::testing

std::ostream& operator<<(std::ostream& out, const vgl_error_entry& e) {
  return out << "{code " << e.code << ", value " << e.value << "}";
}
