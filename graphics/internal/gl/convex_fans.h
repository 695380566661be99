#ifndef VGL_GL_CONVEX_FANS_H
#define VGL_GL_CONVEX_FANS_H

// A triangle fan that covers a convex polygon once, drawn as other triangles covering the same
// polygon. GL's rasteriser gives each pixel whose centre lies in a polygon tiled by triangles to
// exactly one of them, whatever the tiling, so a fill of one colour sets the same pixels to the
// same values either way; but a fan's triangles all meet at its first vertex and run the length
// of the polygon, and the rasteriser shades each block of pixels once for every triangle that
// touches it. Triangles that halve the polygon's outline level by level touch far fewer blocks.

#include <cstdint>
#include <vector>

// When `xy` (`count` 2D vertices of a GL_TRIANGLE_FAN) covers a convex polygon without overlap
// (its first vertex on the outline, or inside a closed outline), writes the vertices of
// GL_TRIANGLES covering that polygon into `triangles` and returns true; else leaves it and
// returns false. Outlines whose turns are too slight to keep their sign once GL has moved the
// vertices to its sub-pixel grid are refused.
bool vgl_convex_fan_as_triangles(const float* xy, std::int32_t count, std::vector<float>& triangles);

#endif
