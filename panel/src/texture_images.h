#ifndef HARROW_PANEL_SRC_TEXTURE_IMAGES_H
#define HARROW_PANEL_SRC_TEXTURE_IMAGES_H

// The panel's images: the shading ramps uploaded raw and the images uploaded as run-length coded
// pixel words. Each coded image is computed once, the first time it is asked for, and stays for
// the process; the panel passes its word count with it.

#include <cstdint>
#include <span>
#include <vector>

namespace harrow::panel {

struct CodedImage {
  std::int32_t kind;  // 6 RGBA, 7 alpha
  std::int32_t width;
  std::int32_t height;
  std::vector<std::uint32_t> words;
};

// Run-length code of pixel words: a run of k >= 2 equal words is written as the word twice and
// then k - 2.
std::vector<std::uint32_t> run_length_code(std::span<const std::uint32_t> pixels);

// One byte per texel, 32 texels: texel i = first + step * i.
std::vector<std::uint8_t> ramp(int first, int step);

const CodedImage& diagonal_shading_image();   // 243
const CodedImage& round_shading_image();      // 244
const CodedImage& tall_shading_image();       // 250
const CodedImage& ellipse_highlight_image();  // 251: one quadrant, centre at s = 0, t = 1
const CodedImage& led_glow_image();           // 252
#if HARROW_PLUGIN_BUILD
const CodedImage& lower_half_plane_image();               // 253: 1 x 177 RGBA
std::span<const std::uint8_t> upper_half_plane_pixels();  // 254: 1 x 164 RGBA, raw
inline constexpr std::int32_t kUpperHalfPlaneHeight = 164;
#endif

}  // namespace harrow::panel

#endif
