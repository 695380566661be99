// Where the time of a changing panel frame goes: by part of the panel and by stage of the frame.
//
// The frame is panel_frame_bench's (harrowPanel's descriptor on the runtime's headless path, the
// inputs changing every frame). The panel's layer says which part it draws (DrawnPart), and the
// text entry points are wrapped at link time, so every GL draw of a frame falls in one category:
// a part, split into its text and the rest. A variant sends to GL only the draws of some
// categories; every state call still reaches GL, so the parts left out change no state of the
// parts drawn. The variants:
//   all              every draw (the frame as the program draws it)
//   none             no draw of the layer: the frame's clear, read-back and swap alone
//   only:X           the draws of category X alone
//   without:X        every draw but those of X: the frame's cost minus this is what X adds
// where X is a category or `text` (every category's text). Frames go to GL as they are built
// (vglDrawEveryFrame), not recorded and replayed once built: a replay comes after the layer has
// drawn, when no part is being drawn, and would send every category's draws; the cheaper ways
// of drawing that act at the replay (vgl_fans_as_drawn) are not in these figures. Each runs with
// old_drawing:0, the library as it draws, and old_drawing:1, every cheaper way of drawing a
// frame switched off (vgl_set_reference_drawing): the frame as it was drawn before them, in the
// same run.
//
// Counters per frame:
//   frame_ms          wall time of Application_Draw
//   build_ms          from Application_Draw until the drawing thread's glFlush returns: the
//                     layer's drawing, with GL's vertex work and binning on the drawing thread
//   raster_wait_ms    glFinish before the read-back: the rasteriser finishing the frame
//   read_back_ms      glReadPixels of the finished frame into the pixel cache
//   swap_ms           eglSwapBuffers
//   raster_cpu_ms     CPU time of GL's rasteriser threads (llvmpipe-N): the rasterisation and
//                     the fragment shading, less noisy than the wall times on a busy machine
//   draw_cpu_ms       CPU time of the drawing thread (harrow-draw) for the whole frame
//   draws, vertices   draws the layer sent to GL (glDrawArrays, glBegin, glCallList, glClear,
//                     glDrawPixels) and their vertices
//
// Run with one rasteriser thread:
//   LP_NUM_THREADS=1 build/default/bench/panel/panel_parts_bench --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <dlfcn.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drawing/reference_drawing.h"
#include "gl/gl_table.h"
#include "harrow/bench/thread_cpu.h"
#include "harrow/panel/control_panel.h"
#include "harrow/panel/descriptor.h"
#include "harrow/panel/drawn_part.h"
#include "harrow/runtime/application.h"
#include "panel_inputs.h"
#include "vgl/frame.h"
#include "vgl/numeric_text.h"
#include "vgl/text.h"

#define HARROW_BENCH_EXPORT __attribute__((visibility("default")))

using harrow::panel::DrawnPart;
using harrow::panel::g_drawn_part;

