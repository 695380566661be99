#ifndef VGL_TYPES_H
#define VGL_TYPES_H

/* Basic types of the vgl graphics library and the caller-owned resource-table entries. */

#include <stddef.h>
#include <stdint.h>

// NOLINTBEGIN(readability-identifier-naming): the graphics library's interface

#ifndef HARROW_PLUGIN_BUILD
#error "HARROW_PLUGIN_BUILD must be set by the build (0 program, 1 display plug-in)"
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t vgl_boolean;

/* Colour-table entry: red, green, blue, alpha in 0..1. */
typedef struct vgl_color {
  float red;
  float green;
  float blue;
  float alpha;
} vgl_color;

/* Line-width-table entry, widths in pixels, each in 0..15. */
typedef struct vgl_line_width {
  float width;           /* plain line */
  float halo_line_width; /* the line drawn inside a halo */
  float halo_width;      /* the black halo behind it */
} vgl_line_width;

/* Line-stipple-table entry: 14 bytes without gaps, as the panel's tables are laid out. */
#define VGL_STIPPLE_MAX_SEGMENTS 6
typedef struct vgl_line_stipple {
  uint8_t segment_length[VGL_STIPPLE_MAX_SEGMENTS]; /* pixels */
  uint8_t segment_drawn[VGL_STIPPLE_MAX_SEGMENTS];  /* 1 drawn, anything else a gap */
  uint8_t solid;                                    /* non-zero: the pattern is ignored */
  uint8_t segment_count;                            /* segments used, at most 6 */
} vgl_line_stipple;

/* Texture-table entry, owned by the panel and written by the library. The display plug-in
 * orders the fields differently from the program. */
#if HARROW_PLUGIN_BUILD
typedef struct vgl_texture {
  uint32_t gl_name; /* 0 until the first upload */
  uint32_t width;
  uint32_t height;
  uint8_t loaded;
  uint8_t kind; /* 5 RGB, 6 RGBA, 7 alpha only */
  uint8_t stretched;
} vgl_texture;
#else
typedef struct vgl_texture {
  uint32_t gl_name; /* 0 until the first upload */
  uint8_t loaded;
  uint8_t kind; /* 5 RGB, 6 RGBA, 7 alpha only */
  uint32_t width;
  uint32_t height;
  uint32_t stretched; /* 1 stretched to the power-of-two size, 0 padded */
} vgl_texture;
#endif

/* Font table and font records (defined by the text layer). */
typedef struct vgl_font vgl_font;
typedef struct vgl_font_set vgl_font_set;

/* The library's one context record: a block the caller provides and keeps alive. */
typedef struct vgl_statemachine vgl_statemachine;

#ifdef __cplusplus
}

static_assert(sizeof(vgl_color) == 16, "vgl_color is four float32");
static_assert(sizeof(vgl_line_width) == 12, "vgl_line_width is three float32");
static_assert(sizeof(vgl_line_stipple) == 14, "vgl_line_stipple is 14 bytes without gaps");
static_assert(offsetof(vgl_line_width, halo_line_width) == 4 && offsetof(vgl_line_width, halo_width) == 8);
static_assert(offsetof(vgl_line_stipple, segment_drawn) == 6 && offsetof(vgl_line_stipple, solid) == 12 &&
              offsetof(vgl_line_stipple, segment_count) == 13);
#if HARROW_PLUGIN_BUILD
static_assert(sizeof(vgl_texture) == 16, "plug-in texture entry: 3 x uint32 + 3 x uint8");
static_assert(offsetof(vgl_texture, width) == 4 && offsetof(vgl_texture, loaded) == 12 &&
              offsetof(vgl_texture, stretched) == 14);
#else
static_assert(sizeof(vgl_texture) == 20, "program texture entry: uint32, 2 x uint8, 3 x uint32");
static_assert(offsetof(vgl_texture, loaded) == 4 && offsetof(vgl_texture, kind) == 5 &&
              offsetof(vgl_texture, width) == 8 && offsetof(vgl_texture, stretched) == 16);
#endif
#endif

// NOLINTEND(readability-identifier-naming)
#endif
