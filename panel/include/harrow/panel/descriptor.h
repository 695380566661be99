#ifndef HARROW_PANEL_DESCRIPTOR_H
#define HARROW_PANEL_DESCRIPTOR_H

// What the panel hands the runtime: its descriptor and the tables it points to.

#include <array>
#include <cstdint>

#include "harrow/panel/names.h"
#include "harrow/runtime/panel_contract.h"

// NOLINTBEGIN(readability-identifier-naming): the panel's descriptor tables

inline constexpr std::uint32_t kPanelColorCount = 128;
inline constexpr std::uint32_t kPanelBackgroundColor = 127;
inline constexpr std::uint32_t kPanelLineWidthCount = 8;
inline constexpr std::uint32_t kPanelLineStippleCount = 16;

extern "C" {
extern const PanelDescriptor g_application_data;
extern const LayerDescriptor g_layers_data[1];
extern const ContextName g_pointers_data[1];
extern const ContextName g_keyboards_data[1];

extern const std::array<vgl_color, kPanelColorCount> HARROW_PANEL(color_table);
extern const std::uint32_t HARROW_PANEL(color_table_size);
extern const std::uint32_t HARROW_PANEL(color_table_background_index);
extern const vgl_line_width HARROW_PANEL(line_width_table)[kPanelLineWidthCount];
extern const std::uint32_t HARROW_PANEL(line_width_table_size);
extern const vgl_line_stipple HARROW_PANEL(line_stipple_table)[kPanelLineStippleCount];
extern const std::uint32_t HARROW_PANEL(line_stipple_table_size);

// Creates the panel's textures; called once after the graphics library is initialised.
void HARROW_PANEL(texture_table)();
}

// NOLINTEND(readability-identifier-naming)
#endif
