#ifndef VGL_TEXTURES_TEXTURE_MAPPING_H
#define VGL_TEXTURES_TEXTURE_MAPPING_H

// Texture coordinates from the mapping laid out by vglFormatTexture.

#include "state/vertex_state.h"

// (s, t) of a vertex at (x, y) of the shape: the shape's extent spans the repeat count of
// images, shifted by the offsets. A padded texture's image covers only part of its
// power-of-two texture, so s and t are scaled to that part.
vgl_vertex vgl_texture_coordinates_at(float x, float y);

// The stored coordinate of an explicit texture vertex (s, t): s and t run over the whole
// repeated image, 0..1 from the first texel to the end of the last repeat.
vgl_vertex vgl_map_texture_vertex(float s, float t);

#endif
