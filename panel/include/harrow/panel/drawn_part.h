#ifndef HARROW_PANEL_DRAWN_PART_H
#define HARROW_PANEL_DRAWN_PART_H

// The part of the control panel being drawn, set by the layer as it goes from one part to the
// next: a benchmark attributes the GL work of a frame to the panel's parts with it. Written
// and read on the drawing thread only.

#include <cstdint>

namespace harrow::panel {

enum class DrawnPart : std::uint8_t {
  kNone,             // between frames, and the layer's set-up
  kScaleWindow,      // the mask through which the scale is seen
  kScaleBackground,  // the two half planes
  kGraduations,      // the scale's ticks, horizon and numbers
  kCentreMarker,
  kTopIndex,
  kWarningLights,
  kButton,
  kKnob,
  kCount
};

extern DrawnPart g_drawn_part;

}  // namespace harrow::panel

#endif
