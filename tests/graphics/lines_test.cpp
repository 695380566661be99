// Line rendering: smooth bands and their widths, caps, halos, the raw mode, dashes and the
// handling of stipple entries that cannot cut dashes.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "../../bench/graphics/frame_workload.h"
#include "../panel/png_file.h"
#include "drawing/line_bands.h"
#include "drawing_fixture.h"

namespace harrow::testing {
namespace {

class LinesTest : public DrawingTest {
 protected:
  void use_width(float width, float halo_line_width, float halo_width) {
    widths_ = {{{width, halo_line_width, halo_width}}};
    vglLineWidthPointerf(widths_.data(), 1);
    vglReset();
    vglIndexColori(kWhite);
    forget_errors();  // the reset's fixed width (and stipple) indices lie past one-entry tables
  }

  // Ink summed over a block of pixels.
  int ink(int x, int y, int width, int height) const {
    int sum = 0;
    for (Rgba p : read_region(x, y, width, height).pixels) {
      sum += brightness(p);
    }
    return sum;
  }

  std::array<vgl_line_width, 1> widths_{};
};

struct BandCase {
  float width;
  int line_vertices;  // whole sub-lines, or of a filled band the outermost two and 2 stubs each
  int fill_vertices;  // two triangles when the band is filled
  double gl_width;
};

// A horizontal smooth line at y = 200: the GL lines and triangles drawn, and ink across the
// band. Bands of 5 or more sub-lines are filled: 8.5 pixels are 7 sub-lines, 15 pixels 11.
TEST_F(LinesTest, SmoothLinesAreBandsOfNarrowSubLines) {
  constexpr std::array<BandCase, 4> cases = {{{1.0f, 2, 0, 1.0},
                                              {3.0f, 6, 0, 2.0},
                                              {8.5f, 2 * (2 + 2 * 5), 6, 2.0},
                                              {15.0f, 2 * (2 + 2 * 9), 6, 2.0}}};
  for (const BandCase& c : cases) {
    SCOPED_TRACE(c.width);
    use_width(c.width, c.width, c.width);
    clear_to(0.0f, 0.0f, 0.0f);
    GlRecorder recorder;
    primitive(VGL_LINE_STRIP, {{100.0f, 200.0f}, {300.0f, 200.0f}});
    const std::vector<GlCall> lines = draws(recorder, GL_LINES);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].number(2), c.line_vertices);
    const std::vector<GlCall> fills = draws(recorder, GL_TRIANGLES);
    EXPECT_EQ(fills.size(), c.fill_vertices > 0 ? 1u : 0u);
    if (!fills.empty()) {
      EXPECT_EQ(fills[0].number(2), c.fill_vertices);
    }
    ASSERT_EQ(recorder.count("glLineWidth"), 1u);
    EXPECT_EQ(recorder.calls_named("glLineWidth")[0].number(0), c.gl_width);
    const float half = c.width * 0.5f;
    for (int row = 180; row < 220; ++row) {
      const float offset = std::fabs(static_cast<float>(row) + 0.5f - 200.0f);
      const Rgba p = read_pixel(200, row);
      if (offset <= std::max(half - 0.75f, 0.5f)) {
        EXPECT_TRUE(lit(p)) << "row " << row << " " << p;
      } else if (offset >= half + 1.0f) {
        EXPECT_TRUE(dark(p)) << "row " << row << " " << p;
      }
    }
  }
}

// Where the sub-lines of one band lie: a horizontal segment with round ends, checked against
// the band geometry worked out here in double precision. Sub-line i of n sits at the angle
// 10 + i * 160 / (n + 1) degrees of a half circle whose radius reaches 0.875 pixels inside the
// band's edge; the ends are pulled in by u * sin 10 degrees (a single line is pushed out).
// Drawn whole, or as the two end stubs of a filled band, some GL line starts and some ends
// where each sub-line does.
TEST_F(LinesTest, SubLinesLieOnTheBandsHalfCircles) {
  struct Case {
    float width;
    int sub_lines;
  };
  constexpr std::array<Case, 4> cases = {{{1.0f, 1}, {3.0f, 3}, {8.5f, 7}, {15.0f, 11}}};
  constexpr double kDegree = 3.14159265358979323846 / 180.0;
  constexpr double kTolerance = 2e-3;  // points
  constexpr double kX0 = 100.0;
  constexpr double kX1 = 300.0;
  constexpr double kY = 200.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    use_width(c.width, c.width, c.width);
    GlRecorder recorder;
    primitive(VGL_LINE_STRIP, {{static_cast<float>(kX0), static_cast<float>(kY)},
                               {static_cast<float>(kX1), static_cast<float>(kY)}});
    const std::vector<GlCall> lines = draws(recorder, GL_LINES);
    ASSERT_EQ(lines.size(), 1u);
    const auto vertices = static_cast<std::size_t>(lines[0].number(2));
    const double u = (state().transform.pixel_size_x + state().transform.pixel_size_y) * 0.5;
    const double inset = u * std::sin(10.0 * kDegree);
    const double half = c.width * 0.5;
    const double radius = c.sub_lines == 1 ? 0.0 : (half - 0.875) * u / std::cos(10.0 * kDegree);
    const double pull = c.sub_lines == 1 ? -inset : inset;
    const auto& drawn = state().lines.segments;
    // Some GL line starts (first 0) or ends (first 1) at (x, y).
    const auto drawn_at = [&](std::size_t first, double x, double y) {
      for (std::size_t k = first; k < vertices; k += 2) {
        if (std::fabs(drawn[k].x - x) <= kTolerance && std::fabs(drawn[k].y - y) <= kTolerance) {
          return true;
        }
      }
      return false;
    };
    for (int i = 1; i <= c.sub_lines; ++i) {
      SCOPED_TRACE("sub-line " + std::to_string(i));
      const double angle = (c.sub_lines == 1 ? 90.0 : 10.0 + i * 160.0 / (c.sub_lines + 1)) * kDegree;
      const double across = kY + radius * std::cos(angle);
      const double beyond = radius * std::sin(angle);
      EXPECT_TRUE(drawn_at(0, kX0 + pull - beyond, across)) << "start";
      EXPECT_TRUE(drawn_at(1, kX1 - pull + beyond, across)) << "end";
    }
  }
}

