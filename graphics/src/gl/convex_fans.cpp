#include "gl/convex_fans.h"

#include <cmath>
#include <numbers>

namespace {

struct point {
  double x;
  double y;
};

point at(const float* xy, std::int32_t i) { return {xy[2 * i], xy[2 * i + 1]}; }

double cross(point o, point a, point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

double distance(point a, point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The smallest sine of the angle between two sides (or between a side and the way to the
// centre) taken as a turn: far above what GL's sub-pixel rounding can change for the outlines
// that are drawn as fans (circles of a few dozen points).
constexpr double kMinSine = 1e-3;

// +1 or -1 when a -> b -> c turns that way clearly, 0 when it does not.
int turn(point a, point b, point c) {
  const double lengths = distance(a, b) * distance(b, c);
  const double z = cross(a, b, c);
  if (lengths == 0.0 || std::fabs(z) <= kMinSine * lengths) {
    return 0;
  }
  return z > 0.0 ? 1 : -1;
}

// The outline xy[first .. first + n) turns one way at every corner, once around.
bool strictly_convex(const float* xy, std::int32_t first, std::int32_t n) {
  if (n < 3) {
    return false;
  }
  int sign = 0;
  double turned = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    const point a = at(xy, first + i);
    const point b = at(xy, first + (i + 1) % n);
    const point c = at(xy, first + (i + 2) % n);
    const int t = turn(a, b, c);
    if (t == 0 || (sign != 0 && t != sign)) {
      return false;
    }
    sign = t;
    turned += std::atan2(cross(a, b, c), (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y));
  }
  return std::fabs(std::fabs(turned) - 2.0 * std::numbers::pi) < 1e-6;
}

// Every side of the outline xy[first .. first + n) turns the same way towards `centre` as the
// outline does: the centre lies inside it, clear of its sides.
bool inside(point centre, const float* xy, std::int32_t first, std::int32_t n) {
  const int sign = turn(at(xy, first), at(xy, first + 1), at(xy, first + 2));
  for (std::int32_t i = 0; i < n; ++i) {
    if (turn(at(xy, first + i), at(xy, first + (i + 1) % n), centre) != sign) {
      return false;
    }
  }
  return true;
}

bool same_vertex(const float* xy, std::int32_t i, std::int32_t j) {
  return xy[2 * i] == xy[2 * j] && xy[2 * i + 1] == xy[2 * j + 1];
}

void put(std::vector<float>& out, const float* xy, std::int32_t i) {
  out.push_back(xy[2 * i]);
  out.push_back(xy[2 * i + 1]);
}

// Triangles over the part of a convex outline between the chord a -> b and the corners from a
// to b: the triangle on the chord and its middle corner, then each half the same way. Corners
// taken in the outline's order keep its turning direction.
void halve(const float* xy, std::int32_t a, std::int32_t b, std::vector<float>& out) {
  if (b - a < 2) {
    return;
  }
  const std::int32_t middle = a + (b - a) / 2;
  put(out, xy, a);
  put(out, xy, middle);
  put(out, xy, b);
  halve(xy, a, middle, out);
  halve(xy, middle, b, out);
}

void cover(const float* xy, std::int32_t first, std::int32_t n, std::vector<float>& out) {
  out.clear();
  halve(xy, first, first + n - 1, out);
}

}  // namespace

bool vgl_convex_fan_as_triangles(const float* xy, std::int32_t count, std::vector<float>& triangles) {
  if (xy == nullptr || count < 4) {
    return false;
  }
  // The first vertex on the outline: the fan's triangles tile the polygon of all its vertices.
  std::int32_t n = same_vertex(xy, 0, count - 1) ? count - 1 : count;
  if (strictly_convex(xy, 0, n)) {
    cover(xy, 0, n, triangles);
    return true;
  }
  // The first vertex inside a closed outline (the last vertex repeats the second): the fan's
  // triangles tile the outline's polygon.
  if (count < 5 || !same_vertex(xy, 1, count - 1)) {
    return false;
  }
  n = count - 2;
  if (!strictly_convex(xy, 1, n) || !inside(at(xy, 0), xy, 1, n)) {
    return false;
  }
  cover(xy, 1, n, triangles);
  return true;
}
