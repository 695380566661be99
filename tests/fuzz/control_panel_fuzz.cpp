// The display plug-in's panel with arbitrary `control_panel` input fields written between
// frames, as a simulator writes them (any bit pattern of `scaleAngle`, every byte of the flags
// and `mode`, the outputs overwritten too), and arbitrary pointer input, drawn on the counting GL
// table. Nothing may fault, and after every frame the toggle output is 0 or 1.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_require.h"
#include "fuzz_support.h"
#include "harrow/panel/behaviours.h"
#include "harrow/panel/control_panel.h"
#include "harrow/panel/descriptor.h"
#include "vgl/vgl.h"

namespace {

using harrow::fuzzing::require;

// The graphics context with the panel's tables, textures and fonts, once per process, as the
// runtime sets it up.
bool start_panel_graphics() {
  static std::vector<std::uint8_t> work_buffer(std::size_t{1024} * 1024 * 4);
  static std::vector<vgl_texture> slots(g_application_data.textureSlotCount);
  static vgl_statemachine statemachine;
  vgl_gl = vgl_counting::gl_counting_table();
  std::memset(static_cast<void*>(&statemachine), 0, sizeof statemachine);
  const PanelDescriptor& d = g_application_data;
  const vgl_init_parameters p{d.screenWidth, d.screenHeight, work_buffer.data(), 1024,
                              1024,          slots.data(),   d.textureSlotCount};
  if (vglInit(&statemachine, &p) == 0) {
    return false;
  }
  vglViewport(0, 0, 768, 400);
  vglColorPointerf(d.colorTable, *d.colorCount);
  vglLineWidthPointerf(d.lineWidthTable, *d.lineWidthCount);
  vglLineStipplePointer(d.lineStippleTable, *d.lineStippleCount);
  d.loadTextures();
  vgluLoadFonts(d.fontTable);
  vglSetRenderMode(d.renderMode != 0);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = start_panel_graphics();
  require(started);
  static control_panel* panel = HARROW_PANEL(control_panel_alloc)();
  const LayerDescriptor& layer = g_application_data.layers[0];
  layer.init(panel);
  BHVR_Reset();
  harrow::fuzzing::Input in(data, size);
  for (int frame = 0; frame < 48 && !in.empty(); ++frame) {
    // The simulator's cycle: inputs (and sometimes the outputs) written in place.
    const std::uint8_t what = in.byte();
    panel->rightWarning = in.byte();
    panel->leftWarning = in.byte();
    std::int32_t mode = 0;
    for (int i = 0; i < 4; ++i) {
      mode = static_cast<std::int32_t>(static_cast<std::uint32_t>(mode) << 8 | in.byte());
    }
    panel->mode = mode;
    panel->scaleAngle = in.mostly(3.0f, -360.0f);
    if ((what & 1) != 0) {
      panel->knobValue = in.real();
      panel->toggleState = in.byte();
    }
    // The pointer as the runtime hands it over: panel coordinates from 16-bit client ones.
    PointerContext pointer{};
    pointer.x = static_cast<float>(static_cast<std::int16_t>(in.byte() << 8 | in.byte())) / 32.0f + 384.0f;
    pointer.y = static_cast<float>(static_cast<std::int16_t>(in.byte() << 8 | in.byte())) / 32.0f + 200.0f;
    const std::uint8_t buttons = in.byte();
    pointer.button = buttons % 6;
    pointer.pressed = (buttons >> 3) & 1;
    pointer.released = (buttons >> 4) & 1;
    pointer.modifiers = (buttons >> 5) & 3;
    if ((what & 2) != 0) {
      KeyboardContext key{};
      key.key = static_cast<std::uint32_t>(in.byte()) << 9 | in.byte();
      key.pressed = (what >> 2) & 1;
      key.released = (what >> 3) & 1;
      BHVR_Keyboard(&key);
    }
    if ((what & 0x40) != 0) {
      BHVR_SetAsynchronousACK();
    }
    BHVR_Pointer(&pointer);
    vglReset();
    vglViewport(0, 0, 768, 400);
    vglOrtho(0.0f, 768.0f, 0.0f, 400.0f);
    layer.predraw(panel);
    for (std::uint32_t pass = 0; pass < kLayerPassCount; ++pass) {
      layer.draw(panel, pass);
    }
    BHVR_Step();
    require(panel->toggleState <= 1);
    if ((what & 0x80) != 0) {
      layer.init(panel);  // the simulator resets the panel between two cycles
      BHVR_Reset();
    }
  }
  return 0;
}