// The triangles of a pass are drawn before its lines, each kind with one glDrawArrays, until
// lines and triangles together fill the shared buffer.
TEST_F(LinesTest, OnePassIsOneDrawUntilTheSegmentBufferIsFull) {
  use_width(8.5f, 8.5f, 8.5f);  // 7 sub-lines, filled: 24 line and 6 triangle vertices per segment
  for (int segments : {10, 300}) {
    SCOPED_TRACE(segments);
    GlRecorder recorder;
    vglBegin(VGL_LINE_STRIP);
    for (int i = 0; i <= segments; ++i) {
      vglVertex2f(10.0f + static_cast<float>(i), 100.0f + static_cast<float>(i % 2) * 50.0f);
    }
    vglEnd();
    std::vector<GLenum> modes;
    std::vector<int> counts;
    for (const GlCall& call : recorder.calls_named("glDrawArrays")) {
      modes.push_back(static_cast<GLenum>(call.number(0)));
      counts.push_back(static_cast<int>(call.number(2)));
    }
    const std::size_t flushes = segments * 30 > VGL_VERTEX_CAPACITY ? 3 : 1;  // 9000 vertices: 3 buffers
    ASSERT_EQ(modes.size(), 2 * flushes);
    int line_vertices = 0;
    int fill_vertices = 0;
    for (std::size_t k = 0; k < flushes; ++k) {
      EXPECT_EQ(modes[2 * k], static_cast<GLenum>(GL_TRIANGLES));
      EXPECT_EQ(modes[2 * k + 1], static_cast<GLenum>(GL_LINES));
      fill_vertices += counts[2 * k];
      line_vertices += counts[2 * k + 1];
      if (k + 1 < flushes) {
        EXPECT_GT(counts[2 * k] + counts[2 * k + 1], VGL_VERTEX_CAPACITY - 6) << "flushed only when full";
      }
    }
    EXPECT_EQ(line_vertices, 24 * segments);
    EXPECT_EQ(fill_vertices, 6 * segments);
  }
}

struct CapsCase {
  const char* name;
  std::int32_t mode;
  std::vector<Point> points;
  bool start_square;
  bool joint_square;
  bool end_square;
};

// An L from (100, 200) over (200, 200) up to (200, 300), 8.5 pixels wide, drawn with round
// caps and without: ink beyond the start, around the joint's outer corner, beyond the end.
TEST_F(LinesTest, SquareEndsOnlyWhereALineEnds) {
  const std::vector<CapsCase> cases = {
      {"strip: its first and last vertex",
       VGL_LINE_STRIP,
       {{100, 200}, {200, 200}, {200, 300}},
       true,
       false,
       true},
      {"loop: no free end", VGL_LINE_LOOP, {{100, 200}, {200, 200}, {200, 300}}, false, false, false},
      {"separate segments: every end",
       VGL_LINES,
       {{100, 200}, {200, 200}, {200, 200}, {200, 300}},
       true,
       true,
       true},
  };
  struct Ink {
    int start;
    int joint;
    int end;
  };
  for (const CapsCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<Ink, 2> ink_by_caps{};
    for (int caps : {1, 0}) {
      use_width(8.5f, 8.5f, 8.5f);
      vglSetLineCaps(caps);
      clear_to(0.0f, 0.0f, 0.0f);
      vglBegin(c.mode);
      for (Point p : c.points) {
        vglVertex2f(p.x, p.y);
      }
      vglEnd();
      ink_by_caps[static_cast<std::size_t>(caps)] = {ink(94, 195, 4, 10), ink(200, 193, 5, 4),
                                                     ink(195, 301, 10, 3)};
    }
    const Ink square = ink_by_caps[0];
    const Ink round = ink_by_caps[1];
    const auto check = [](const char* where, bool squared, int square_ink, int round_ink) {
      if (squared) {
        EXPECT_GT(square_ink, round_ink * 6 / 5) << where << " should be square";
      } else {
        EXPECT_EQ(square_ink, round_ink) << where << " should stay round";
      }
    };
    check("start", c.start_square, square.start, round.start);
    check("joint", c.joint_square, square.joint, round.joint);
    check("end", c.end_square, square.end, round.end);
  }
  vglSetLineCaps(1);
}

enum class Shade { kColour, kBlack, kGrey };

Shade shade_of(Rgba p) {
  if (p.r > 200 && p.g < 80) {
    return Shade::kColour;
  }
  if (p.r < 40 && p.g < 40 && p.b < 40) {
    return Shade::kBlack;
  }
  return Shade::kGrey;
}

