// Drives the clipping, hit-test and curve functions with arbitrary call sequences and values
// (NaN, infinities, huge radii and angles, any stipple pattern), inside and outside
// primitives. GL is replaced by a counting table, so no context is needed; what is looked for
// is undefined behaviour, out of bounds access and runaway loops.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "harrow/testing/gl_counting_table.h"
#include "state/statemachine.h"
#include "vgl/vgl.h"

namespace {

// The fuzzer's bytes are read front to back, and the data is not copied. Past the end every byte
// reads as 0, so the steps read fixed counts without checking for the end.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // The first byte read becomes the most significant: bytes 1, 2, 3, 4 give bits 0x01020304.
  // memcpy turns those bits into a float of any pattern, NaN and infinities included.
  float real() {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      bits = (bits << 8) | byte();
    }
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // Mostly panel-sized values, sometimes any bit pattern.
  float value() { return byte() < 200 ? static_cast<float>(byte()) * 4.0f - 100.0f : real(); }
  // A selector byte decides: below 200 the next byte b gives b * 3 - 200, so the range is
  // -200..565 (bytes 10 and 100 give 100). Otherwise four bytes make a raw float.
  float angle() { return byte() < 200 ? static_cast<float>(byte()) * 3.0f - 200.0f : real(); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  // The read position; the input is empty once it reaches size_.
  std::size_t pos_ = 0;
};

std::array<vgl_line_stipple, 2> stipples{};

// Both stipple records get raw input bytes. The array is global, so the installed table outlives
// this call.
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
      // Floats go into locals first, which fixes the bytes each parameter takes.
      const float x = in.value(), y = in.value(), r = in.value(), a = in.angle(), b = in.angle();
      vgluArcSector2f(x, y, r, a, b, in.byte() % 3, in.byte() % 5);
      break;
    }
    case 1: {
      const float x = in.value(), y = in.value(), r = in.value(), w = in.value(), a = in.angle(), b = in.angle();
      vgluCrown2f(x, y, r, w, a, b, in.byte() % 3, in.byte() % 3);
      break;
    }
    case 2: {
      const float x = in.value(), y = in.value(), rx = in.value(), ry = in.value(), a = in.angle(), b = in.angle();
      vgluArcEllipse2f(x, y, rx, ry, a, b, in.byte() % 3, in.byte() % 2);
      break;
    }
    case 3: {
      const std::uint8_t direction = in.byte() % 3;
      vgluArcSegment(direction, in.angle());
      break;
    }
    default: {
      std::array<float, 4> out{};
      const float a = in.angle(), x1 = in.value(), y1 = in.value(), x2 = in.value(), y2 = in.value();
      vglGetArcSegmentBounds(in.byte() % 3, a, x1, y1, x2, y2, &out[0], &out[1], &out[2], &out[3]);
      break;
    }
  }
}

void clipping_step(Input& in) {
  switch (in.byte() % 8) {
    // The byte is cast to signed before the remainder, so the argument ranges -3..3.
    case 0: vglAllocateMaskID(static_cast<std::int8_t>(in.byte()) % 4); break;
    case 1: vglFreeMaskID(in.byte() * 5u); break;
    case 2: vglSetActiveMasks(in.byte() * 5u); break;
    case 3: {
      const float x1 = in.value(), y1 = in.value(), x2 = in.value(), y2 = in.value();
      vglClipBox(in.byte() % 4, in.byte() % 3, x1, y1, x2, y2);
      break;
    }
    case 4: {
      const float x = in.value(), y = in.value(), a = in.angle();
      // 8u shifted by 0..7 sets a single bit, from 8 through 1024.
      vglClipPlane(8u << (in.byte() % 8), x, y, a, in.byte() % 2);
      break;
    }
    case 5: {
      const float w = in.value();
      vglBeginScissor(w, in.value());
      break;
    }
    case 6: vglEndScissor(); break;
    default: {
      const float x = in.value();
      vglPointIsInsideScissors(x, in.value());
      break;
    }
  }
}

// The shape test gets all 16 floats and a third argument of 0..8. The rectangle tests reuse
// vertices[0] and vertices[1], and every result is discarded.
void hit_test_step(Input& in) {
  std::array<float, 16> vertices{};
  for (float& v : vertices) {
    v = in.value();
  }
  const float px = in.value(), py = in.value(), a = in.value(), b = in.value(), c = in.value();
  vglShapeActiveAreaGetStatus(px, py, in.byte() % 9, vertices.data());
  vglRectangleActiveAreaGetStatus(px, py, a, b, c, vertices[0]);
  vglRectangleActiveAreaGetWidthRate(px, py, a, b, c, vertices[1]);
  vglCircleActiveAreaGetStatus(px, py, a, b, c);
  vglCircleActiveAreaGetRate(px, py, a, b, c);
  vglCircleActiveAreaGetAngle(px, py, a, b);
}

// Push and pop come in any order, so pops with nothing pushed are reached too.
void transform_step(Input& in) {
  switch (in.byte() % 5) {
    case 0: vglPushMatrix(); break;
    case 1: vglPopMatrix(); break;
    case 2: vglRotatef(in.angle()); break;
    case 3: {
      const float sx = in.real();
      vglScalef(sx, in.real());
      break;
    }
    default: {
      const float x = in.value();
      vglTranslatef(x, in.value());
      break;
    }
  }
}

void step(Input& in) {
  // Vertices take two of the ten selector values. Begin and end come unmatched or nested.
  switch (in.byte() % 10) {
    case 0: vglBegin(in.byte() % 9); break;
    case 1:
    case 2: {
      const float x = in.value();
      vglVertex2f(x, in.value());
      break;
    }
    case 3: vglEnd(); break;
    case 4: curve_step(in); break;
    case 5: clipping_step(in); break;
    case 6: hit_test_step(in); break;
    case 7: transform_step(in); break;
    case 8: install_stipples(in); break;
    default: vglSetRenderMode(in.byte() % 2); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The counting table is installed once per process by the static initialiser. The statemachine
  // is allocated once and zeroed before every vglInit, so each input starts from the same record.
  static const bool table_installed = [] {
    vgl_gl = harrow::testing::gl_counting_table();
    return true;
  }();
  (void)table_installed;
  static auto statemachine = std::make_unique<vgl_statemachine>();
  std::memset(static_cast<void*>(statemachine.get()), 0, sizeof(vgl_statemachine));
  // A 768 x 400 screen, with null pointers and zero counts for the remaining parameters.
  const vgl_init_parameters parameters{768, 400, nullptr, 0, 0, nullptr, 0};
  // An input is skipped when vglInit refuses.
  if (vglInit(statemachine.get(), &parameters) == 0) {
    return 0;
  }
  Input in(data, size);
  // Each step reads at least its selector byte while input remains, so the loop ends.
  while (!in.empty()) {
    step(in);
  }
  // End and reset run whether or not a primitive is still open.
  vglEnd();
  vglReset();
  return 0;
}
