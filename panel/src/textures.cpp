// The panel's texture table: every texture by id, created through the numbered calls.

#include "harrow/panel/descriptor.h"
#include "harrow/panel/numbered_calls.h"
#include "texture_images.h"

namespace harrow::panel {
namespace {

constexpr std::int32_t kAlpha = VGL_TEXTURE_ALPHA;
constexpr std::int32_t kRgba = VGL_TEXTURE_RGBA;
constexpr std::int32_t kStretch = 1;

void raw_ramp(std::int32_t id, std::int32_t width, std::int32_t height, int first, int step) {
  const std::vector<std::uint8_t> texels = ramp(first, step);
  f037(id, kAlpha, width, height, texels.data(), kStretch);
}

// The count passed is the number of 32-bit words of the coded image.
void coded(std::int32_t id, const CodedImage& image) {
  f039(id, image.kind, image.width, image.height, static_cast<std::int32_t>(image.words.size()),
       image.words.data(), kStretch);
}

}  // namespace
}  // namespace harrow::panel

extern "C" void HARROW_PANEL(texture_table)() {
  using namespace harrow::panel;
  raw_ramp(240, 1, 32, 7, 8);
  raw_ramp(241, 1, 32, 3, 4);
  raw_ramp(242, 1, 32, 1, 2);
  coded(243, diagonal_shading_image());
  coded(244, round_shading_image());
  raw_ramp(245, 32, 1, 7, 8);
  raw_ramp(247, 1, 32, 255, -8);
  raw_ramp(248, 1, 32, 127, -4);
  raw_ramp(249, 1, 32, 63, -2);
  coded(250, tall_shading_image());
  coded(251, ellipse_highlight_image());
  coded(252, led_glow_image());
#if HARROW_PLUGIN_BUILD
  coded(253, lower_half_plane_image());
  f037(254, kRgba, 1, kUpperHalfPlaneHeight, upper_half_plane_pixels().data(), kStretch);
#endif
}
