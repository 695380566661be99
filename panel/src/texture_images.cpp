#include "texture_images.h"

#include <algorithm>
#include <cmath>

namespace harrow::panel {
namespace {

std::uint32_t alpha_word(double a) {
  return static_cast<std::uint32_t>(std::lround(std::clamp(a, 0.0, 1.0) * 255.0));
}

std::uint32_t rgba_word(double r, double g, double b, double a) {
  auto byte = [](double v) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
  };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Builds the image row by row from the bottom, pixel(x, y) giving each word.
template <typename Pixel>
CodedImage code_image(std::int32_t kind, std::int32_t width, std::int32_t height, Pixel pixel) {
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      pixels.push_back(pixel(x, y));
    }
  }
  return CodedImage{kind, width, height, run_length_code(pixels)};
}

// Texel centre in 0..1.
double unit(std::int32_t i, std::int32_t n) { return (i + 0.5) / n; }

}  // namespace

std::vector<std::uint32_t> run_length_code(std::span<const std::uint32_t> pixels) {
  std::vector<std::uint32_t> words;
  std::size_t i = 0;
  while (i < pixels.size()) {
    std::size_t run = 1;
    while (i + run < pixels.size() && pixels[i + run] == pixels[i])
      ++run;
    words.push_back(pixels[i]);
    if (run >= 2) {
      words.push_back(pixels[i]);
      words.push_back(static_cast<std::uint32_t>(run - 2));
    }
    i += run;
  }
  return words;
}

std::vector<std::uint8_t> ramp(int first, int step) {
  std::vector<std::uint8_t> texels(32);
  for (int i = 0; i < 32; ++i)
    texels[i] = static_cast<std::uint8_t>(first + step * i);
  return texels;
}

const CodedImage& diagonal_shading_image() {
  static const CodedImage image = code_image(7, 32, 32, [](std::int32_t x, std::int32_t y) {
    return alpha_word(0.5 * (unit(x, 32) + unit(y, 32)));
  });
  return image;
}

const CodedImage& round_shading_image() {
  static const CodedImage image = code_image(7, 32, 32, [](std::int32_t x, std::int32_t y) {
    const double u = unit(x, 32) * 2.0 - 1.0;
    const double v = unit(y, 32) * 2.0 - 1.0;
    return alpha_word(1.0 - std::min(1.0, std::hypot(u, v)));
  });
  return image;
}

const CodedImage& tall_shading_image() {
  static const CodedImage image =
      code_image(7, 32, 64, [](std::int32_t, std::int32_t y) { return alpha_word(unit(y, 64)); });
  return image;
}

// A glow that brightens towards the rim of the ellipse and vanishes just outside it. The quadrant
// is mapped with its centre at s = 0, t = 1 (left column, top row).
const CodedImage& ellipse_highlight_image() {
  static const CodedImage image = code_image(7, 32, 32, [](std::int32_t x, std::int32_t y) {
    const double d = std::hypot(unit(x, 32), 1.0 - unit(y, 32));
    if (d > 1.0)
      return alpha_word(std::max(0.0, 1.0 - (d - 1.0) * 12.0));
    return alpha_word(std::pow(d, 4.0));
  });
  return image;
}

// The lit LED's glass: a white highlight towards the top left and a darker rim, clear at the
// centre so that the lit colour shows there unchanged.
const CodedImage& led_glow_image() {
  static const CodedImage image = code_image(6, 200, 172, [](std::int32_t x, std::int32_t y) {
    const double u = unit(x, 200) * 2.0 - 1.0;
    const double v = unit(y, 172) * 2.0 - 1.0;
    const double d = std::hypot(u, v);
    if (d > 1.0)
      return rgba_word(0, 0, 0, 0);
    const double spot = std::max(0.0, 1.0 - std::hypot(u + 0.3, v - 0.38) / 0.42);
    const double highlight = 0.85 * spot * spot;
    const double rim_depth = std::max(0.0, (d - 0.62) / 0.38);
    const double rim = 0.55 * rim_depth * rim_depth;
    // The highlight over the rim's shadow.
    const double alpha = highlight + rim * (1.0 - highlight);
    const double white = alpha > 0.0 ? highlight / alpha : 0.0;
    return rgba_word(white, white, white, alpha);
  });
  return image;
}

#if HARROW_PLUGIN_BUILD
// Shading of the lower half-plane of the scale: light green fading to a deeper green far from
// the horizon (row 176, the top, touches it).
const CodedImage& lower_half_plane_image() {
  static const CodedImage image = code_image(6, 1, 177, [](std::int32_t, std::int32_t y) {
    const double depth = 1.0 - unit(y, 177);
    return rgba_word(0.8353 - 0.45 * depth, 1.0 - 0.2 * depth, 0.8353 - 0.45 * depth, 1.0);
  });
  return image;
}

std::span<const std::uint8_t> upper_half_plane_pixels() {
  static const std::vector<std::uint8_t> pixels = [] {
    std::vector<std::uint8_t> bytes;
    for (std::int32_t y = 0; y < kUpperHalfPlaneHeight; ++y) {
      const double height = unit(y, kUpperHalfPlaneHeight);  // 0 at the horizon
      bytes.push_back(static_cast<std::uint8_t>(std::lround(255.0 * 0.35 * height)));
      bytes.push_back(static_cast<std::uint8_t>(std::lround(255.0 * 0.45 * height)));
      bytes.push_back(static_cast<std::uint8_t>(std::lround(255.0 * (1.0 - 0.1 * height))));
      bytes.push_back(255);
    }
    return bytes;
  }();
  return pixels;
}
#endif

}  // namespace harrow::panel
