// harrow beside Cairo on the same work, measured side by side in every iteration, so that the
// ratio holds even on a loaded machine: each iteration draws the workload once with harrow
// through Mesa (timed up to glFinish, so the rasterisation is counted) and once with Cairo on a
// 768 x 400 ARGB32 image in this thread (timed up to cairo_surface_flush).
//
// Counters per workload: harrow_ms and cairo_ms (mean of the iterations) and ratio =
// harrow_ms / cairo_ms; below 1 harrow is faster. Where harrow's time goes: harrow_main_cpu_ms,
// the CPU time of this thread in harrow's part (the library and Mesa's work before the
// rasteriser: vertex processing, set-up, binning, the flush), and harrow_raster_cpu_ms, the CPU
// time of llvmpipe's rasteriser threads in it; the rest of harrow_ms is waiting (the hand-overs
// between the threads, and the machine's other load). cairo_cpu_ms is this thread's CPU time in
// Cairo's part, and cpu_ratio = (harrow_main_cpu_ms + harrow_raster_cpu_ms) / cairo_cpu_ms the
// work of both sides without the waiting, which on a loaded machine swings harrow_ms (its
// rasteriser thread must be scheduled twice a frame) far more than cairo_ms. Run with
// --benchmark_repetitions=N for the spread of each counter.
//
// Workloads:
//   Frame       the frame workload of bench/graphics/frame_workload.h: 370 primitives, smooth
//               lines 1 to 8 pixels wide with round caps and joins, haloed strips, loops,
//               dashed strips and anti-aliased filled polygons.
//   SingleLine  one line of text in font 1 (the text benchmark's line).
//   TextArea    the text benchmark's paragraph wrapped into a 300-pixel-wide area.
//   CountingNumber  a line whose number counts up every iteration (text that never repeats).
// The text workloads run with the text run cache off (run_cache:0) and on (run_cache:1).
// Cairo draws text with the toy text API in Liberation Sans at the size of font 1 (its
// ascender to descender), with its own glyph cache; the text area wraps words itself.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <dirent.h>
#include <time.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../graphics/frame_workload.h"
#include "../text/text_workload.h"
#include "drawing/run_cache.h"
#include "gl/gl_table.h"
#include "harrow/bench/panel_context.h"
#include "vgl/font.h"
#include "vgl/text.h"
#include "vgl/vgl.h"

