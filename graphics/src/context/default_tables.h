#ifndef VGL_CONTEXT_DEFAULT_TABLES_H
#define VGL_CONTEXT_DEFAULT_TABLES_H

// Resource tables in use after vglInit, until the panel installs its own.

#include <array>

#include "vgl/types.h"

// NOLINTBEGIN(readability-identifier-naming): the graphics library's default tables

// One pink entry: a panel that forgets its colour table shows it at once.
inline constexpr std::array<vgl_color, 1> glob_s_default_colormap = {{{1.0f, 0.50196f, 0.74117f, 1.0f}}};

inline constexpr std::array<vgl_line_width, 8> font_line_width = {{
    {1.5f, 1.5f, 3.5f},
    {2.4f, 1.5f, 3.5f},
    {2.55f, 1.65f, 3.65f},
    {2.75f, 2.25f, 4.25f},
    {3.55f, 2.55f, 4.55f},
    {4.55f, 3.55f, 5.55f},
    {5.55f, 4.25f, 6.25f},
    {6.55f, 5.0f, 7.0f},
}};

inline constexpr std::array<vgl_line_stipple, 5> default_line_stipple_table = {{
    {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 1, 0},    // solid
    {{12, 12, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, 0, 2},  // 12 on, 12 off
    {{8, 8, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, 0, 2},    // 8 on, 8 off
    {{1, 6, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, 0, 2},    // 1 on, 6 off
    {{1, 8, 8, 8, 0, 0}, {1, 0, 1, 0, 0, 0}, 0, 4},    // 1 on, 8 off, 8 on, 8 off
}};

// NOLINTEND(readability-identifier-naming)
#endif
