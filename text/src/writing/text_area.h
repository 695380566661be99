#ifndef VGL_TEXT_WRITING_TEXT_AREA_H
#define VGL_TEXT_WRITING_TEXT_AREA_H

// Text areas: the decoded text broken into the context's line table and drawn line by line.

#include <cstdint>

// Breaks `count` codes into lines at most `area_width` wide in the font of vglIndexFonti;
// fills the context's line table and line count.
void vgl_define_string_lines(const std::uint16_t* codes, std::uint32_t count, float area_width);

// Draws the `line_count` lines of the table inside the box, aligned by the text alignment
// codes; `area_height` is the area's height, `count` the number of codes of the whole text
// (its tallest glyph and largest line gap give the line pitch).
void vgl_draw_string_lines(float x_min, float y_min, float x_max, float y_max, float area_height,
                           std::uint32_t count, std::int32_t font_index, std::uint32_t line_count);

#endif
