// Drives primitive assembly, dashes and line rendering with arbitrary call sequences,
// coordinates (NaN, infinities, huge values), scales and resource tables. GL is replaced by
// a counting table, so no context is needed; what is looked for is undefined behaviour, out
// of bounds access and runaway loops.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "vgl/vgl.h"

namespace {

using harrow::fuzzing::Input;

// Mostly panel-sized coordinates, sometimes any bit pattern.
float coordinate(Input& in) { return in.mostly(4.0f, -100.0f); }

struct Tables {
  std::array<vgl_line_stipple, 3> stipples{};
  std::array<vgl_line_width, 3> widths{};
};

void install_stipples(Input& in, Tables& t) {
  for (vgl_line_stipple& s : t.stipples) {
    std::array<std::uint8_t, sizeof(vgl_line_stipple)> bytes{};
    for (std::uint8_t& b : bytes) {
      b = in.byte();
    }
    std::memcpy(&s, bytes.data(), sizeof s);
  }
  vglLineStipplePointer(t.stipples.data(), 1 + in.byte() % 3);
}

void install_widths(Input& in, Tables& t) {
  for (vgl_line_width& w : t.widths) {
    w = {in.real(), in.real(), in.real()};
  }
  vglLineWidthPointerf(t.widths.data(), 1 + in.byte() % 3);
}

void step(Input& in, Tables& t) {
  switch (in.byte() % 18) {
    case 0:
      vglBegin(static_cast<std::int8_t>(in.byte()) % 10);
      break;
    case 1:
    case 2:
    case 3: {
      const float x = coordinate(in);
      vglVertex2f(x, coordinate(in));
      break;
    }
    case 4:
      vglEnd();
      break;
    case 5:
      vglIndexLineWidthi(static_cast<std::int8_t>(in.byte()));
      break;
    case 6:
      vglIndexLineStipplei(static_cast<std::int8_t>(in.byte()));
      break;
    case 7:
      vglIndexColori(static_cast<std::int8_t>(in.byte()));
      break;
    case 8: {
      const std::uint8_t b = in.byte();
      constexpr std::array<std::int32_t, 5> kCaps = {VGL_POLYGON_SMOOTH, VGL_LINE_HALO, VGL_TEXTURE,
                                                     VGL_TEXTURE_MODULATE, 34 /* unknown */};
      const std::int32_t cap = kCaps[b % 5];
      (b & 0x80) != 0 ? vglEnable(cap) : vglDisable(cap);
      break;
    }
    case 9:
      vglSetRenderMode(in.byte() % 3);
      break;
    case 10:
      vglSetLineCaps(in.byte() % 2);
      break;
    case 11:
      vglTransparency8(in.byte());
      break;
    case 12: {
      const float sx = in.real();
      vglScalef(sx, in.real());
      break;
    }
    case 13:
      install_stipples(in, t);
      break;
    case 14:
      install_widths(in, t);
      break;
    case 15: {
      const float x = coordinate(in);
      const float y = coordinate(in);
      const float s = in.real();
      vglTexVertex4f(x, y, s, in.real());
      break;
    }
    case 16:
      (in.byte() & 1) != 0 ? static_cast<void>(vglBeginStaticSequence(0, 0, 0, 0, 1, 1))
                           : vglEndStaticSequence();
      break;
    default:
      // The text layer sets the halo passes directly.
      vgl_state().appearance.halo_mode = in.byte() % 4;
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!harrow::fuzzing::start_library_only_context()) {
    return 0;
  }
  Tables tables;
  Input in(data, size);
  while (!in.empty()) {
    step(in, tables);
  }
  vglEnd();
  vglEndStaticSequence();
  // The tables die with this call: put the defaults back for the next run.
  vglReset();
  return 0;
}
