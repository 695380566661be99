/*
 * Pure helpers for a window's geometry and its stored settings, keeping no state of their own.
 * They keep a dragged window's client area at the panel's aspect ratio within a maximum size,
 * place a window state on a screen, and step a state through the full-screen toggle. They also map
 * a client pixel to panel coordinates, and read and write the position, state and period texts.
 * The parsers share read_integer and fall back to a default, or return nothing, on any text they
 * do not accept. preferences_path derives an .ini path from a module path.
 */
#include "window_geometry.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace harrow::runtime {
namespace {

// Both coordinates of the fallback placement, and of the normal placement the toggle returns to
// when no usable one was saved.
constexpr std::int32_t kDefaultPosition = 50;
// Upper bounds for a stored placement; a stored value above them is not clamped: the whole text
// falls back to the default.
constexpr std::int64_t kMaxStoredSize = 4096;
constexpr std::int64_t kMaxStoredPosition = 32767;

// The C locale's whitespace characters, tested without depending on the locale.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Reads an optionally signed decimal integer at `pos` in 64 bits (saturating); false without digits.
bool read_integer(std::string_view text, std::size_t& pos, std::int64_t& value) {
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  const std::size_t start = pos;
  std::int64_t v = 0;
  // Once v reaches this limit, further digits are consumed but not added, so a long digit string
  // stops growing instead of overflowing; the -10 leaves room for v * 10 + 9. The result is then
  // at least kLimit, which every caller rejects as out of range.
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 10 - 10;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    if (v < kLimit) {
      v = v * 10 + (text[pos] - '0');
    }
    ++pos;
  }
  // A bare sign is not a number; pos is left after the sign, and every caller treats false as
  // failure.
  if (pos == start) {
    return false;
  }
  value = negative ? -v : v;
  return true;
}

}  // namespace

Edges size_with_aspect(Edges r, DraggedEdge edge, const FrameSize& frame, double a, std::int32_t max_width,
                       std::int32_t max_height) {
  // The negated test also rejects NaN, for which the comparison is false; the rectangle then stays
  // as dragged.
  if (!(a > 0.0)) {
    return r;
  }
  // The client size: the outer rectangle's size with the frame's offsets on each side added in.
  const double client_width = r.right - r.left + frame.left - frame.right;
  const double client_height = r.bottom - r.top + frame.top - frame.bottom;
  bool left_side = false;
  bool top_side = false;
  // A horizontal drag derives the height from the client width and moves the bottom, or the top
  // for the top-left corner; a vertical drag or a top corner derives the width from the client
  // height and moves the right edge. Example: a = 2 and a client width of 800 give a client height
  // of 400 on a right-edge drag, plus the frame and one pixel.
  switch (edge) {
    case DraggedEdge::kLeft:
    case DraggedEdge::kBottomLeft:
      r.bottom = static_cast<std::int32_t>(r.top - frame.top + frame.bottom + client_width / a);
      left_side = true;
      break;
    case DraggedEdge::kRight:
    case DraggedEdge::kBottomRight:
      r.bottom = static_cast<std::int32_t>(r.top - frame.top + frame.bottom + 1 + client_width / a);
      break;
    case DraggedEdge::kTopLeft:
      r.top = static_cast<std::int32_t>(r.bottom + frame.top - frame.bottom - client_width / a);
      left_side = true;
      top_side = true;
      break;
    case DraggedEdge::kTop:
    case DraggedEdge::kTopRight:
      top_side = true;
      [[fallthrough]];
    case DraggedEdge::kBottom:
      r.right = static_cast<std::int32_t>(r.left - frame.left + frame.right + 1 + client_height * a);
      break;
  }
  // Clamping keeps the edge opposite the dragged side in place: a drag on the left side pulls left
  // back, any other drag pulls right back; the same holds for top and bottom.
  if (r.right - r.left > max_width) {
    if (left_side) {
      r.left = r.right - max_width;
    } else {
      r.right = r.left + max_width;
    }
  }
  if (r.bottom - r.top > max_height) {
    if (top_side) {
      r.top = r.bottom - max_height;
    } else {
      r.bottom = r.top + max_height;
    }
  }
  return r;
}

ScreenState screen_state_geometry(std::int32_t state, const Placement& screen, double aspect,
                                  const Placement& normal) {
  // Example on a 1920 x 1080 screen: aspect 4/3 gives wa = 1440, a pillarbox at x + 240; aspect 2
  // gives wa = 2160, which is too wide, so ha = 960, a letterbox at y + 60. When neither size is
  // smaller than the screen's, the state becomes stretched over the whole screen.
  const std::int32_t w = screen.width;
  const std::int32_t h = screen.height;
  switch (state) {
    case kStateFullScreenAspect: {
      const auto wa = static_cast<std::int32_t>(h * aspect);
      // Guards the division; an aspect that is not positive keeps the full height.
      const auto ha = aspect > 0.0 ? static_cast<std::int32_t>(w / aspect) : h;
      if (wa < w) {
        return {state, {screen.x + (w - wa) / 2, screen.y, wa, h}};
      }
      if (ha < h) {
        return {state, {screen.x, screen.y + (h - ha) / 2, w, ha}};
      }
      return {kStateFullScreenStretched, screen};
    }
    case kStateFullScreenStretched:
      return {state, screen};
    case kStateBorderless:
      return {state, normal};
    // Any other value, unknown ones included, is treated as normal with the normal placement.
    default:
      return {kStateNormal, normal};
  }
}