namespace {

namespace fw = harrow::bench::frame_workload;
using harrow::bench::kPanelHeight;
using harrow::bench::kPanelWidth;
using Clock = std::chrono::steady_clock;

using harrow::bench::text_workload::kLine;
using harrow::bench::text_workload::kParagraph;

// The dash patterns of the library's default stipple entries 1 to 4, in pixels.
const std::array<std::vector<double>, 5> kDashes = {
    {{}, {12.0, 12.0}, {8.0, 8.0}, {1.0, 6.0}, {1.0, 8.0, 8.0, 8.0}}};

// A Cairo image of the panel's size, with y up like the panel's projection.
class CairoPanel {
 public:
  CairoPanel()
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kPanelWidth),
                                            static_cast<int>(kPanelHeight))),
        cr_(cairo_create(surface_)) {
    cairo_select_font_face(cr_, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  }
  ~CairoPanel() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  CairoPanel(const CairoPanel&) = delete;
  CairoPanel& operator=(const CairoPanel&) = delete;

  bool ok() const { return cairo_status(cr_) == CAIRO_STATUS_SUCCESS; }
  cairo_t* cr() const { return cr_; }

  void clear() {
    cairo_identity_matrix(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr_, 0.0, 0.0, 0.0, 1.0);
    cairo_paint(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
  }
  void finish() { cairo_surface_flush(surface_); }
  void write_png(const std::string& path) { cairo_surface_write_to_png(surface_, path.c_str()); }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

void set_color(cairo_t* cr, int index) {
  const vgl_color& c = fw::kColors[static_cast<std::size_t>(index)];
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

// One stroke of the current path: the black halo first when asked, then the line.
void stroke(cairo_t* cr, int width_index, bool halo, int color_index) {
  const vgl_line_width& w = fw::kWidths[static_cast<std::size_t>(width_index)];
  if (halo) {
    cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, 1.0);
    cairo_set_line_width(cr, w.halo_width);
    cairo_stroke_preserve(cr);
  }
  set_color(cr, color_index);
  cairo_set_line_width(cr, halo ? w.halo_line_width : w.width);
  cairo_stroke(cr);
}

// The frame workload, primitive for primitive as fw::draw_workload draws it.
void cairo_frame_workload(cairo_t* cr) {
  cairo_identity_matrix(cr);
  cairo_translate(cr, 0.0, static_cast<double>(kPanelHeight));
  cairo_scale(cr, 1.0, -1.0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_dash(cr, nullptr, 0, 0.0);
  int color = 0;
  for (int i = 0; i < fw::kSingleLines; ++i) {
    color = i % 3;
    const double y = 10.0 + static_cast<double>(i % 60) * 6.0;
    const double x = static_cast<double>(i / 60) * 190.0;
    cairo_move_to(cr, x + 5.0, y);
    cairo_line_to(cr, x + 180.0, y + static_cast<double>(i % 7));
    stroke(cr, i % 8, false, color);
  }
  for (int i = 0; i < fw::kStrips; ++i) {
    for (int k = 0; k < 10; ++k) {
      cairo_line_to(cr, 20.0 + k * 70.0, 30.0 + static_cast<double>(i * 9 + (k % 2) * 20));
    }
    stroke(cr, i % 8, true, color);
  }
  for (int i = 0; i < fw::kLoops; ++i) {
    const double cx = 40.0 + i * 35.0;
    for (int k = 0; k < 8; ++k) {
      const double a = 0.785398 * k;
      cairo_line_to(cr, cx + 15.0 * std::cos(a), 300.0 + 15.0 * std::sin(a));
    }
    cairo_close_path(cr);
    stroke(cr, i % 8, false, color);
  }
  for (int i = 0; i < fw::kDashedLines; ++i) {
    const std::vector<double>& dash = kDashes[static_cast<std::size_t>(1 + i % 4)];
    cairo_set_dash(cr, dash.data(), static_cast<int>(dash.size()), 0.0);
    cairo_move_to(cr, 10.0, 5.0 + i * 9.0);
    cairo_line_to(cr, 400.0, 5.0 + i * 9.0);
    cairo_line_to(cr, 750.0, 50.0 + i * 8.0);
    stroke(cr, i % 4, false, color);
  }
  cairo_set_dash(cr, nullptr, 0, 0.0);
  for (int i = 0; i < fw::kPolygons; ++i) {
    const double cx = 30.0 + (i % 15) * 50.0;
    const double cy = 100.0 + (i / 15) * 150.0;
    for (int k = 0; k < 12; ++k) {
      const double a = 6.2831853 * k / 12.0;
      cairo_line_to(cr, cx + 20.0 * std::cos(a), cy + 20.0 * std::sin(a));
    }
    cairo_close_path(cr);
    set_color(cr, i % 3);
    cairo_fill(cr);
  }
}

// Font 1's size in pixels: ascender to descender.
double font1_pixel_size() {
  const vgl_font* font = vex_get_font(1);
  const double size = static_cast<double>(font->font_metrics[VGL_FONT_METRIC_ASCENDER]) -
                      static_cast<double>(font->font_metrics[VGL_FONT_METRIC_DESCENDER]);
  return size > 4.0 ? size : 16.0;
}

void cairo_single_line(cairo_t* cr, double size, const char* text = kLine.c_str()) {
  cairo_identity_matrix(cr);
  cairo_set_font_size(cr, size);
  cairo_set_source_rgba(cr, 0.9, 0.9, 0.9, 1.0);
  cairo_move_to(cr, 10.0, static_cast<double>(kPanelHeight) - 200.0);
  cairo_show_text(cr, text);
}

// Greedy word wrap at `width` pixels (a CR LF pair ends a line), one cairo_show_text a line.
void cairo_text_area(cairo_t* cr, double size, double width) {
  cairo_identity_matrix(cr);
  cairo_set_font_size(cr, size);
  cairo_set_source_rgba(cr, 0.9, 0.9, 0.9, 1.0);
  cairo_font_extents_t font_extents;
  cairo_font_extents(cr, &font_extents);
  double y = static_cast<double>(kPanelHeight) - 380.0 + font_extents.ascent;
  std::string line;
  std::string word;
  auto flush_line = [&] {
    cairo_move_to(cr, 20.0, y);
    cairo_show_text(cr, line.c_str());
    line.clear();
    y += font_extents.height;
  };
  auto add_word = [&] {
    if (word.empty()) {
      return;
    }
    const std::string candidate = line.empty() ? word : line + " " + word;
    cairo_text_extents_t extents;
    cairo_text_extents(cr, candidate.c_str(), &extents);
    if (extents.x_advance > width && !line.empty()) {
      flush_line();
      line = word;
    } else {
      line = candidate;
    }
    word.clear();
  };
  for (std::size_t i = 0; i < kParagraph.size(); ++i) {
    const char c = kParagraph[i];
    if (c == ' ') {
      add_word();
    } else if (c == '\r' && i + 1 < kParagraph.size() && kParagraph[i + 1] == '\n') {
      add_word();
      flush_line();
      ++i;
    } else {
      word.push_back(c);
    }
  }
  add_word();
  if (!line.empty()) {
    flush_line();
  }
}

// With HARROW_PEER_PICTURES=DIR set, the last picture of each side is written as
// DIR/NAME_harrow.png and DIR/NAME_cairo.png, to be looked at side by side.
void write_pictures(const char* name, CairoPanel& cairo) {
  const char* dir = std::getenv("HARROW_PEER_PICTURES");
  if (dir == nullptr) {
    return;
  }
  cairo.write_png(std::string(dir) + "/" + name + "_cairo.png");
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kPanelWidth),
                                                      static_cast<int>(kPanelHeight));
  cairo_surface_flush(image);
  auto* pixels = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (std::uint32_t row = 0; row < kPanelHeight; ++row) {
    // GL rows run bottom-up; BGRA bytes are Cairo's ARGB32 on a little-endian machine.
    vgl_gl_system.ReadPixels(0, static_cast<GLint>(kPanelHeight - 1 - row), static_cast<GLsizei>(kPanelWidth),
                             1, GL_BGRA, GL_UNSIGNED_BYTE,
                             pixels + static_cast<std::ptrdiff_t>(row) * stride);
  }
  cairo_surface_mark_dirty(image);
  cairo_surface_write_to_png(image, (std::string(dir) + "/" + name + "_harrow.png").c_str());
  cairo_surface_destroy(image);
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The CPU time of llvmpipe's rasteriser threads of this process (named llvmpipe-N), read from
// their scheduler statistics; 0 when there are none (another driver).
class RasterThreads {
 public:
  RasterThreads() {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
      return;
    }
    while (const dirent* task = readdir(tasks)) {
      const std::string dir = std::string("/proc/self/task/") + task->d_name;
      std::ifstream comm(dir + "/comm");
      std::string name;
      if (std::getline(comm, name) && name.rfind("llvmpipe", 0) == 0) {
        stats_.push_back(dir + "/schedstat");
      }
    }
    closedir(tasks);
  }

  double cpu_ms() const {
    double ns = 0.0;
    for (const std::string& path : stats_) {
      std::ifstream stat(path);
      double run_ns = 0.0;
      stat >> run_ns;  // the first field: time spent running
      ns += run_ns;
    }
    return ns / 1e6;
  }

 private:
  std::vector<std::string> stats_;
};

// Runs `harrow_draw` (then glFinish) and `cairo_draw` (then a flush) once per iteration, each
// after clearing its target, and reports the mean times and their ratio.
template <class HarrowDraw, class CairoDraw>
void side_by_side(benchmark::State& state, const char* name, HarrowDraw harrow_draw, CairoDraw cairo_draw) {
  if (!harrow::bench::start_frame(state)) {
    return;
  }
  CairoPanel cairo;
  if (!cairo.ok()) {
    state.SkipWithError("no Cairo context");
    return;
  }
  const RasterThreads raster;
  double harrow_ms = 0.0;
  double harrow_main_ms = 0.0;
  double harrow_raster_ms = 0.0;
  double cairo_ms = 0.0;
  double cairo_cpu_ms = 0.0;
  for (auto _ : state) {
    vgl_gl_system.Clear(GL_COLOR_BUFFER_BIT);
    vgl_gl_system.Finish();
    const double raster_before = raster.cpu_ms();
    const double main_before = thread_cpu_ms();
    Clock::time_point start = Clock::now();
    harrow_draw();
    vgl_gl_system.Finish();
    harrow_ms += ms_since(start);
    harrow_main_ms += thread_cpu_ms() - main_before;
    harrow_raster_ms += raster.cpu_ms() - raster_before;

    cairo.clear();
    cairo.finish();
    const double cairo_before = thread_cpu_ms();
    start = Clock::now();
    cairo_draw(cairo.cr());
    cairo.finish();
    cairo_ms += ms_since(start);
    cairo_cpu_ms += thread_cpu_ms() - cairo_before;
  }
  write_pictures(name, cairo);
  const auto n = static_cast<double>(state.iterations());
  state.counters["harrow_ms"] = harrow_ms / n;
  state.counters["harrow_main_cpu_ms"] = harrow_main_ms / n;
  state.counters["harrow_raster_cpu_ms"] = harrow_raster_ms / n;
  state.counters["cairo_ms"] = cairo_ms / n;
  state.counters["ratio"] = cairo_ms > 0.0 ? harrow_ms / cairo_ms : 0.0;
  state.counters["cairo_cpu_ms"] = cairo_cpu_ms / n;
  state.counters["cpu_ratio"] = cairo_cpu_ms > 0.0 ? (harrow_main_ms + harrow_raster_ms) / cairo_cpu_ms : 0.0;
}

void BM_Frame(benchmark::State& state) {
  if (!harrow::bench::start_frame(state)) {
    return;
  }
  fw::install_tables();
  side_by_side(
      state, "frame",
      [] {
        fw::install_tables();
        fw::draw_workload();
      },
      cairo_frame_workload);
}

// Argument `run_cache`: 0 draws every run glyph by glyph (the text run cache off), 1 with it.
class RunCacheSwitch {
 public:
  explicit RunCacheSwitch(const benchmark::State& state) { vgl_text_run_cache_on = state.range(0) != 0; }
  ~RunCacheSwitch() { vgl_text_run_cache_on = false; }
  RunCacheSwitch(const RunCacheSwitch&) = delete;
  RunCacheSwitch& operator=(const RunCacheSwitch&) = delete;
};

void BM_SingleLine(benchmark::State& state) {
  const RunCacheSwitch run_cache(state);
  const double size = font1_pixel_size();
  side_by_side(
      state, "single_line",
      [] {
        vglIndexFonti(1);
        vgluWriteText(10.0f, 200.0f, kLine.c_str(), static_cast<std::int32_t>(kLine.size()));
      },
      [size](cairo_t* cr) { cairo_single_line(cr, size); });
}

// A number that counts: text that changes every frame, as a panel's readout of a changing
// input, "Count 12345.6" with the count one tenth up each time.
void BM_CountingNumber(benchmark::State& state) {
  const RunCacheSwitch run_cache(state);
  const double size = font1_pixel_size();
  std::array<char, 32> text{};
  std::int64_t count = 100000;
  const auto next = [&text, &count] {
    ++count;
    return std::snprintf(text.data(), text.size(), "Count %lld.%lld", static_cast<long long>(count / 10),
                         static_cast<long long>(count % 10));
  };
  side_by_side(
      state, "counting_number",
      [&] {
        const int length = next();
        vglIndexFonti(1);
        vgluWriteText(10.0f, 200.0f, text.data(), length);
      },
      [&](cairo_t* cr) { cairo_single_line(cr, size, text.data()); });
}

void BM_TextArea(benchmark::State& state) {
  const RunCacheSwitch run_cache(state);
  const double size = font1_pixel_size();
  side_by_side(
      state, "text_area",
      [] {
        vglIndexFonti(1);
        vgluWriteTextArea(20.0f, 20.0f, 320.0f, 380.0f, kParagraph.c_str(),
                          static_cast<std::int32_t>(kParagraph.size()));
      },
      [size](cairo_t* cr) { cairo_text_area(cr, size, 300.0); });
}

}  // namespace

BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SingleLine)->ArgName("run_cache")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CountingNumber)
    ->ArgName("run_cache")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TextArea)->ArgName("run_cache")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
