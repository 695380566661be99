// Draws a dial with harrow's vgl graphics library, off screen, and writes it as a PPM picture.
//
//   vgl_drawing dial.ppm
//
// The OpenGL context is harrow's headless one (harrow::gl_context: a pbuffer on Mesa's surfaceless
// platform, desktop OpenGL with a stencil buffer), so no display is needed. The picture is 320 x 240: on a
// dark background, a green ring open at the bottom, white ticks inside it every 45 degrees, a yellow needle
// at 60 degrees and a red hub over the needle's foot.

#include <GL/gl.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "harrow/platform/gl_context.h"
#include "vgl/statemachine_storage.h"
#include "vgl/vgl.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Colours are given in 0..255 so that the picture holds exactly these values where a shape
// covers a pixel fully.
constexpr vgl_color rgb(int red, int green, int blue) {
  return {static_cast<float>(red) / 255.0f, static_cast<float>(green) / 255.0f,
          static_cast<float>(blue) / 255.0f, 1.0f};
}

constexpr vgl_color kBackground = rgb(24, 32, 48);

// The colour table the library draws from: vglIndexColori selects an entry.
enum ColorIndex { kRing, kTick, kNeedle, kHub };
constexpr vgl_color kColors[] = {rgb(40, 200, 90), rgb(255, 255, 255), rgb(255, 210, 0), rgb(220, 40, 30)};

// Line widths in pixels: {width, halo line width, halo width}; no halo is drawn here.
enum LineWidthIndex { kThin, kThick };
constexpr vgl_line_width kLineWidths[] = {{3.0f, 0.0f, 0.0f}, {6.0f, 0.0f, 0.0f}};

// The dial: centre, ring radius and width, angles in degrees counter-clockwise from +x.
constexpr float kCentreX = 160.0f;
constexpr float kCentreY = 110.0f;
constexpr float kRingRadius = 90.0f;
constexpr float kRingWidth = 16.0f;
constexpr float kDialStart = -45.0f;
constexpr float kDialEnd = 225.0f;
constexpr float kTickInner = 58.0f;
constexpr float kTickOuter = 70.0f;
constexpr float kNeedleAngle = 60.0f;
constexpr float kNeedleLength = 65.0f;
constexpr float kHubRadius = 20.0f;

constexpr std::uint8_t kCounterClockwise = 0;

void vertex_at(float angle_degrees, float radius) {
  const float angle = angle_degrees * std::numbers::pi_v<float> / 180.0f;
  vglVertex2f(kCentreX + radius * std::cos(angle), kCentreY + radius * std::sin(angle));
}

void draw_dial() {
  vglReset();
  vglViewport(0, 0, kWidth, kHeight);
  vglOrtho(0.0f, static_cast<float>(kWidth), 0.0f, static_cast<float>(kHeight));
  vglClearFrame(kBackground.red, kBackground.green, kBackground.blue, 1.0f);
  vglColorPointerf(kColors, std::size(kColors));
  vglLineWidthPointerf(kLineWidths, std::size(kLineWidths));
  vglEnable(VGL_POLYGON_SMOOTH);

  vglIndexColori(kRing);
  vgluCrown2f(kCentreX, kCentreY, kRingRadius, kRingWidth, kDialStart, kDialEnd, kCounterClockwise,
              VGLU_CROWN_FILLED);

  vglIndexColori(kTick);
  vglIndexLineWidthi(kThin);
  vglBegin(VGL_LINES);
  for (float angle = kDialStart; angle <= kDialEnd; angle += 45.0f) {
    vertex_at(angle, kTickInner);
    vertex_at(angle, kTickOuter);
  }
  vglEnd();

  vglIndexColori(kNeedle);
  vglIndexLineWidthi(kThick);
  vglBegin(VGL_LINES);
  vertex_at(kNeedleAngle, 0.0f);
  vertex_at(kNeedleAngle, kNeedleLength);
  vglEnd();

  vglIndexColori(kHub);
  vgluArcSector2f(kCentreX, kCentreY, kHubRadius, 0.0f, 360.0f, kCounterClockwise, VGLU_SECTOR_FILLED);
}

// A binary PPM, top row first (OpenGL gives the bottom row first).
bool write_ppm(const std::string& path, const std::vector<unsigned char>& rgb_rows) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  std::fprintf(file, "P6\n%d %d\n255\n", kWidth, kHeight);
  const std::size_t row_size = static_cast<std::size_t>(kWidth) * 3;
  bool written = true;
  for (int row = kHeight - 1; row >= 0 && written; --row) {
    written = std::fwrite(rgb_rows.data() + static_cast<std::size_t>(row) * row_size, 1, row_size, file) ==
              row_size;
  }
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PICTURE.ppm\n", argv[0]);
    return 2;
  }

  // A headless desktop-OpenGL context with a stencil buffer (vgl's masks use it), current on this
  // thread for as long as it lives.
  std::string error;
  const auto context = harrow::platform::create_headless_gl_context({kWidth, kHeight}, &error);
  if (context == nullptr) {
    std::fprintf(stderr, "vgl_drawing: no headless OpenGL context: %s\n", error.c_str());
    return 1;
  }

  // The library's context record lives in a block of ours, for as long as the library is used.
  alignas(VGL_STATEMACHINE_STORAGE_ALIGN) static unsigned char vgl_storage[VGL_STATEMACHINE_STORAGE_SIZE];
  const vgl_init_parameters parameters = {kWidth, kHeight, nullptr, 0, 0, nullptr, 0};
  if (vglInit(reinterpret_cast<vgl_statemachine*>(vgl_storage), &parameters) != 1) {
    std::fprintf(stderr, "vgl_drawing: vglInit refused its parameters\n");
    return 1;
  }

  draw_dial();

  glFinish();
  std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * kHeight * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    std::fprintf(stderr, "vgl_drawing: reading the picture back failed (GL error 0x%04x)\n", error);
    return 1;
  }

  if (!write_ppm(argv[1], pixels)) {
    std::fprintf(stderr, "vgl_drawing: cannot write %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  return 0;
}
