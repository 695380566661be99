// The library's math helpers against the C library's functions, per call.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "vgl/math.h"

namespace {

constexpr std::size_t kInputs = 1024;
constexpr double kDegree = std::numbers::pi / 180.0;

// Inputs spread over a range, so that branches and table rows vary as in real use.
std::array<float, kInputs> inputs(float lo, float hi) {
  std::array<float, kInputs> values{};
  for (std::size_t i = 0; i < kInputs; ++i) {
    // 617 is odd, so i*617 mod 1024 visits every index once in scattered order, giving each step
    // lo + k*(hi-lo)/1024 exactly once and never hi itself; for -720..720, i = 1 gives index 617
    // and about 147.66, and i = 2 gives index 210.
    values[i] = lo + (hi - lo) * static_cast<float>((i * 617) % kInputs) / static_cast<float>(kInputs);
  }
  return values;
}

template <typename F>
void run(benchmark::State& state, const std::array<float, kInputs>& values, F function) {
  std::size_t i = 0;
  for (auto _ : state) {
    // DoNotOptimize keeps each result so the call cannot be dropped, and i wraps at kInputs so the
    // inputs are used in turn; one call per iteration makes items per second calls per second.
    benchmark::DoNotOptimize(function(values[i]));
    i = (i + 1) % kInputs;
  }
  state.SetItemsProcessed(state.iterations());
}

const auto kDegrees = inputs(-720.0f, 720.0f);
const auto kTangents = inputs(-50.0f, 50.0f);
const auto kUnit = inputs(-1.0f, 1.0f);
const auto kPositive = inputs(1e-3f, 1e4f);

void BM_mth_sin_degree(benchmark::State& s) { run(s, kDegrees, mth_sin_degree); }
void BM_libm_sinf_degree(benchmark::State& s) {
  // The C library peers take radians, so degree inputs are scaled by pi/180 in float before the
  // call, and that multiply is part of their time.
  run(s, kDegrees, [](float x) { return std::sin(x * static_cast<float>(kDegree)); });
}
void BM_mth_cos_degree(benchmark::State& s) { run(s, kDegrees, mth_cos_degree); }
void BM_libm_cosf_degree(benchmark::State& s) {
  run(s, kDegrees, [](float x) { return std::cos(x * static_cast<float>(kDegree)); });
}
void BM_mth_atan_degree(benchmark::State& s) { run(s, kTangents, mth_atan_degree); }
void BM_libm_atanf_degree(benchmark::State& s) {
  run(s, kTangents, [](float x) { return std::atan(x) / static_cast<float>(kDegree); });
}
void BM_mth_asin_radian(benchmark::State& s) { run(s, kUnit, mth_asin_radian); }
void BM_libm_asinf(benchmark::State& s) {
  run(s, kUnit, [](float x) { return std::asin(x); });
}
void BM_mth_acos_degree(benchmark::State& s) {
  run(s, kUnit, [](float x) { return mth_acos_degree(x, 1.0f); });
}
void BM_libm_acosf_degree(benchmark::State& s) {
  // acos of |x| keeps this peer's results within 0 to 90 degrees.
  run(s, kUnit, [](float x) { return std::acos(std::fabs(x)) / static_cast<float>(kDegree); });
}
void BM_mth_sqrtf(benchmark::State& s) { run(s, kPositive, mth_sqrtf); }
void BM_libm_sqrtf(benchmark::State& s) {
  run(s, kPositive, [](float x) { return std::sqrt(x); });
}
void BM_vgluModuloAngle(benchmark::State& s) { run(s, kDegrees, vgluModuloAngle); }
void BM_libm_fmodf_angle(benchmark::State& s) {
  run(s, kDegrees, [](float x) {
    // fmod keeps the sign of x, and r <= 0 lifts it into (0, 360]: -30 gives 330, while -720, 0
    // and 360 all give 360.
    const float r = std::fmod(x, 360.0f);
    return r <= 0.0f ? r + 360.0f : r;
  });
}

}  // namespace

BENCHMARK(BM_mth_sin_degree);
BENCHMARK(BM_libm_sinf_degree);
BENCHMARK(BM_mth_cos_degree);
BENCHMARK(BM_libm_cosf_degree);
BENCHMARK(BM_mth_atan_degree);
BENCHMARK(BM_libm_atanf_degree);
BENCHMARK(BM_mth_asin_radian);
BENCHMARK(BM_libm_asinf);
BENCHMARK(BM_mth_acos_degree);
BENCHMARK(BM_libm_acosf_degree);
BENCHMARK(BM_mth_sqrtf);
BENCHMARK(BM_libm_sqrtf);
BENCHMARK(BM_vgluModuloAngle);
BENCHMARK(BM_libm_fmodf_angle);

BENCHMARK_MAIN();
