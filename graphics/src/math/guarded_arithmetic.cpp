// Float comparison with a fixed tolerance, divisions that record instead of trapping, angle
// normalisation and table-index clamping.

#include <cmath>
#include <cstdint>
#include <limits>

#include "math/near_zero.h"
#include "vgl/errors.h"
#include "vgl/math.h"

namespace {

constexpr float kInverse360 = 0.0027777778450399637f;
constexpr float kModuloAngleLimit = 100000.0f;

}  // namespace

extern "C" vgl_boolean vgluFloatIsEqual(float a, float b) {
  const auto d = static_cast<float>(static_cast<double>(a) - static_cast<double>(b));
  return vgl_near_zero(d) ? 1 : 0;
}

extern "C" float vgluFloatDiv(float a, float b) {
  if (vgluFloatIsEqual(b, 0.0f)) {
    vexSetError(VGL_ERR_FLOAT_DIV, 0);
    return 0.0f;
  }
  return a / b;
}

extern "C" std::int32_t vgluLongDiv(std::int32_t a, std::int32_t b) {
  if (b == 0 || (a == std::numeric_limits<std::int32_t>::min() && b == -1)) {
    vexSetError(VGL_ERR_LONG_DIV, b);
    return 0;
  }
  return a / b;
}

extern "C" float vgluModuloAngle(float angle) {
  // NaN is refused like an angle beyond the limit: it would otherwise reach the matrix.
  if (!(std::fabs(angle) <= kModuloAngleLimit)) {
    vexSetError(VGL_ERR_MODULO_ANGLE, 0);
    return 0.0f;
  }
  if (vgluFloatIsEqual(angle, 0.0f)) {
    return 0.0f;
  }
  const float turns = std::trunc(angle * kInverse360);
  float r = angle - turns * 360.0f;
  if (r < 0.0f) {
    r += 360.0f;
  }
  return vgluFloatIsEqual(r, 0.0f) ? 360.0f : r;
}

extern "C" std::int32_t vgluGetTableIndex(std::int32_t index, std::int32_t size) {
  if (index < 0 || size <= 0 || index >= size) {
    vexSetError(VGL_ERR_GET_TABLE_INDEX, index);
  }
  if (index < 0 || size < 0) {
    return 0;
  }
  return index < size ? index : size - 1;
}
