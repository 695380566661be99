// vglInit: parameter checks, then every area initialised in a fixed order.

#include <cstring>

#include "context/area_lifecycle.h"
#include "context/default_tables.h"
#include "gl/frame_recorder.h"
#include "state/statemachine.h"
#include "vgl/context.h"
#include "vgl/statemachine_storage.h"

// This is the context every entry point works on. vexSetError and the has-context checks read it,
// so it stays null until the first valid vglInit.
vgl_statemachine* glob_pr_vglStatemachine = nullptr;

// A caller may embed the record in a block of the published storage size and alignment.
static_assert(sizeof(vgl_statemachine) <= VGL_STATEMACHINE_STORAGE_SIZE &&
                  alignof(vgl_statemachine) <= VGL_STATEMACHINE_STORAGE_ALIGN,
              "vgl_statemachine no longer fits VGL_STATEMACHINE_STORAGE_SIZE: raise it");

namespace {

constexpr std::uint32_t kMinTextureBufferSide = 64;
constexpr std::uint32_t kMaxTextureBufferSide = 1024;

// x & (x - 1) clears the lowest set bit, so the result is zero only for zero and powers of two.
// For example, 64 & 63 is 0. Zero is then excluded by the minimum side.
constexpr bool is_power_of_two_or_zero(std::uint32_t x) { return (x & (x - 1)) == 0; }

constexpr bool valid_texture_buffer_side(std::uint32_t x) {
  return is_power_of_two_or_zero(x) && x >= kMinTextureBufferSide && x <= kMaxTextureBufferSide;
}

// With a texture buffer, both sides must be powers of two within 64..1024 (256 x 128 passes, 100
// fails). Without a buffer, both sides must be zero.
bool parameters_valid(const vgl_statemachine* sm, const vgl_init_parameters* p) {
  if (sm == nullptr || p == nullptr || p->screen_width == 0 || p->screen_height == 0) {
    return false;
  }
  if (p->texture_buffer != nullptr) {
    return valid_texture_buffer_side(p->texture_buffer_width) &&
           valid_texture_buffer_side(p->texture_buffer_height);
  }
  return p->texture_buffer_width == 0 && p->texture_buffer_height == 0;
}

void store_parameters(vgl_statemachine& sm, const vgl_init_parameters& p) {
  sm.vertices.static_sequence_recording = 0;
  sm.textures.work_buffer = p.texture_buffer;
  sm.sizes.texture_buffer_width = p.texture_buffer_width;
  sm.sizes.texture_buffer_height = p.texture_buffer_height;
  sm.resources.textures = p.texture_table;
  sm.resources.texture_count = p.texture_count;
  sm.sizes.screen_width = p.screen_width;
  sm.sizes.screen_height = p.screen_height;
}

void clear_error_state(vgl_statemachine& sm) {
  sm.errors.count = 0;
  sm.errors.entries = {};
  sm.errors.overflow = 0;
}

// The default colour, line-width and stipple tables are pointed to, not copied. They stay in use
// until the panel installs its own through the pointer functions.
void init_resource_tables(vgl_statemachine& sm) {
  vgl_init_font_resources(sm);
  sm.resources.colors = glob_s_default_colormap.data();
  sm.resources.color_count = glob_s_default_colormap.size();
  sm.appearance.render_mode = VGL_RENDER_SMOOTH;
  vgl_clear_texture_entries(sm);
  vgl_init_sub_line_tables(sm);
  sm.resources.line_widths = font_line_width.data();
  sm.resources.line_width_count = font_line_width.size();
  sm.resources.stipples = default_line_stipple_table.data();
  sm.resources.stipple_count = default_line_stipple_table.size();
}

}  // namespace

extern "C" vgl_boolean vglInit(vgl_statemachine* statemachine, const vgl_init_parameters* parameters) {
  // Invalid parameters return 0 before the record or the global pointer is touched, so an earlier
  // context stays current.
  if (!parameters_valid(statemachine, parameters)) {
    return 0;
  }
  // The whole record starts from zero so that a second vglInit re-initialises everything;
  // each step below sets only what differs from zero.
  std::memset(static_cast<void*>(statemachine), 0, sizeof(vgl_statemachine));
  // The pointer is set before any step runs, so vglReset and vexSetError, which need a context,
  // work during initialisation.
  glob_pr_vglStatemachine = statemachine;
  vgl_reset_frame_recorder();
  vgl_statemachine& sm = *statemachine;
  store_parameters(sm, *parameters);
  clear_error_state(sm);

  vgl_init_text_attributes(sm);
  init_resource_tables(sm);
  vgl_init_texture_data(sm);
  vgl_init_vertex_data(sm);
  vgl_init_clipping(sm);
  vgl_init_transformation(sm);
  // Frame defaults are applied only after every area has set its initial state. The default font
  // is loaded last.
  vglReset();
  vgl_load_default_font(sm);
  return 1;
}