namespace {

// ---- Categories of draws ------------------------------------------------------------------

constexpr std::size_t kPartCount = static_cast<std::size_t>(DrawnPart::kCount);
constexpr std::size_t kCategoryCount = kPartCount * 2;  // each part's drawing, then its text

bool g_in_text = false;  // inside a text entry point; drawing thread only

std::size_t category(DrawnPart part, bool text) {
  return static_cast<std::size_t>(part) * 2 + (text ? 1 : 0);
}
std::size_t current_category() { return category(g_drawn_part, g_in_text); }

struct Category {
  const char* name;
  std::size_t index;
};
const std::array<Category, 12> kCategories = {{
    {"scale_window", category(DrawnPart::kScaleWindow, false)},
    {"scale_background", category(DrawnPart::kScaleBackground, false)},
    {"ticks", category(DrawnPart::kGraduations, false)},
    {"scale_numbers", category(DrawnPart::kGraduations, true)},
    {"centre_marker", category(DrawnPart::kCentreMarker, false)},
    {"top_index", category(DrawnPart::kTopIndex, false)},
    {"warning_lights", category(DrawnPart::kWarningLights, false)},
    {"warning_labels", category(DrawnPart::kWarningLights, true)},
    {"button", category(DrawnPart::kButton, false)},
    {"button_text", category(DrawnPart::kButton, true)},
    {"knob", category(DrawnPart::kKnob, false)},
    {"knob_value", category(DrawnPart::kKnob, true)},
}};

using CategorySet = std::uint64_t;
constexpr CategorySet kAll = (CategorySet{1} << kCategoryCount) - 1;
constexpr CategorySet bit(std::size_t index) { return CategorySet{1} << index; }

CategorySet text_categories() {
  CategorySet set = 0;
  for (std::size_t part = 0; part < kPartCount; ++part) {
    set |= bit(part * 2 + 1);
  }
  return set;
}

// ---- GL draws filtered by category ----------------------------------------------------------

CategorySet g_drawn = kAll;         // categories whose draws reach GL
bool g_skipping_primitive = false;  // inside a glBegin/glEnd that is not sent

std::int64_t g_draws = 0;     // draws sent: glDrawArrays, glBegin, glCallList, glClear, glDrawPixels
std::int64_t g_vertices = 0;  // vertices of the glDrawArrays and glBegin draws sent

bool draw_now() {
  if ((g_drawn & bit(current_category())) == 0) {
    return false;
  }
  ++g_draws;
  return true;
}

// NOLINTNEXTLINE(readability-identifier-naming): named after the GL function it stands in for
void filtered_DrawArrays(GLenum mode, GLint first, GLsizei count) {
  if (draw_now()) {
    g_vertices += count;
    vgl_gl_system.DrawArrays(mode, first, count);
  }
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the GL function it stands in for
void filtered_Begin(GLenum mode) {
  g_skipping_primitive = !draw_now();
  if (!g_skipping_primitive) {
    vgl_gl_system.Begin(mode);
  }
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the GL function it stands in for
void filtered_End() {
  if (!g_skipping_primitive) {
    vgl_gl_system.End();
  }
  g_skipping_primitive = false;
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the GL function it stands in for
void filtered_Vertex2f(GLfloat x, GLfloat y) {
  if (!g_skipping_primitive) {
    ++g_vertices;
    vgl_gl_system.Vertex2f(x, y);
  }
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the GL function it stands in for
void filtered_TexCoord2f(GLfloat s, GLfloat t) {
  if (!g_skipping_primitive) {
    vgl_gl_system.TexCoord2f(s, t);
  }
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the GL function it stands in for
void filtered_Clear(GLbitfield mask) {
  if (draw_now()) {
    vgl_gl_system.Clear(mask);
  }
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the GL function it stands in for
void filtered_DrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels) {
  if (draw_now()) {
    vgl_gl_system.DrawPixels(width, height, format, type, pixels);
  }
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the GL function it stands in for
void filtered_CallList(GLuint list) {
  if (draw_now()) {
    vgl_gl_system.CallList(list);
  }
}

vgl_gl_table filtering_table() {
  vgl_gl_table table = vgl_gl_system;
  table.DrawArrays = filtered_DrawArrays;
  table.Begin = filtered_Begin;
  table.End = filtered_End;
  table.Vertex2f = filtered_Vertex2f;
  table.TexCoord2f = filtered_TexCoord2f;
  table.Clear = filtered_Clear;
  table.DrawPixels = filtered_DrawPixels;
  table.CallList = filtered_CallList;
  return table;
}

// ---- Stages of the frame ------------------------------------------------------------------

using Clock = std::chrono::steady_clock;
Clock::time_point g_frame_start;
double g_build_ms = 0.0;
double g_raster_wait_ms = 0.0;
double g_read_back_ms = 0.0;
double g_swap_ms = 0.0;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <class F>
F next_symbol(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using harrow::bench::threads_cpu_ns;

}  // namespace

// The runtime's own calls of these bind to the definitions below, which time them on their way
// to the GL library.
extern "C" {

HARROW_BENCH_EXPORT void glFlush() {
  static const auto real = next_symbol<void (*)()>("glFlush");
  real();
  g_build_ms += ms_since(g_frame_start);
}

HARROW_BENCH_EXPORT void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                                      GLenum type, GLvoid* pixels) {
  static const auto finish = next_symbol<void (*)()>("glFinish");
  static const auto real =
      next_symbol<void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid*)>("glReadPixels");
  const auto start = Clock::now();
  finish();
  const auto finished = Clock::now();
  real(x, y, width, height, format, type, pixels);
  g_raster_wait_ms += std::chrono::duration<double, std::milli>(finished - start).count();
  g_read_back_ms += ms_since(finished);
}

// NOLINTNEXTLINE(readability-identifier-naming): named after the GL function it stands in for
HARROW_BENCH_EXPORT unsigned int eglSwapBuffers(void* display, void* surface) {
  static const auto real = next_symbol<unsigned int (*)(void*, void*)>("eglSwapBuffers");
  const auto start = Clock::now();
  const unsigned int result = real != nullptr ? real(display, surface) : 0;
  g_swap_ms += ms_since(start);
  return result;
}

// The panel's calls of the text entry points come here first (linked with --wrap).
void __real_vgluWriteText(float x, float y, const char* string, int32_t length);
void __real_vgluWriteTextArea(float x1, float y1, float x2, float y2, const char* string, int32_t length);
void __real_vgluWriteFloat(float x, float y, float value, vglu_float_format* format);

void __wrap_vgluWriteText(float x, float y, const char* string, int32_t length) {
  g_in_text = true;
  __real_vgluWriteText(x, y, string, length);
  g_in_text = false;
}
void __wrap_vgluWriteTextArea(float x1, float y1, float x2, float y2, const char* string, int32_t length) {
  g_in_text = true;
  __real_vgluWriteTextArea(x1, y1, x2, y2, string, length);
  g_in_text = false;
}
void __wrap_vgluWriteFloat(float x, float y, float value, vglu_float_format* format) {
  g_in_text = true;
  __real_vgluWriteFloat(x, y, value, format);
  g_in_text = false;
}

}  // extern "C"

namespace {

void BM_PanelParts(benchmark::State& state, CategorySet drawn) {
  setenv("HARROW_HEADLESS", "1", 1);
  vgl_set_reference_drawing(state.range(0) != 0);
  const vgl_gl_table saved = vgl_gl;
  vgl_gl = filtering_table();
  vglDrawEveryFrame(1);
  g_drawn = kAll;
  Application* application = Application_Allocate(&g_application_data, nullptr);
  if (application == nullptr || Application_CreateWindow(application, 0) == 0) {
    Application_Free(application);
    vgl_gl = saved;
    vglDrawEveryFrame(0);
    vgl_set_reference_drawing(false);
    state.SkipWithError("no headless panel");
    return;
  }
  std::int64_t frame = 0;
  for (; frame < 30; ++frame) {  // textures uploaded, caches filled, shaders compiled
    change_inputs(application, frame);
    Application_Draw(application);
  }
  g_drawn = drawn;
  for (int i = 0; i < 5; ++i, ++frame) {  // the variant's shaders compiled
    change_inputs(application, frame);
    Application_Draw(application);
  }
  g_build_ms = g_raster_wait_ms = g_read_back_ms = g_swap_ms = 0.0;
  g_draws = g_vertices = 0;
  const std::int64_t raster_before = threads_cpu_ns("llvmpipe");
  const std::int64_t draw_before = threads_cpu_ns("harrow-draw");
  double wall_ms = 0.0;
  for (auto _ : state) {
    change_inputs(application, frame++);
    g_frame_start = Clock::now();
    Application_Draw(application);
    wall_ms += ms_since(g_frame_start);
  }
  const std::int64_t raster_ns = threads_cpu_ns("llvmpipe") - raster_before;
  const std::int64_t draw_ns = threads_cpu_ns("harrow-draw") - draw_before;
  Application_Free(application);
  vgl_gl = saved;
  vglDrawEveryFrame(0);
  g_drawn = kAll;
  vgl_set_reference_drawing(false);

  const auto frames = static_cast<double>(state.iterations());
  state.counters["frame_ms"] = wall_ms / frames;
  state.counters["build_ms"] = g_build_ms / frames;
  state.counters["raster_wait_ms"] = g_raster_wait_ms / frames;
  state.counters["read_back_ms"] = g_read_back_ms / frames;
  state.counters["swap_ms"] = g_swap_ms / frames;
  state.counters["raster_cpu_ms"] = static_cast<double>(raster_ns) / 1e6 / frames;
  state.counters["draw_cpu_ms"] = static_cast<double>(draw_ns) / 1e6 / frames;
  state.counters["draws"] = static_cast<double>(g_draws) / frames;
  state.counters["vertices"] = static_cast<double>(g_vertices) / frames;
}

void register_variant(const std::string& name, CategorySet drawn) {
  benchmark::RegisterBenchmark(("BM_PanelParts/" + name).c_str(), BM_PanelParts, drawn)
      ->ArgName("old_drawing")
      ->Arg(0)
      ->Arg(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(0.5);
}

void register_variants() {
  const CategorySet none = bit(category(DrawnPart::kNone, false)) | bit(category(DrawnPart::kNone, true));
  register_variant("all", kAll);
  register_variant("none", none);
  std::vector<std::pair<std::string, CategorySet>> groups;
  for (const Category& c : kCategories) {
    groups.emplace_back(c.name, bit(c.index));
  }
  groups.emplace_back("text", text_categories());
  for (const auto& [name, set] : groups) {
    register_variant("only:" + name, none | set);
    register_variant("without:" + name, kAll & ~set);
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_variants();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
