// The panel's descriptor and its colour, line-width and stipple tables.

#include <array>

#include "harrow/flavour.h"
#include "harrow/panel/behaviours.h"
#include "harrow/panel/control_panel.h"
#include "harrow/panel/descriptor.h"
#if HARROW_PLUGIN_BUILD
#include "harrow/fonts/plugin_font_table_data.h"
#else
#include "harrow/fonts/font_table_data.h"
#endif

namespace {

// Every colour slot that kListedColors does not name keeps this opaque value, including gaps such
// as 8 to 10 and 18 to 20.
constexpr vgl_color kFiller{1.0f, 0.502f, 0.7412f, 1.0f};

// Alpha is not stored because make_color_table sets it to 1 for every entry.
struct ListedColor {
  std::uint32_t index;
  float red, green, blue;
};

// After black (1), white (2) and greys 3 to 7, each hue owns a decade. The first entry is the pure
// hue, the next three are lighter tints moving towards it, and the last three are darker shades.
// Every index must be below kPanelColorCount.
constexpr ListedColor kListedColors[] = {
    {1, 0, 0, 0},
    {2, 1, 1, 1},
    {3, 0.949f, 0.949f, 0.949f},
    {4, 0.8f, 0.8f, 0.8f},
    {5, 0.6f, 0.6f, 0.6f},
    {6, 0.4f, 0.4f, 0.4f},
    {7, 0.2f, 0.2f, 0.2f},
    // reds
    {11, 1, 0, 0},
    {12, 1, 0.8353f, 0.8353f},
    {13, 1, 0.6667f, 0.6667f},
    {14, 1, 0.3333f, 0.3333f},
    {15, 0.8314f, 0, 0},
    {16, 0.6667f, 0, 0},
    {17, 0.502f, 0, 0},
    // oranges
    {21, 1, 0.502f, 0},
    {22, 1, 0.902f, 0.8353f},
    {23, 1, 0.8f, 0.6667f},
    {24, 1, 0.6f, 0.3333f},
    {25, 0.8314f, 0.3333f, 0},
    {26, 0.6667f, 0.2667f, 0},
    {27, 0.502f, 0.2f, 0},
    // yellows
    {31, 1, 1, 0},
    {32, 1, 0.9647f, 0.8353f},
    {33, 1, 0.9333f, 0.6667f},
    {34, 1, 0.8667f, 0.3333f},
    {35, 1, 0.8f, 0},
    {36, 0.8314f, 0.6667f, 0},
    {37, 0.6667f, 0.5333f, 0},
    // greens
    {41, 0, 1, 0},
    {42, 0.8353f, 1, 0.8353f},
    {43, 0.6667f, 1, 0.6667f},
    {44, 0.3333f, 1, 0.3333f},
    {45, 0, 0.8314f, 0},
    {46, 0, 0.6667f, 0},
    {47, 0, 0.502f, 0},
    // cyans
    {51, 0, 1, 1},
    {52, 0.8353f, 1, 0.9647f},
    {53, 0.6667f, 1, 0.9333f},
    {54, 0.3333f, 1, 0.8667f},
    {55, 0, 0.8314f, 0.6667f},
    {56, 0, 0.6667f, 0.5333f},
    {57, 0, 0.4f, 0.4f},
    // blues
    {61, 0, 0, 1},
    {62, 0.8353f, 0.8353f, 1},
    {63, 0.6667f, 0.6667f, 1},
    {64, 0.3333f, 0.3333f, 1},
    {65, 0, 0, 0.8314f},
    {66, 0, 0, 0.6667f},
    {67, 0, 0, 0.502f},
    // magentas
    {71, 1, 0, 1},
    {72, 1, 0.8353f, 0.9647f},
    {73, 1, 0.6667f, 0.9333f},
    {74, 1, 0.3333f, 0.8667f},
    {75, 1, 0, 0.8f},
    {76, 0.8314f, 0, 0.6667f},
    {77, 0.502f, 0, 0.4f},
    // background
    {kPanelBackgroundColor, 0.5647f, 0.6196f, 0.6549f},
};

// Fills the table first and then overwrites the listed slots. If an index were listed twice, the
// later entry would win.
constexpr std::array<vgl_color, kPanelColorCount> make_color_table() {
  std::array<vgl_color, kPanelColorCount> table{};
  table.fill(kFiller);
  for (const ListedColor& c : kListedColors) {
    table[c.index] = vgl_color{c.red, c.green, c.blue, 1.0f};
  }
  return table;
}

// A stipple entry from its 14 bytes in table order.
constexpr vgl_line_stipple stipple(std::array<std::uint8_t, 14> b) {
  return vgl_line_stipple{
      {b[0], b[1], b[2], b[3], b[4], b[5]}, {b[6], b[7], b[8], b[9], b[10], b[11]}, b[12], b[13]};
}
// The pattern shared by slot 0 and slots 5 to 15.
constexpr vgl_line_stipple kSolid = stipple({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0});

// The layer descriptor takes untyped callbacks. Each of these casts the context to control_panel*
// and forwards the call, and alloc hands the new panel back as void*.
void* control_panel_alloc() { return HARROW_PANEL(control_panel_alloc)(); }
void control_panel_free(void* context) {
  HARROW_PANEL(control_panel_free)(static_cast<control_panel*>(context));
}
void control_panel_init(void* context) {
  HARROW_PANEL(control_panel_init)(static_cast<control_panel*>(context));
}
void control_panel_predraw(void* context) {
  HARROW_PANEL(control_panel_predraw)(static_cast<control_panel*>(context));
}
void control_panel_draw(void* context, std::uint32_t pass) {
  HARROW_PANEL(control_panel_draw)(static_cast<control_panel*>(context), pass);
}

}  // namespace