struct HaloCase {
  std::uint8_t halo_mode;
  std::array<Shade, 4> rows;  // at 0, 1, 2 and 5 pixels from the line's centre
};

// A red line over grey, width 1, halo line width 3, halo width 7.
TEST_F(LinesTest, HaloModesDrawBlackAroundTheColour) {
  constexpr std::array<HaloCase, 4> cases = {{
      {VGL_HALO_OFF, {Shade::kColour, Shade::kGrey, Shade::kGrey, Shade::kGrey}},
      {VGL_HALO_AND_LINE, {Shade::kColour, Shade::kColour, Shade::kBlack, Shade::kGrey}},
      {VGL_HALO_ONLY, {Shade::kBlack, Shade::kBlack, Shade::kBlack, Shade::kGrey}},
      {VGL_LINE_AT_HALO_WIDTH, {Shade::kColour, Shade::kColour, Shade::kGrey, Shade::kGrey}},
  }};
  for (const HaloCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.halo_mode));
    use_width(1.0f, 3.0f, 7.0f);
    vglIndexColori(kRed);
    clear_to(0.5f, 0.5f, 0.5f);
    state().appearance.halo_mode = c.halo_mode;
    primitive(VGL_LINE_STRIP, {{100.0f, 200.5f}, {300.0f, 200.5f}});
    constexpr std::array<int, 4> offsets = {0, 1, 2, 5};
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      for (int row : {200 + offsets[i], 200 - offsets[i]}) {
        const Rgba p = read_pixel(200, row);
        EXPECT_EQ(shade_of(p), c.rows[i]) << "row " << row << " " << p;
      }
    }
  }
}

// A thin smooth line with a wide halo: entry (1, 1, 3) puts a 1-pixel halo on each side of
// the 1-pixel line. Darkness is summed over the rows beside the line (white over grey, so the
// halo's black is what darkens a row): at least 0.8 pixel of solid black on each side.
TEST_F(LinesTest, ThinSmoothLineHasItsHaloWidthOnEachSide) {
  for (const std::int32_t mode : {VGL_RENDER_SMOOTH, VGL_RENDER_RAW}) {
    SCOPED_TRACE(mode == VGL_RENDER_SMOOTH ? "smooth" : "raw");
    use_width(1.0f, 1.0f, 3.0f);
    vglSetRenderMode(mode);
    vglIndexColori(kWhite);
    clear_to(0.5f, 0.5f, 0.5f);
    vglEnable(VGL_LINE_HALO);
    primitive(VGL_LINE_STRIP, {{100.0f, 200.5f}, {300.0f, 200.5f}});
    const PixelRegion region = read_region(150, 195, 100, 11);  // rows 195..205
    const auto darkness = [&](int first_row, int last_row) {
      double sum = 0.0;
      for (int x = 150; x < 250; ++x) {
        for (int row = first_row; row <= last_row; ++row) {
          sum += std::max(0.0, (128.0 - region.at(x, row).g) / 128.0);
        }
      }
      return sum / 100.0;  // pixels of black per column
    };
    EXPECT_GE(darkness(201, 205), 0.8) << "above";
    EXPECT_GE(darkness(195, 199), 0.8) << "below";
    EXPECT_GT(region.at(200, 200).g, 200) << "the line itself stays white";
    vglSetRenderMode(VGL_RENDER_SMOOTH);
  }
}

struct RawCase {
  std::int32_t mode;
  GLenum gl_mode;
  int vertices_per_pass;
};

TEST_F(LinesTest, RawModeDrawsPlainGlLinesHaloFirst) {
  constexpr std::array<RawCase, 3> cases = {{{VGL_LINE_STRIP, GL_LINE_STRIP, 3},
                                             {VGL_LINE_LOOP, GL_LINE_LOOP, 3},
                                             {VGL_LINES, GL_LINES, 2}}};  // a lone third vertex is dropped
  for (const RawCase& c : cases) {
    SCOPED_TRACE(c.mode);
    use_width(1.0f, 3.0f, 7.0f);
    vglSetRenderMode(VGL_RENDER_RAW);
    vglIndexColori(kRed);
    vglEnable(VGL_LINE_HALO);
    GlRecorder recorder;
    primitive(c.mode, {{100, 100}, {200, 100}, {200, 150}});
    std::vector<std::string> seen;
    for (const GlCall& call : recorder.calls()) {
      if (call.name == "glColor4f") {
        seen.push_back(call.number(0) == 1.0 ? "red" : "black");
      } else if (call.name == "glLineWidth") {
        seen.push_back("width " + std::to_string(static_cast<int>(call.number(0))));
      } else if (call.name == "glDrawArrays") {
        EXPECT_EQ(call.number(0), c.gl_mode);
        seen.push_back("draw " + std::to_string(static_cast<int>(call.number(2))));
      }
    }
    const std::string n = std::to_string(c.vertices_per_pass);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"black", "width 7", "draw " + n, "red", "width 3", "draw " + n}));
    vglSetRenderMode(VGL_RENDER_SMOOTH);
  }
}

struct DashCase {
  const char* name;
  std::int32_t mode;
  float scale;  // dash lengths are pixels of the unscaled drawing
  std::vector<Point> points;
  std::vector<std::array<int, 2>> lit;  // pixel columns [from, to] on row 300
  std::vector<std::array<int, 2>> dark;
};

