#ifndef VGL_STATE_ARC_STATE_H
#define VGL_STATE_ARC_STATE_H

#include <cstdint>

// Flags of the curved shapes and the hand-over of a pending arc to the next vertex.
struct vgl_arc_state {
  std::uint8_t full_circle;
  std::uint8_t ellipse;
  std::uint8_t crown;
  std::uint8_t pending_arc;
  std::uint8_t arc_continuation;
  std::uint8_t segment_direction;  // 1 after vglInit
  float segment_angle;             // 90 after vglInit
};

#endif
