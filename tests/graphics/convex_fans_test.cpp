// Fans of one colour over a convex polygon are replayed as other triangles over the same
// polygon: the triangles must tile exactly the polygon the fan covers, and fans that do not
// cover a convex polygon once must be left alone.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "gl/convex_fans.h"

namespace harrow::testing {
namespace {

using Points = std::vector<float>;  // x, y, x, y, ...

void add(Points& p, double x, double y) {
  p.push_back(static_cast<float>(x));
  p.push_back(static_cast<float>(y));
}

// `n` points of a circle of radius 20 around (50, 40) from angle `from` to `to` (degrees).
Points arc(int n, double from, double to) {
  Points p;
  for (int i = 0; i < n; ++i) {
    const double a = (from + (to - from) * i / (n - 1)) * std::numbers::pi / 180.0;
    add(p, 50.0 + 20.0 * std::cos(a), 40.0 + 20.0 * std::sin(a));
  }
  return p;
}

Points with_first(double x, double y, const Points& rest) {
  Points p;
  add(p, x, y);
  p.insert(p.end(), rest.begin(), rest.end());
  return p;
}

// A circle's fan as the library draws one: the centre, then the outline closed on itself.
Points closed_disc(int rim) {
  Points outline = arc(rim + 1, 0.0, 360.0);
  outline[2 * rim] = outline[0];
  outline[2 * rim + 1] = outline[1];
  return with_first(50.0, 40.0, outline);
}

double cross(const float* a, const float* b, const float* c) {
  return (double{b[0]} - a[0]) * (double{c[1]} - a[1]) - (double{b[1]} - a[1]) * (double{c[0]} - a[0]);
}

// Twice the signed area of the fan's triangles, each of which must turn the same way.
double fan_area(const Points& fan) {
  double area = 0.0;
  for (std::size_t i = 1; i + 1 < fan.size() / 2; ++i) {
    area += cross(&fan[0], &fan[2 * i], &fan[2 * i + 2]);
  }
  return area;
}

bool is_fan_vertex(const Points& fan, const float* v) {
  for (std::size_t i = 0; i < fan.size(); i += 2) {
    if (fan[i] == v[0] && fan[i + 1] == v[1]) {
      return true;
    }
  }
  return false;
}

struct FanCase {
  std::string name;
  Points fan;
  int triangles;  // 0: the fan must be left as it is
};

std::vector<FanCase> fan_cases() {
  Points square;
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}}) {
    add(square, x, y);
  }
  Points arrow;  // concave at (5, 3)
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {5.0, 3.0}, {10.0, 0.0}, {5.0, 10.0}}) {
    add(arrow, x, y);
  }
  Points pentagram;  // turns one way at every corner, twice around
  for (int i = 0; i < 5; ++i) {
    const double a = 2.0 * std::numbers::pi * (2 * i) / 5.0;
    add(pentagram, 10.0 * std::cos(a), 10.0 * std::sin(a));
  }
  Points repeated = square;
  repeated.insert(repeated.begin() + 4, {10.0f, 0.0f});
  Points flat_corner = square;  // (5, 0.001) all but on the side (0, 0)-(10, 0)
  flat_corner.insert(flat_corner.begin() + 2, {5.0f, 0.001f});
  Points open_disc = with_first(50.0, 40.0, arc(41, 0.0, 351.0));
  Points outside_centre = closed_disc(40);
  outside_centre[0] = 75.0f;  // beyond the outline's right edge (x = 70)
  return {
      {"square from a corner", square, 2},
      {"disc around its centre", closed_disc(40), 38},
      {"disc from a rim point, closed", arc(41, 0.0, 360.0), 38},
      {"quarter pie from its centre", with_first(50.0, 40.0, arc(10, 0.0, 90.0)), 9},
      {"too few vertices", arc(3, 0.0, 90.0), 0},
      {"concave outline", arrow, 0},
      {"pie wider than a half", with_first(50.0, 40.0, arc(30, 0.0, 270.0)), 0},
      {"half pie: the centre on a straight side", with_first(50.0, 40.0, arc(20, 0.0, 180.0)), 0},
      {"disc around its centre, not closed", open_disc, 0},
      {"closed outline around a point outside it", outside_centre, 0},
      {"outline twice around", pentagram, 0},
      {"repeated vertex", repeated, 0},
      {"corner too flat to keep its turn", flat_corner, 0},
  };
}

TEST(ConvexFans, TileTheFansPolygonOrAreLeftAsDrawn) {
  for (const FanCase& c : fan_cases()) {
    SCOPED_TRACE(c.name);
    std::vector<float> triangles = {-1.0f};
    const bool taken =
        vgl_convex_fan_as_triangles(c.fan.data(), static_cast<std::int32_t>(c.fan.size() / 2), triangles);
    ASSERT_EQ(taken, c.triangles != 0);
    if (!taken) {
      EXPECT_EQ(triangles, std::vector<float>{-1.0f});
      continue;
    }
    ASSERT_EQ(triangles.size(), static_cast<std::size_t>(c.triangles) * 6);
    const double area = fan_area(c.fan);
    double covered = 0.0;
    for (std::size_t t = 0; t < triangles.size(); t += 6) {
      const float* v = &triangles[t];
      const double turned = cross(v, v + 2, v + 4);
      EXPECT_GT(turned * area, 0.0) << "triangle " << t / 6 << " turns the other way or is flat";
      for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(is_fan_vertex(c.fan, v + 2 * k)) << "triangle " << t / 6 << " has a new vertex";
      }
      covered += turned;
    }
    // Triangles of the outline's own vertices, all turning its way, with the fan's area: they
    // tile its polygon without overlap.
    EXPECT_NEAR(covered, area, 1e-9 * std::fabs(area));
  }
}

}  // namespace
}  // namespace harrow::testing