// The 12-on, 12-off pattern (stipple 1 of the default table) from x = 100 along y = 300.
TEST_F(LinesTest, DashesFollowThePatternInPixels) {
  const std::vector<DashCase> cases = {
      // 30 pixels: dashes 0-12 and 24-30, leaving 6 pixels of the next dash for the second edge.
      {"strip carries the phase",
       VGL_LINE_STRIP,
       1.0f,
       {{100, 300}, {130, 300}, {160, 300}},
       {{101, 110}, {125, 134}, {149, 158}},
       {{114, 122}, {138, 146}, {162, 170}}},
      {"a scaled strip scales its dashes with it",
       VGL_LINE_STRIP,
       2.0f,
       {{50, 150}, {65, 150}, {80, 150}},
       {{101, 122}, {150, 158}},
       {{126, 146}}},
      {"each pair of a list starts afresh",
       VGL_LINES,
       1.0f,
       {{100, 300}, {130, 300}, {130, 300}, {160, 300}},
       {{101, 110}, {125, 128}, {132, 140}, {156, 158}},
       {{114, 122}, {144, 152}}},
  };
  for (const DashCase& c : cases) {
    SCOPED_TRACE(c.name);
    use_width(3.0f, 3.0f, 7.0f);
    vglIndexLineStipplei(1);
    clear_to(0.0f, 0.0f, 0.0f);
    vglScalef(c.scale, c.scale);
    vglBegin(c.mode);
    for (Point p : c.points) {
      vglVertex2f(p.x, p.y + 0.5f / c.scale);
    }
    vglEnd();
    const PixelRegion row = read_region(90, 300, 90, 1);
    for (auto [from, to] : c.lit) {
      for (int x = from; x <= to; ++x) {
        EXPECT_TRUE(lit(row.at(x, 300))) << "x " << x;
      }
    }
    for (auto [from, to] : c.dark) {
      for (int x = from; x <= to; ++x) {
        EXPECT_TRUE(dark(row.at(x, 300))) << "x " << x;
      }
    }
  }
  EXPECT_EQ(error_list(), std::vector<vgl_error_entry>{});
}

TEST_F(LinesTest, DashedLoopRunsBackToItsFirstVertex) {
  for (std::int32_t mode : {VGL_LINE_LOOP, VGL_LINE_STRIP}) {
    SCOPED_TRACE(mode);
    use_width(3.0f, 3.0f, 7.0f);
    vglIndexLineStipplei(1);
    clear_to(0.0f, 0.0f, 0.0f);
    primitive(mode, {{100.5f, 100.5f}, {196.5f, 100.5f}, {196.5f, 196.5f}, {100.5f, 196.5f}});
    // The left edge is the loop's closing edge: dashed for the loop, absent for the strip.
    const PixelRegion left = read_region(100, 104, 1, 88);
    const std::size_t lit_pixels = left.count_if(lit);
    if (mode == VGL_LINE_LOOP) {
      EXPECT_GT(lit_pixels, 30u);
      EXPECT_LT(lit_pixels, 58u);
    } else {
      EXPECT_EQ(lit_pixels, 0u);
    }
  }
}

TEST_F(LinesTest, DashesThatDoNotFitAreReportedOncePerVertex) {
  const std::array<vgl_line_stipple, 1> one_on_one_off = {{{{1, 1}, {1, 0}, 0, 2}}};
  vglLineStipplePointer(one_on_one_off.data(), 1);
  vglSetRenderMode(VGL_RENDER_RAW);
  use_width(1.0f, 1.0f, 1.0f);
  vglIndexLineStipplei(0);
  GlRecorder recorder;
  vglBegin(VGL_LINE_STRIP);
  // Six edges of 750 pixels, 375 dashes each: the sixth does not fit.
  for (int i = 0; i <= 6; ++i) {
    vglVertex2f(i % 2 == 0 ? 10.0f : 760.0f, 10.0f + static_cast<float>(i));
  }
  vglEnd();
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_VERTEX, 0}}));
  const std::vector<GlCall> drawn = draws(recorder, GL_LINES);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].number(2), VGL_VERTEX_CAPACITY);
  vglSetRenderMode(VGL_RENDER_SMOOTH);
}

// Entries that are not marked solid but cannot cut a dash are accepted and draw solid lines;
// a pattern of gaps only draws nothing, however long the line.
TEST_F(LinesTest, StippleEntriesWithoutDashLengthsDrawSolid) {
  struct Case {
    const char* name;
    vgl_line_stipple entry;
    bool dashed;
    bool ink;
  };
  const std::array<Case, 4> cases = {{
      {"no segment in use", {{12, 12}, {1, 0}, 0, 0}, false, true},
      {"used lengths all 0", {{0, 0, 0}, {1, 0, 1}, 0, 3}, false, true},
      {"lengths only past the used ones", {{0, 0, 9, 9}, {1, 0, 1, 0}, 0, 2}, false, true},
      {"gaps only", {{5, 7}, {0, 0}, 0, 2}, true, false},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::array<vgl_line_stipple, 1> table = {c.entry};
    vglLineStipplePointer(table.data(), 1);
    use_width(3.0f, 3.0f, 7.0f);
    vglIndexLineStipplei(0);
    EXPECT_EQ(state().appearance.stipple_active, c.dashed ? 1 : 0);
    clear_to(0.0f, 0.0f, 0.0f);
    primitive(VGL_LINE_STRIP, {{100.0f, 300.5f}, {400.0f, 300.5f}, {1.0e9f, 300.5f}});
    const std::size_t lit_pixels = read_region(101, 300, 298, 1).count_if(lit);
    EXPECT_EQ(lit_pixels, c.ink ? 298u : 0u);
    EXPECT_EQ(errors().count, 0u);
  }
}

// A polyline and how far a pixel's centre lies from it.
double distance_to(const std::vector<Point>& line, double x, double y) {
  double best = 1e9;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const double ax = line[i].x;
    const double ay = line[i].y;
    const double dx = line[i + 1].x - ax;
    const double dy = line[i + 1].y - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
  }
  return best;
}