ToggleResult toggle_full_screen_state(std::int32_t state, const Placement& normal, const Placement& saved,
                                      std::int32_t max_width, std::int32_t max_height) {
  // Each call advances one step: normal, borderless, full screen at aspect, stretched, then normal
  // again. Leaving a windowed state passes the current normal placement as the third value.
  switch (state) {
    case kStateNormal:
      return {kStateBorderless, normal, normal};
    case kStateBorderless:
      return {kStateFullScreenAspect, saved, normal};
    case kStateFullScreenAspect:
      return {kStateFullScreenStretched, saved, normal};
    default:
      // Stretched and any unknown state land here; a saved placement with a positive x is reused,
      // otherwise the default position at the maximum size is used.
      if (saved.x > 0) {
        return {kStateNormal, saved, saved};
      }
      return {kStateNormal, saved, {kDefaultPosition, kDefaultPosition, max_width, max_height}};
  }
}

std::optional<PanelPoint> client_to_panel(std::int32_t client_x, std::int32_t client_y,
                                          std::int32_t client_width, std::int32_t client_height,
                                          std::uint32_t screen_width, std::uint32_t screen_height) {
  // Without a known client size there is no mapping.
  if (client_width <= 0 || client_height <= 0) {
    return std::nullopt;
  }
  // The coordinates are truncated to 16 bits, like the window's signed coordinates, so a value
  // outside -32768..32767 wraps; on_input clamps before calling so that it does not.
  const double cx = static_cast<std::int16_t>(client_x);
  const double cy = static_cast<std::int16_t>(client_y);
  // Scales to the panel's design size and flips y, because panel y grows upward: on an 800 x 600
  // client showing a 400 x 300 panel, pixel (200, 150) maps to (100, 225).
  return PanelPoint{cx * screen_width / client_width,
                    static_cast<double>(screen_height) - cy * screen_height / client_height};
}

// Accepts four integers joined by 'x', such as "100x200x640x480", with blanks allowed only at the
// end. Any other text, a value not above 0, a position above 32767 or a size above 4096 gives the
// default position at the design size.
Placement parse_position(std::string_view text, std::int32_t design_width, std::int32_t design_height) {
  const Placement fallback{kDefaultPosition, kDefaultPosition, design_width, design_height};
  std::int64_t v[4] = {};
  std::size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != 'x') {
        return fallback;
      }
      ++pos;
    }
    if (!read_integer(text, pos, v[i])) {
      return fallback;
    }
  }
  while (pos < text.size() && is_blank(text[pos])) {
    ++pos;
  }
  if (pos != text.size()) {
    return fallback;
  }
  for (std::int64_t value : v) {
    if (value <= 0) {
      return fallback;
    }
  }
  if (v[0] > kMaxStoredPosition || v[1] > kMaxStoredPosition || v[2] > kMaxStoredSize ||
      v[3] > kMaxStoredSize) {
    return fallback;
  }
  return {static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]), static_cast<std::int32_t>(v[2]),
          static_cast<std::int32_t>(v[3])};
}

std::string format_position(const Placement& p) {
  char buffer[64];
  // Writes the form that parse_position reads; four 32-bit values and their separators fit the
  // buffer.
  std::snprintf(buffer, sizeof buffer, "%dx%dx%dx%d", p.x, p.y, p.width, p.height);
  return buffer;
}

// Accepts one integer from 0 to 3 with blanks on either side; a sign is allowed, so "+2" reads as
// 2.
std::optional<std::int32_t> parse_state(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && is_blank(text[pos])) {
    ++pos;
  }
  std::int64_t value = 0;
  if (!read_integer(text, pos, value)) {
    return std::nullopt;
  }
  while (pos < text.size() && is_blank(text[pos])) {
    ++pos;
  }
  if (pos != text.size() || value < 0 || value > 3) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::string preferences_path(std::string_view module_path) {
  // Examples: "/opt/p/panel.so" gives "/opt/p/panel.ini"; in "/opt/p.d/panel" the last dot comes
  // before the name, so ".ini" is appended to the whole path.
  const std::size_t slash = module_path.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = module_path.rfind('.');
  // A dot that starts the name (".panel") is not an extension.
  if (dot != std::string_view::npos && dot > name_start) {
    return std::string(module_path.substr(0, dot)) + ".ini";
  }
  return std::string(module_path) + ".ini";
}

// Unlike parse_state, text after the number is not checked, so "250ms" reads as 250; no digits, a
// negative value or one beyond the int32 range gives 0.
std::int32_t parse_period(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && is_blank(text[pos])) {
    ++pos;
  }
  std::int64_t value = 0;
  if (!read_integer(text, pos, value) || value < 0 || value > std::numeric_limits<std::int32_t>::max()) {
    return 0;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace harrow::runtime
