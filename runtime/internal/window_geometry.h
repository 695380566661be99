#ifndef HARROW_RUNTIME_WINDOW_GEOMETRY_H
#define HARROW_RUNTIME_WINDOW_GEOMETRY_H

// The window's geometry as pure functions: sizing with a fixed aspect ratio, the four window
// states and their cycle, the pointer position in panel units, the stored placement.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harrow::runtime {

// A window rectangle by its edges (right and bottom exclusive), screen coordinates, y down.
struct Edges {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const Edges&) const = default;
};

// The non-client frame on each side: left and top are zero or negative.
struct FrameSize {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

enum class DraggedEdge { kLeft, kRight, kTop, kBottom, kTopLeft, kTopRight, kBottomLeft, kBottomRight };

// Keeps the aspect ratio of the client area while an edge or corner is dragged, and caps the
// window at its maximum size (the design size plus the frame).
Edges size_with_aspect(Edges proposed, DraggedEdge edge, const FrameSize& frame, double aspect,
                       std::int32_t max_width, std::int32_t max_height);

struct Placement {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const Placement&) const = default;
};

inline constexpr std::int32_t kStateNormal = 0;
inline constexpr std::int32_t kStateBorderless = 1;
inline constexpr std::int32_t kStateFullScreenAspect = 2;
inline constexpr std::int32_t kStateFullScreenStretched = 3;

struct ScreenState {
  std::int32_t state = kStateNormal;  // the state reached (2 becomes 3 on a screen of the panel's shape)
  Placement client;                   // the client rectangle in that state
};

// Where the window goes in `state` on a screen of `screen` (its origin and size), for a window
// whose normal client rectangle is `normal`.
ScreenState screen_state_geometry(std::int32_t state, const Placement& screen, double aspect,
                                  const Placement& normal);

// One press of F11: the next state, and the normal placement (saved on leaving state 0,
// restored when coming back to it).
struct ToggleResult {
  std::int32_t state = kStateNormal;
  Placement saved;   // the saved placement after the step
  Placement normal;  // the normal client placement after the step
};
ToggleResult toggle_full_screen_state(std::int32_t state, const Placement& normal, const Placement& saved,
                                      std::int32_t max_width, std::int32_t max_height);

// Pointer position in panel units (origin bottom left) from client coordinates (top left,
// signed 16-bit); nullopt while the client area has no size.
struct PanelPoint {
  double x = 0.0;
  double y = 0.0;
};
std::optional<PanelPoint> client_to_panel(std::int32_t client_x, std::int32_t client_y,
                                          std::int32_t client_width, std::int32_t client_height,
                                          std::uint32_t screen_width, std::uint32_t screen_height);

// The stored placement: four decimal integers "XxYxWxH". The default (50, 50, the
// design size) when it does not parse, any value is 0 or negative, the width or height is above
// 4096, or the position is above 32767 (X positions are 16-bit).
Placement parse_position(std::string_view text, std::int32_t design_width, std::int32_t design_height);
std::string format_position(const Placement& placement);
// The stored state: one decimal integer in 0..3, else nullopt.
std::optional<std::int32_t> parse_state(std::string_view text);

// Caption buttons a top-level window of the plug-in keeps for its client width: none below one
// button width, the window menu below two, plus minimise below three, else all three.
inline constexpr std::int32_t kCaptionButtonWidth = 24;
constexpr int caption_buttons_for_width(std::int32_t client_width) {
  if (client_width < kCaptionButtonWidth)
    return 0;
  if (client_width < 2 * kCaptionButtonWidth)
    return 1;
  if (client_width < 3 * kCaptionButtonWidth)
    return 2;
  return 3;
}

// The preferences file of a module: the extension of the last path component replaced by
// ".ini", or ".ini" appended when that component has none.
std::string preferences_path(std::string_view module_path);

// A decimal integer as the period is read: leading blanks, an optional sign, digits; 0 for
// anything else. Converted in 64 bits; a value outside 0..2147483647 gives 0.
std::int32_t parse_period(std::string_view text);

}  // namespace harrow::runtime

#endif