enum class Clip { kNone, kClipBox, kMaskShape, kScissor };

struct TranslucentCase {
  const char* name;
  std::int32_t transparency;
  std::int32_t color;  // of the table below
  Clip clip;
};

// A 6-pixel white line at half opacity over black: an L with a right-angled joint and an arc
// of 10-degree steps. Inside the band every pixel reads half white (50 % +- 5 %), at the
// joints as along the segments; nothing is brighter anywhere; outside the band, and outside
// an active clip box (x < 250), mask shape (x < 500) or scissor (x < 400), nothing is drawn.
TEST_F(LinesTest, TranslucentWideLinesAreAsTranslucentAsTheirColour) {
  static constexpr std::array<vgl_color, 2> colors = {{{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.5f}}};
  constexpr int kPanelWidth = static_cast<int>(kPanelSize.width);
  constexpr int kPanelHeight = static_cast<int>(kPanelSize.height);
  constexpr std::array<TranslucentCase, 6> cases = {{
      {"opacity 128", 128, 0, Clip::kNone},
      {"colour alpha 0.5", 255, 1, Clip::kNone},
      {"opacity 128 in a clip box", 128, 0, Clip::kClipBox},
      {"opacity 128 in a mask shape", 128, 0, Clip::kMaskShape},
      {"colour alpha 0.5 in a clip box", 255, 1, Clip::kClipBox},
      {"opacity 128 in a scissor", 128, 0, Clip::kScissor},
  }};
  std::vector<Point> arc;
  for (int degrees = 0; degrees <= 180; degrees += 10) {
    const double a = degrees * 3.14159265358979323846 / 180.0;
    arc.push_back(
        {static_cast<float>(560.0 + 120.0 * std::cos(a)), static_cast<float>(150.0 + 120.0 * std::sin(a))});
  }
  const std::vector<std::vector<Point>> lines = {{{100.0f, 100.0f}, {300.0f, 100.0f}, {300.0f, 300.0f}}, arc};
  constexpr double kHalf = 3.0;
  constexpr int kLow = 115;   // 45 % of 255
  constexpr int kHigh = 140;  // 55 % of 255
  for (const TranslucentCase& c : cases) {
    SCOPED_TRACE(c.name);
    start_panel_frame(0.0f);
    vglColorPointerf(colors.data(), colors.size());
    use_width(6.0f, 6.0f, 6.0f);
    vglIndexColori(c.color);
    vglTransparency8(c.transparency);
    float clip_x = 1e9f;  // pixels left of it may be drawn
    if (c.clip == Clip::kClipBox) {
      clip_x = 250.0f;
      ASSERT_EQ(vglAllocateMaskID(VGL_MASK_KIND_CLIP_BOX), 1u);
      vglClipBox(1, 0, 0.0f, 0.0f, clip_x, 400.0f);
      vglSetActiveMasks(1);
    } else if (c.clip == Clip::kMaskShape) {
      clip_x = 500.0f;
      primitive(VGL_MASK_SHAPE_1, {{0.0f, 0.0f}, {clip_x, 0.0f}, {clip_x, 400.0f}, {0.0f, 400.0f}});
      vglSetActiveMasks(VGL_MASK_SHAPE_1_ID);
    } else if (c.clip == Clip::kScissor) {
      clip_x = 400.0f;
      vglBeginScissor(clip_x, 400.0f);
    }
    for (const std::vector<Point>& line : lines) {
      vglBegin(VGL_LINE_STRIP);
      for (Point p : line) {
        vglVertex2f(p.x, p.y);
      }
      vglEnd();
    }
    vglSetActiveMasks(0);
    if (c.clip == Clip::kScissor) {
      vglEndScissor();
    }
    EXPECT_EQ(errors().count, 0u);
    const PixelRegion frame = read_region(0, 0, kPanelWidth, kPanelHeight);
    int wrong = 0;
    for (int y = 0; y < kPanelHeight && wrong < 10; ++y) {
      for (int x = 0; x < kPanelWidth && wrong < 10; ++x) {
        const double cx = x + 0.5;
        const double cy = y + 0.5;
        double d = 1e9;
        for (const std::vector<Point>& line : lines) {
          d = std::min(d, distance_to(line, cx, cy));
        }
        const int g = frame.at(x, y).g;
        const bool clipped = cx > clip_x;
        const bool near_clip_edge = std::fabs(cx - clip_x) < 1.0;
        const bool inside = d <= kHalf - 1.5 && !clipped && !near_clip_edge;
        const bool outside = d >= kHalf + 1.5 || (clipped && !near_clip_edge);
        if ((inside && (g < kLow || g > kHigh)) || (outside && g != 0) || g > kHigh) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") reads " << g << ", " << d << " px from the line";
          ++wrong;
        }
      }
    }
    if (c.clip != Clip::kNone) {
      // The line is drawn inside the clip and not at the arc's far end beyond it.
      EXPECT_GE(frame.at(200, 100).g, kLow);
      EXPECT_EQ(frame.at(679, 150).g, 0);
    }
  }
}

