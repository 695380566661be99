// Drives the clipping, hit-test and curve functions with arbitrary call sequences and values
// (NaN, infinities, huge radii and angles, any stipple pattern), inside and outside
// primitives. GL is replaced by a counting table, so no context is needed; what is looked for
// is undefined behaviour, out of bounds access and runaway loops.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "vgl/vgl.h"

namespace {

using harrow::fuzzing::Input;

// Mostly panel-sized values and angles, sometimes any bit pattern.
float value(Input& in) { return in.mostly(4.0f, -100.0f); }
// Each of these reads a selector byte first: below 200 (200 of 256 values) the next byte is
// scaled, otherwise four more bytes become a raw float. For angle, bytes 10 and 100 give 100 * 3 -
// 200 = 100, with a range of -200..565; value ranges -100..920.
float angle(Input& in) { return in.mostly(3.0f, -200.0f); }

std::array<vgl_line_stipple, 2> stipples{};

// Every byte of both stipple records comes straight from the input, so any bit pattern is
// installed. The array is global, so the installed table outlives this call.
void install_stipples(Input& in) {
  for (vgl_line_stipple& s : stipples) {
    std::array<std::uint8_t, sizeof(vgl_line_stipple)> bytes{};
    for (std::uint8_t& b : bytes) {
      b = in.byte();
    }
    std::memcpy(&s, bytes.data(), sizeof s);
  }
  vglLineStipplePointer(stipples.data(), stipples.size());
  vglIndexLineStipplei(in.byte() % 2);
}

void curve_step(Input& in) {
  switch (in.byte() % 5) {
    case 0: {
      // The floats are read into locals first, so each parameter takes its bytes in the written
      // order. The last two arguments span only 0..2 and 0..4.
      const float x = value(in), y = value(in), r = value(in), a = angle(in), b = angle(in);
      vgluArcSector2f(x, y, r, a, b, in.byte() % 3, in.byte() % 5);
      break;
    }
    case 1: {
      const float x = value(in), y = value(in), r = value(in), w = value(in), a = angle(in), b = angle(in);
      vgluCrown2f(x, y, r, w, a, b, in.byte() % 3, in.byte() % 3);
      break;
    }
    case 2: {
      const float x = value(in), y = value(in), rx = value(in), ry = value(in), a = angle(in), b = angle(in);
      vgluArcEllipse2f(x, y, rx, ry, a, b, in.byte() % 3, in.byte() % 2);
      break;
    }
    case 3: {
      const std::uint8_t direction = in.byte() % 3;
      vgluArcSegment(direction, angle(in));
      break;
    }
    default: {
      std::array<float, 4> out{};
      const float a = angle(in), x1 = value(in), y1 = value(in), x2 = value(in), y2 = value(in);
      vglGetArcSegmentBounds(in.byte() % 3, a, x1, y1, x2, y2, &out[0], &out[1], &out[2], &out[3]);
      break;
    }
  }
}

void clipping_step(Input& in) {
  switch (in.byte() % 8) {
    case 0:
      // The byte is cast to signed before the remainder, so the argument ranges -3..3: byte 0xFF
      // is -1, and -1 % 4 is -1.
      vglAllocateMaskID(static_cast<std::int8_t>(in.byte()) % 4);
      break;
    case 1:
      // Multiples of 5 from 0 to 1275, so large identifiers are tried as well as small ones.
      vglFreeMaskID(in.byte() * 5u);
      break;
    case 2:
      vglSetActiveMasks(in.byte() * 5u);
      break;
    case 3: {
      const float x1 = value(in), y1 = value(in), x2 = value(in), y2 = value(in);
      vglClipBox(in.byte() % 4, in.byte() % 3, x1, y1, x2, y2);
      break;
    }
    case 4: {
      const float x = value(in), y = value(in), a = angle(in);
      // The shift sets a single bit, from 8 through 1024.
      vglClipPlane(8u << (in.byte() % 8), x, y, a, in.byte() % 2);
      break;
    }
    case 5: {
      const float w = value(in);
      vglBeginScissor(w, value(in));
      break;
    }
    case 6:
      vglEndScissor();
      break;
    default: {
      const float x = value(in);
      vglPointIsInsideScissors(x, value(in));
      break;
    }
  }
}

// Sixteen floats are read, and the shape test gets a third argument of 0..8. The rectangle tests
// reuse the first two vertex values as their last argument, and every result is discarded.
void hit_test_step(Input& in) {
  std::array<float, 16> vertices{};
  for (float& v : vertices) {
    v = value(in);
  }
  const float px = value(in), py = value(in), a = value(in), b = value(in), c = value(in);
  vglShapeActiveAreaGetStatus(px, py, in.byte() % 9, vertices.data());
  vglRectangleActiveAreaGetStatus(px, py, a, b, c, vertices[0]);
  vglRectangleActiveAreaGetWidthRate(px, py, a, b, c, vertices[1]);
  vglCircleActiveAreaGetStatus(px, py, a, b, c);
  vglCircleActiveAreaGetRate(px, py, a, b, c);
  vglCircleActiveAreaGetAngle(px, py, a, b);
}

// Push and pop come in any order, so pops with nothing pushed and long runs of pushes are both
// reached.
void transform_step(Input& in) {
  switch (in.byte() % 5) {
    case 0:
      vglPushMatrix();
      break;
    case 1:
      vglPopMatrix();
      break;
    case 2:
      vglRotatef(angle(in));
      break;
    case 3: {
      const float sx = in.real();
      vglScalef(sx, in.real());
      break;
    }
    default: {
      const float x = value(in);
      vglTranslatef(x, value(in));
      break;
    }
  }
}

void step(Input& in) {
  // Cases 1 and 2 both add a vertex, so vertices come twice as often as any other step. Begin, end
  // and the rest arrive in any order, nested or unmatched.
  switch (in.byte() % 10) {
    case 0:
      vglBegin(in.byte() % 9);
      break;
    case 1:
    case 2: {
      const float x = value(in);
      vglVertex2f(x, value(in));
      break;
    }
    case 3:
      vglEnd();
      break;
    case 4:
      curve_step(in);
      break;
    case 5:
      clipping_step(in);
      break;
    case 6:
      hit_test_step(in);
      break;
    case 7:
      transform_step(in);
      break;
    case 8:
      install_stipples(in);
      break;
    default:
      vglSetRenderMode(in.byte() % 2);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The shared context is zeroed and initialised again for every input. An input is skipped when
  // vglInit refuses.
  if (!harrow::fuzzing::start_library_only_context()) {
    return 0;
  }
  Input in(data, size);
  // Each step reads at least its selector byte while input remains, so the loop ends.
  while (!in.empty()) {
    step(in);
  }
  vglEnd();
  vglReset();
  return 0;
}