extern "C" {

// Exported so that the descriptor can point at the table's data and at the size and
// background-index constants by address.
const std::array<vgl_color, kPanelColorCount> HARROW_PANEL(color_table) = make_color_table();
const std::uint32_t HARROW_PANEL(color_table_size) = kPanelColorCount;
const std::uint32_t HARROW_PANEL(color_table_background_index) = kPanelBackgroundColor;

// Eight entries of three widths each, one per line-width slot.
const vgl_line_width HARROW_PANEL(line_width_table)[kPanelLineWidthCount] = {
    {1.2f, 1.5f, 3.0f}, {2.5f, 1.5f, 3.5f}, {3.5f, 2.5f, 4.2f}, {4.5f, 3.5f, 5.5f},
    {5.5f, 4.5f, 6.5f}, {6.5f, 5.5f, 7.5f}, {7.5f, 6.5f, 8.5f}, {8.5f, 7.5f, 9.5f},
};
const std::uint32_t HARROW_PANEL(line_width_table_size) = kPanelLineWidthCount;

// Sixteen slots. Only slots 1 to 4 differ from kSolid.
const vgl_line_stipple HARROW_PANEL(line_stipple_table)[kPanelLineStippleCount] = {
    kSolid,
    stipple({0x0c, 0x0c, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0x02}),
    stipple({0x08, 0x08, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0x02}),
    stipple({0x01, 0x06, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0x02}),
    stipple({0x01, 0x08, 0x08, 0x08, 0, 0, 0x01, 0, 0x01, 0, 0, 0, 0, 0x04}),
    kSolid,
    kSolid,
    kSolid,
    kSolid,
    kSolid,
    kSolid,
    kSolid,
    kSolid,
    kSolid,
    kSolid,
    kSolid,
};
const std::uint32_t HARROW_PANEL(line_stipple_table_size) = kPanelLineStippleCount;

// Aggregates of address constants only, so the compiler lays them out as static data: they are
// complete before any code of the module runs, also in the display plug-in, whose load hook
// hands the descriptor to the runtime while the library's initialisers are still running.
const LayerDescriptor g_layers_data[1] = {{
    .name = "control_panel",
    .scaleX = 1.0f,
    .scaleY = 1.0f,
    .alloc = control_panel_alloc,
    .free = control_panel_free,
    .init = control_panel_init,
    .predraw = control_panel_predraw,
    .draw = control_panel_draw,
    .reserved = {},
}};
// A single pointer context and a single keyboard context, both id 0, to match the counts of 1 in
// the descriptor.
const ContextName g_pointers_data[1] = {{.name = "_ptr0", .id = 0}};
const ContextName g_keyboards_data[1] = {{.name = "_kbd0", .id = 0}};

// Counts are given by address, so the runtime reads the exported constants. The build picks the
// draw mode, glyph bank and texture slot count. The plug-in's 255 slots cover ids up to 254, which
// only the plug-in creates, while the other build's highest id is 252, below its 253.
const PanelDescriptor g_application_data = {
    .name = "harrowPanel",
    .asynchronousDraw = harrow::kPluginBuild ? 1 : 0,
    .transparentWindow = 0,
    .renderMode = 1,
    .reserved = 0,
    .screenWidth = 768,
    .screenHeight = 400,
    .periodMs = 33,
    .resetBehaviours = BHVR_Reset,
    .stepBehaviours = BHVR_Step,
    .setAsynchronousAck = BHVR_SetAsynchronousACK,
    .pointerBehaviour = BHVR_Pointer,
    .keyboardBehaviour = BHVR_Keyboard,
    .cursorPosRequest = BHVR_CursorPosRequest,
    .colorTable = HARROW_PANEL(color_table).data(),
    .colorCount = &HARROW_PANEL(color_table_size),
    .backgroundColorIndex = &HARROW_PANEL(color_table_background_index),
    .lineWidthTable = HARROW_PANEL(line_width_table),
    .lineWidthCount = &HARROW_PANEL(line_width_table_size),
    .lineStippleTable = HARROW_PANEL(line_stipple_table),
    .lineStippleCount = &HARROW_PANEL(line_stipple_table_size),
#if HARROW_PLUGIN_BUILD
    .fontTable = reinterpret_cast<const vgl_loadable_font_set*>(PNL1_harrowPanel_glyphbank),
#else
    .fontTable = reinterpret_cast<const vgl_loadable_font_set*>(harrowPanel_glyphbank),
#endif
    .loadTextures = HARROW_PANEL(texture_table),
    .textureSlotCount = harrow::kPluginBuild ? 255u : 253u,
    .layerCount = 1,
    .layers = g_layers_data,
    .pointerContextCount = 1,
    .pointerContextNames = g_pointers_data,
    .keyboardContextCount = 1,
    .keyboardContextNames = g_keyboards_data,
};

}  // extern "C"