// Opaque lines keep the single pass: no blend state is touched and every band is one draw.
// A translucent line draws its band three times, each with the same sub-lines.
TEST_F(LinesTest, OnlyTranslucentBandsTakeTheCoveragePasses) {
  for (const std::int32_t transparency : {255, 128}) {
    SCOPED_TRACE(transparency);
    use_width(6.0f, 6.0f, 6.0f);
    vglTransparency8(transparency);
    GlRecorder recorder;
    primitive(VGL_LINE_STRIP, {{100.0f, 100.0f}, {300.0f, 100.0f}, {300.0f, 300.0f}});
    const std::vector<GlCall> bands = draws(recorder, GL_LINES);
    const std::size_t blend_calls = recorder.count("glBlendFunc") + recorder.count("glBlendFuncSeparate") +
                                    recorder.count("glBlendEquation") + recorder.count("glColorMask");
    if (transparency == 255) {
      EXPECT_EQ(bands.size(), 1u);
      EXPECT_EQ(blend_calls, 0u);
    } else {
      ASSERT_EQ(bands.size(), 3u);
      EXPECT_EQ(bands[1].number(2), bands[0].number(2));
      EXPECT_EQ(bands[2].number(2), bands[0].number(2));
      EXPECT_GT(blend_calls, 0u);
    }
  }
}

// The band fill against the whole sub-lines it stands in for. Every scene is drawn both ways,
// the whole sub-lines kept behind an internal switch.
constexpr int kCell = 64;
constexpr int kColumns = 12;  // 64-pixel cells across the panel, 6 rows of them up it

Point cell_centre(int k) {
  return {static_cast<float>((k % kColumns) * kCell) + 32.25f,
          static_cast<float>((k / kColumns) * kCell) + 31.6f};
}

Point toward(Point from, double degrees, double length) {
  const double a = degrees * 3.14159265358979323846 / 180.0;
  return {from.x + static_cast<float>(length * std::cos(a)),
          from.y + static_cast<float>(length * std::sin(a))};
}

void draw_line(std::int32_t mode, const std::vector<Point>& points) {
  vglBegin(mode);
  for (Point p : points) {
    vglVertex2f(p.x, p.y);
  }
  vglEnd();
}

// Widths 3 to 15 pixels (3 to 11 sub-lines); the last entry draws a 4.5-pixel line in a
// 10-pixel halo. Bands of 3 sub-lines are never filled, nor bands on segments shorter than
// about 20 pixels.
constexpr std::array<vgl_line_width, 6> kFillWidths = {{{3.0f, 3.0f, 3.0f},
                                                        {4.5f, 4.5f, 4.5f},
                                                        {7.0f, 7.0f, 7.0f},
                                                        {10.0f, 10.0f, 10.0f},
                                                        {15.0f, 15.0f, 15.0f},
                                                        {6.0f, 4.5f, 10.0f}}};
enum FillColour : std::int32_t { kFillWhite, kFillHalfOrange, kFillGreen };
constexpr std::array<vgl_color, 3> kFillColours = {
    {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.5f, 0.0f, 0.5f}, {0.3f, 0.9f, 0.6f, 1.0f}}};

// Strips of two 24-pixel arms turning by -180..180 degrees in steps of 30, in widths 3 to 15,
// the first arm at a slant that changes from cell to cell.
void draw_turns() {
  for (int k = 0; k < 65; ++k) {
    vglIndexLineWidthi(k / 13);
    const double slant = 7.0 * k;
    const double turn = -180.0 + 30.0 * (k % 13);
    const Point joint = cell_centre(k);
    draw_line(VGL_LINE_STRIP, {toward(joint, slant + 180.0, 24.0), joint, toward(joint, slant + turn, 24.0)});
  }
}

// Separate 40-pixel segments at angles 0..355 degrees in steps of 5, in widths 3 to 15.
void draw_segments() {
  for (int k = 0; k < 72; ++k) {
    vglIndexLineWidthi(k % 5);
    const Point c = cell_centre(k);
    draw_line(VGL_LINES, {toward(c, 5.0 * k, -20.0), toward(c, 5.0 * k, 20.0)});
  }
}

// The separate segments in coordinates scaled by a half and turned by a quarter turn.
void draw_transformed_segments() {
  vglPushMatrix();
  vglTranslatef(768.0f, 0.0f);
  vglRotatef(90.0f);
  vglScalef(0.5f, 0.5f);
  for (int k = 0; k < 72; ++k) {
    vglIndexLineWidthi(k % 5);
    const Point c = cell_centre(k);
    const Point turned = {2.0f * c.y, 2.0f * (768.0f - c.x)};
    draw_line(VGL_LINES, {toward(turned, 5.0 * k, -40.0), toward(turned, 5.0 * k, 40.0)});
  }
  vglPopMatrix();
}

// Closed circles of radius 24 of 6, 8 and 24 sides, in widths 3 to 10: sides of 24, 18 and 6
// pixels, the last ones arcs of short segments.
void draw_circles() {
  for (int k = 0; k < 72; ++k) {
    vglIndexLineWidthi(k % 4);
    const int sides = std::array<int, 3>{6, 8, 24}[static_cast<std::size_t>(k / 4 % 3)];
    std::vector<Point> points;
    for (int i = 0; i < sides; ++i) {
      points.push_back(toward(cell_centre(k), 360.0 * i / sides + k, 24.0));
    }
    draw_line(VGL_LINE_LOOP, points);
  }
}

