/*
 * Builds the panel's drawing setup once per process, the first time panel_context is called: a
 * headless GL context, then a vgl state machine over a texture work buffer, then the program's
 * fonts. start_frame checks that setup and resets vgl for each frame. CountingGl swaps the global
 * GL table and puts the old one back.
 */
#include "harrow/bench/panel_context.h"

#include <cstring>

#include "gl/gl_counting_table.h"
#include "harrow/fonts/font_table_data.h"
#include "vgl/vgl.h"

namespace harrow::bench {
namespace {

constexpr std::uint32_t kBufferSide = 1024;

// If the GL context or vglInit fails, the result keeps a null vgl, which start_frame reports as a
// skip.
PanelContext make_panel_context() {
  PanelContext c;
  c.gl = platform::create_headless_gl_context({kPanelWidth, kPanelHeight});
  if (c.gl == nullptr) {
    return c;
  }
  // Four bytes per texel: 1024 x 1024 x 4 = 4 MiB.
  c.texture_buffer.resize(std::size_t{kBufferSide} * kBufferSide * 4);
  c.vgl = std::make_unique<vgl_statemachine>();
  std::memset(static_cast<void*>(c.vgl.get()), 0, sizeof(vgl_statemachine));
  const vgl_init_parameters parameters{
      kPanelWidth, kPanelHeight, c.texture_buffer.data(), kBufferSide, kBufferSide, nullptr, 0};
  if (vglInit(c.vgl.get(), &parameters) == 0) {
    c.vgl.reset();
    return c;
  }
  vgluLoadFonts(fonts::program_font_table());
  return c;
}

}  // namespace

PanelContext& panel_context() {
  // The build runs on the first call only, so a failed build is never retried.
  static PanelContext context = make_panel_context();
  return context;
}

bool start_frame(benchmark::State& state) {
  if (panel_context().vgl == nullptr) {
    state.SkipWithError("no headless GL context");
    return false;
  }
  vglReset();
  vglViewport(0, 0, static_cast<std::int32_t>(kPanelWidth), static_cast<std::int32_t>(kPanelHeight));
  vglOrtho(0.0f, static_cast<float>(kPanelWidth), 0.0f, static_cast<float>(kPanelHeight));
  return true;
}

// The destructor restores the saved table, so nested CountingGl objects unwind in reverse order.
CountingGl::CountingGl() : saved_(vgl_gl) { vgl_gl = vgl_counting::gl_counting_table(); }

CountingGl::~CountingGl() { vgl_gl = saved_; }

}  // namespace harrow::bench
