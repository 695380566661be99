#ifndef VGL_STATE_VERTEX_STATE_H
#define VGL_STATE_VERTEX_STATE_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "vgl/primitives.h"

// The public capacity, as a size for the buffers.
inline constexpr std::size_t kVglVertexCapacity = VGL_VERTEX_CAPACITY;

struct vgl_vertex {
  float x;
  float y;
};
static_assert(sizeof(vgl_vertex) == 8,
              "a vertex is two float32, as glVertexPointer(2, GL_FLOAT, 0) reads it");

// Line kind of the open line primitive.
enum : std::uint8_t { kVglLineKindSegments = 1, kVglLineKindStrip = 2, kVglLineKindLoop = 3 };

// How the vertices of the open primitive are cut into dashes. Pattern position and pairing
// belong to one primitive: vglBegin and vglEnd start every primitive afresh.
enum class vgl_dash_mode : std::uint8_t {
  // Strips, loops, fills and mask shapes: vertices are collected as they come. A dashed strip
  // or loop turns into `path_start` at its first vertex.
  kCollect,
  // VGL_LINES: every vertex restarts the pattern. Dashed, the next vertex opens an edge.
  kPairStart,
  // Dashed VGL_LINES: the next vertex closes the open edge, which is cut into dashes.
  kPairEnd,
  // A dashed strip or loop drawn as separate dash segments: the next vertex starts the path.
  kPathStart,
  // ... the next vertex cuts the dashes from the previous one onwards.
  kPathNext,
};

// Drawing mode: 0 after any appearance change; what the GL state was last set up for.
enum : std::uint8_t { kVglDrawingModeNone = 0, kVglDrawingModeLine = 1, kVglDrawingModeFill = 2 };

struct vgl_vertex_state {
  std::uint8_t line_kind;
  std::int32_t vertex_count;
  std::array<vgl_vertex, kVglVertexCapacity> vertices;
  std::int32_t texcoord_count;
  std::array<vgl_vertex, kVglVertexCapacity> texcoords;  // (s, t)
  std::int32_t current_primitive;                        // 0 none, else the vglBegin mode
  std::uint8_t drawing_mode;                             // kVglDrawingMode*
  const void* bound_vertex_pointer;                      // array last given to glVertexPointer
  std::uint8_t texcoord_array_enabled;
  vgl_vertex first_vertex;
  vgl_vertex previous_vertex;
  std::uint8_t remember_previous_vertex;
  std::uint8_t loop_pending;
  // Dash pattern state of the open primitive.
  vgl_dash_mode dash_mode;
  std::int32_t stipple_segment_index;
  float stipple_consumed_pixels;
  std::uint8_t static_sequence_recording;
};

#endif