// Dashed strips with a turn, 22 pixels on and 8 off.
constexpr std::array<vgl_line_stipple, 2> kFillStipples = {{{{12}, {1}, 1, 1}, {{22, 8}, {1, 0}, 0, 2}}};

void draw_dashes() {
  vglLineStipplePointer(kFillStipples.data(), kFillStipples.size());
  vglIndexLineStipplei(1);
  draw_turns();
  vglIndexLineStipplei(0);
}

// Strips of two 24-pixel arms turning by 0..160 degrees, over a halo.
void draw_haloed() {
  vglEnable(VGL_LINE_HALO);
  vglIndexLineWidthi(5);
  for (int k = 0; k < 72; ++k) {
    const Point joint = cell_centre(k);
    draw_line(VGL_LINE_STRIP,
              {toward(joint, 11.0 * k + 180.0, 24.0), joint, toward(joint, 11.0 * k + 40.0 * (k % 5), 24.0)});
  }
  vglDisable(VGL_LINE_HALO);
}

float turn_width(int cell) { return kFillWidths[static_cast<std::size_t>(cell / 13)].width; }
float segment_width(int cell) { return kFillWidths[static_cast<std::size_t>(cell % 5)].width; }
float circle_width(int cell) { return kFillWidths[static_cast<std::size_t>(cell % 4)].width; }
float halo_width(int /*cell*/) { return kFillWidths[5].halo_width; }

enum class FillClip { kNone, kClipBox, kMaskShape, kScissor };

struct FillScene {
  const char* name;
  void (*draw)();
  int caps;
  std::int32_t colour;
  std::int32_t transparency;
  FillClip clip;
  float grey;                     // background
  float (*cell_width)(int cell);  // of the line in a cell; null when lines share cells
  bool filled;                    // translucent bands keep their whole sub-lines
};

// Sum over a cell of how far each pixel lies from the background, in full-scale pixels.
double cell_ink(const PixelRegion& frame, int k, float grey) {
  const int background = static_cast<int>(grey * 255.0f + 0.5f);
  double sum = 0.0;
  const int x0 = (k % kColumns) * kCell;
  const int y0 = (k / kColumns) * kCell;
  for (int y = y0; y < y0 + kCell; ++y) {
    for (int x = x0; x < x0 + kCell; ++x) {
      const Rgba p = frame.at(x, y);
      sum += std::max({std::abs(p.r - background), std::abs(p.g - background), std::abs(p.b - background)});
    }
  }
  return sum / 255.0;
}

class BandFillTest : public LinesTest {
 protected:
  // The scene drawn with its bands filled or as whole sub-lines, and the triangle vertices
  // that took.
  PixelRegion render(const FillScene& scene, bool filled, std::size_t* triangle_vertices) {
    vgl_bands_without_fill = !filled;
    start_panel_frame(scene.grey);
    forget_errors();
    install_fill_tables(scene);
    GlRecorder recorder;
    scene.draw();
    vglSetActiveMasks(0);
    if (scene.clip == FillClip::kScissor) {
      vglEndScissor();
    }
    vgl_bands_without_fill = false;
    *triangle_vertices = 0;
    for (const GlCall& call : draws(recorder, GL_TRIANGLES)) {
      *triangle_vertices += static_cast<std::size_t>(call.number(2));
    }
    EXPECT_EQ(errors().count, 0u);
    return read_region(0, 0, static_cast<int>(kPanelSize.width), static_cast<int>(kPanelSize.height));
  }

  void install_fill_tables(const FillScene& scene) {
    vglLineWidthPointerf(kFillWidths.data(), kFillWidths.size());
    vglColorPointerf(kFillColours.data(), kFillColours.size());
    vglIndexColori(scene.colour);
    vglTransparency8(scene.transparency);
    vglSetLineCaps(scene.caps);
    if (scene.clip == FillClip::kClipBox) {
      ASSERT_EQ(vglAllocateMaskID(VGL_MASK_KIND_CLIP_BOX), 1u);
      vglClipBox(1, 0, 100.5f, 60.0f, 530.0f, 333.3f);
      vglSetActiveMasks(1);
    } else if (scene.clip == FillClip::kMaskShape) {
      primitive(VGL_MASK_SHAPE_1, {{0.0f, 0.0f}, {700.0f, 30.0f}, {200.0f, 400.0f}});
      vglSetActiveMasks(VGL_MASK_SHAPE_1_ID);
    } else if (scene.clip == FillClip::kScissor) {
      vglBeginScissor(470.0f, 290.0f);
    }
  }
};

