#ifndef HARROW_BENCH_GRAPHICS_FRAME_WORKLOAD_H
#define HARROW_BENCH_GRAPHICS_FRAME_WORKLOAD_H

// A frame-like drawing workload: a few hundred smooth lines 1 to 8 pixels wide, strips,
// loops, dashed and haloed lines, and filled polygons with smooth edges. Shared by the
// primitives benchmark (library alone, and through Mesa) and the Cairo peer benchmark,
// which draws the same picture with Cairo from the same tables and counts.

#include <array>
#include <cmath>

#include "vgl/vgl.h"

namespace harrow::bench::frame_workload {

inline constexpr std::array<vgl_color, 4> kColors = {
    {{0.9f, 0.9f, 0.9f, 1.0f}, {0.2f, 0.8f, 0.2f, 1.0f}, {0.9f, 0.6f, 0.1f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};

// Widths 1 to 8 pixels, each with its halo line and halo.
inline constexpr std::array<vgl_line_width, 8> kWidths = {{{1.0f, 1.0f, 3.0f},
                                                           {2.0f, 1.5f, 4.0f},
                                                           {3.0f, 2.0f, 5.0f},
                                                           {4.0f, 3.0f, 6.0f},
                                                           {5.0f, 4.0f, 7.0f},
                                                           {6.0f, 5.0f, 8.0f},
                                                           {7.0f, 6.0f, 9.0f},
                                                           {8.0f, 7.0f, 10.0f}}};

inline void install_tables() {
  vglColorPointerf(kColors.data(), kColors.size());
  vglLineWidthPointerf(kWidths.data(), kWidths.size());
}

inline void polygon_at(float cx, float cy, float radius, int corners) {
  vglBegin(VGL_POLYGON);
  for (int i = 0; i < corners; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(corners);
    vglVertex2f(cx + radius * std::cos(a), cy + radius * std::sin(a));
  }
  vglEnd();
}

inline void loop_at(float cx, float cy, float radius) {
  vglBegin(VGL_LINE_LOOP);
  for (int i = 0; i < 8; ++i) {
    const float a = 0.785398f * static_cast<float>(i);
    vglVertex2f(cx + radius * std::cos(a), cy + radius * std::sin(a));
  }
  vglEnd();
}

// Counts of one workload.
inline constexpr int kSingleLines = 240;
inline constexpr int kStrips = 40;       // 10 vertices each
inline constexpr int kLoops = 20;        // 8 vertices each
inline constexpr int kDashedLines = 40;  // 3-vertex strips
inline constexpr int kPolygons = 30;     // 12 corners, smooth edge

inline void draw_workload() {
  vglReset();
  for (int i = 0; i < kSingleLines; ++i) {
    vglIndexLineWidthi(i % 8);
    vglIndexColori(i % 3);
    const float y = 10.0f + static_cast<float>(i % 60) * 6.0f;
    const float x = static_cast<float>(i / 60) * 190.0f;
    vglBegin(VGL_LINE_STRIP);
    vglVertex2f(x + 5.0f, y);
    vglVertex2f(x + 180.0f, y + static_cast<float>(i % 7));
    vglEnd();
  }
  vglEnable(VGL_LINE_HALO);
  for (int i = 0; i < kStrips; ++i) {
    vglIndexLineWidthi(i % 8);
    vglBegin(VGL_LINE_STRIP);
    for (int k = 0; k < 10; ++k) {
      vglVertex2f(20.0f + static_cast<float>(k) * 70.0f, 30.0f + static_cast<float>(i * 9 + (k % 2) * 20));
    }
    vglEnd();
  }
  vglDisable(VGL_LINE_HALO);
  for (int i = 0; i < kLoops; ++i) {
    vglIndexLineWidthi(i % 8);
    loop_at(40.0f + static_cast<float>(i) * 35.0f, 300.0f, 15.0f);
  }
  for (int i = 0; i < kDashedLines; ++i) {
    vglIndexLineStipplei(1 + i % 4);
    vglIndexLineWidthi(i % 4);
    vglBegin(VGL_LINE_STRIP);
    vglVertex2f(10.0f, 5.0f + static_cast<float>(i) * 9.0f);
    vglVertex2f(400.0f, 5.0f + static_cast<float>(i) * 9.0f);
    vglVertex2f(750.0f, 50.0f + static_cast<float>(i) * 8.0f);
    vglEnd();
  }
  vglIndexLineStipplei(0);
  vglEnable(VGL_POLYGON_SMOOTH);
  for (int i = 0; i < kPolygons; ++i) {
    vglIndexColori(i % 3);
    polygon_at(30.0f + static_cast<float>(i % 15) * 50.0f, 100.0f + static_cast<float>(i / 15) * 150.0f,
               20.0f, 12);
  }
  vglDisable(VGL_POLYGON_SMOOTH);
}

}  // namespace harrow::bench::frame_workload

#endif
