#ifndef VGL_TEXTURES_TEXTURE_COORDINATES_H
#define VGL_TEXTURES_TEXTURE_COORDINATES_H

// Automatic texture coordinates of filled shapes: called by vexVertex2f for every vertex
// while VGL_TEXTURE is on. Appends the coordinate of (x, y) with vglTexCoord2f, from the
// mapping laid out by vglFormatTexture.
void vgl_set_texture_coordinates(float x, float y);

#endif