void write_pictures(const std::string& name, const PixelRegion& old_frame, const PixelRegion& new_frame) {
  const char* directory = std::getenv("HARROW_TEST_PICTURES");
  if (directory == nullptr) {
    return;
  }
  std::vector<std::uint8_t> old_rgba;
  std::vector<std::uint8_t> new_rgba;
  std::vector<std::uint8_t> difference;
  for (std::size_t i = 0; i < old_frame.pixels.size(); ++i) {
    const Rgba a = old_frame.pixels[i];
    const Rgba b = new_frame.pixels[i];
    old_rgba.insert(old_rgba.end(), {a.r, a.g, a.b, 255});
    new_rgba.insert(new_rgba.end(), {b.r, b.g, b.b, 255});
    // Four times the difference, so that a quarter of full scale shows white.
    const auto amplified = [](int x, int y) {
      return static_cast<std::uint8_t>(std::min(255, 4 * std::abs(x - y)));
    };
    difference.insert(difference.end(), {amplified(a.r, b.r), amplified(a.g, b.g), amplified(a.b, b.b), 255});
  }
  std::string base = std::string(directory) + "/band_fill_";
  for (char c : name) {
    base += c == ' ' ? '_' : c;
  }
  write_png(base + "_sub_lines.png", old_frame.width, old_frame.height, old_rgba);
  write_png(base + "_filled.png", new_frame.width, new_frame.height, new_rgba);
  write_png(base + "_difference.png", new_frame.width, new_frame.height, difference);
}

// No channel of any pixel differs by more than a quarter of full scale (64), and in scenes of
// one line per cell, each line's ink over its cell differs by at most a quarter pixel of
// width along the line. Scenes with wide lines must have been filled.
TEST_F(BandFillTest, FilledBandsKeepThePictureOfWholeSubLines) {
  const std::vector<FillScene> scenes = {
      {"frame workload",
       [] {
         harrow::bench::frame_workload::install_tables();
         harrow::bench::frame_workload::draw_workload();
       },
       1, kFillWhite, 255, FillClip::kNone, 0.0f, nullptr, true},
      {"turns", draw_turns, 1, kFillWhite, 255, FillClip::kNone, 0.0f, turn_width, true},
      {"turns square ends", draw_turns, 0, kFillWhite, 255, FillClip::kNone, 0.0f, turn_width, true},
      {"segments", draw_segments, 1, kFillGreen, 255, FillClip::kNone, 0.0f, segment_width, true},
      {"segments square ends", draw_segments, 0, kFillWhite, 255, FillClip::kNone, 0.0f, segment_width, true},
      {"transformed segments", draw_transformed_segments, 1, kFillWhite, 255, FillClip::kNone, 0.0f, nullptr,
       true},
      {"circles", draw_circles, 1, kFillWhite, 255, FillClip::kNone, 0.0f, circle_width, true},
      {"dashes", draw_dashes, 1, kFillWhite, 255, FillClip::kNone, 0.0f, turn_width, true},
      {"dashes square ends", draw_dashes, 0, kFillWhite, 255, FillClip::kNone, 0.0f, turn_width, true},
      {"haloed", draw_haloed, 1, kFillWhite, 255, FillClip::kNone, 0.5f, halo_width, true},
      {"colour alpha", draw_turns, 1, kFillHalfOrange, 255, FillClip::kNone, 0.0f, turn_width, false},
      {"opacity 128", draw_segments, 0, kFillWhite, 128, FillClip::kNone, 0.0f, segment_width, false},
      {"clip box", draw_turns, 1, kFillWhite, 255, FillClip::kClipBox, 0.0f, turn_width, true},
      {"mask shape", draw_segments, 1, kFillWhite, 255, FillClip::kMaskShape, 0.0f, segment_width, true},
      {"scissor", draw_circles, 0, kFillWhite, 255, FillClip::kScissor, 0.0f, circle_width, true},
  };
  for (const FillScene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    std::size_t whole_triangles = 0;
    std::size_t filled_triangles = 0;
    const PixelRegion old_frame = render(scene, false, &whole_triangles);
    const PixelRegion new_frame = render(scene, true, &filled_triangles);
    write_pictures(scene.name, old_frame, new_frame);
    EXPECT_EQ(whole_triangles, 0u);
    if (scene.filled) {
      EXPECT_GT(filled_triangles, 0u) << "some bands are filled";
    } else {
      EXPECT_EQ(filled_triangles, 0u) << "translucent bands are not filled";
    }
    int worst = 0;
    int differing = 0;
    for (std::size_t i = 0; i < old_frame.pixels.size(); ++i) {
      const Rgba a = old_frame.pixels[i];
      const Rgba b = new_frame.pixels[i];
      const int diff = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
      if (diff > 64 && worst <= 64) {
        const int x = static_cast<int>(i) % old_frame.width;
        const int y = static_cast<int>(i) / old_frame.width;
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << a << " with whole sub-lines, " << b
                      << " filled";
      }
      worst = std::max(worst, diff);
      differing += diff > 0 ? 1 : 0;
    }
    EXPECT_LE(worst, 64);
    double worst_ink = 0.0;
    if (scene.cell_width != nullptr) {
      for (int k = 0; k < kColumns * 6; ++k) {
        const double old_ink = cell_ink(old_frame, k, scene.grey);
        const double new_ink = cell_ink(new_frame, k, scene.grey);
        if (old_ink < 1.0) {
          continue;  // clipped away
        }
        // The ink of a line is its width times its length, ends included: the change of
        // ink is a change of width along a line of old_ink / width pixels.
        const double widths = std::fabs(new_ink - old_ink) * scene.cell_width(k) / old_ink;
        EXPECT_LE(widths, 0.25) << "cell " << k << ": ink " << new_ink << " filled, " << old_ink << " before";
        worst_ink = std::max(worst_ink, widths);
      }
    }
    std::cout << scene.name << ": " << differing << " pixels differ, by at most " << worst
              << "; ink of a line by at most " << worst_ink << " px of width\n";
  }
}

}  // namespace
}  // namespace harrow::testing
