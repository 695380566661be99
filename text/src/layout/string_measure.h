#ifndef VGL_TEXT_LAYOUT_STRING_MEASURE_H
#define VGL_TEXT_LAYOUT_STRING_MEASURE_H

// String measurements in the current context: font `font_index` (the default font outside
// the table) at the current text scale.

#include <cstdint>

// Sum of the advances; with `last_ink` non-zero the last code counts with its ink width.
float str_get_string_width(const std::uint16_t* codes, std::uint32_t count, std::int32_t font_index,
                           std::uint8_t last_ink);
// Largest height, 0 for no codes.
float str_get_string_height(const std::uint16_t* codes, std::uint32_t count, std::int32_t font_index);
// vertical 0: largest advance; otherwise largest line gap.
float str_get_string_advance(const std::uint16_t* codes, std::uint32_t count, std::int32_t font_index,
                             std::uint8_t vertical);
// Codes before the first 0, at most `max`.
std::uint32_t mth_strlen(const std::uint16_t* codes, std::uint32_t max);

#endif
