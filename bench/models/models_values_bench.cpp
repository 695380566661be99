// Growth of the string buffers (amortised linear: capacity doubles) and the cost of printing
// and reading values back.

#include "converters.h"
#include "sim_string.h"
#include "type_utils.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace {

// Each iteration starts a fresh string and appends N pieces of 16 characters, so the oN fit over N
// = 8, 64, 512, 4096 and 32768 shows whether growth stays linear.
void text_append(benchmark::State& state) {
  const auto pieces = static_cast<int>(state.range(0));
  for (auto _ : state) {
    SimString s;
    SimStringAlloc(&s);
    for (int i = 0; i < pieces; ++i)
      SimStringAppend("0123456789abcdef", &s);
    benchmark::DoNotOptimize(s.buffer);
    SimStringFree(&s);
  }
  state.SetComplexityN(pieces);
}
BENCHMARK(text_append)->RangeMultiplier(8)->Range(8, 1 << 15)->Complexity(benchmark::oN);

void list_append(benchmark::State& state) {
  const auto items = static_cast<int>(state.range(0));
  for (auto _ : state) {
    SimStringList l;
    SimStringListAlloc(&l);
    for (int i = 0; i < items; ++i)
      SimStringListAppend("item", &l);
    benchmark::DoNotOptimize(l.items);
    SimStringListFree(&l);
  }
  state.SetComplexityN(items);
}
BENCHMARK(list_append)->RangeMultiplier(8)->Range(8, 1 << 15)->Complexity(benchmark::oN);

// Output callback: keeps only the last text it is handed and returns 1.
int32_t keep_last(const char* text, void* user) {
  *static_cast<std::string*>(user) = text;
  return 1;
}

void real_round_trip(benchmark::State& state) {
  double value = 0.1;
  std::string text;
  for (auto _ : state) {
    rtk_real_to_string(&value, keep_last, &text);
    string_to_rtk_real(text.c_str(), &value, nullptr);
    // The value is parsed back and then nudged, so each print sees a new number rather than a
    // repeated one.
    value *= 1.0000001;
  }
}
BENCHMARK(real_round_trip);

int32_t append(const char* text, void* user) {
  // Accumulates every piece, so the whole array's text ends up in one string; the caller clears it
  // each iteration.
  static_cast<std::string*>(user)->append(text);
  return 1;
}

void int_array_round_trip(benchmark::State& state) {
  std::array<int32_t, 10> values{1, -2, 3, -4, 5, -6, 7, -8, 9, -10};
  std::string text;
  for (auto _ : state) {
    text.clear();
    ArrayToString(values.data(), rtk_int_to_string, 10, 4, append, &text);
    // Parses the printed text back into the same array, so the next print starts from what was
    // read.
    StringToArray(text.c_str(), values.data(), &_Type_rtk_int_Utils, 10, 4, nullptr);
  }
  benchmark::DoNotOptimize(values);
}
BENCHMARK(int_array_round_trip);

}  // namespace

BENCHMARK_MAIN();
