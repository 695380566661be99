/*
 * Computes one cycle of the sensor-voting model. probe_FUSION passes two constant tables and the
 * ten-word input through the chain median → min → min_2, which reduces each array to its smallest
 * element, and it averages the first two entries of each table. Every operator writes each of its
 * intermediates into a context record that the caller owns and passes by pointer. The init
 * functions zero those records, and the reset functions change no field.
 */
#include "probe.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

extern "C" {
// With these values output1 is 323.9, the smallest entry, and output4 is (326.2 + 325.6) / 2,
// about 325.9.
const array_real_4 AIRSPEED_SENSORS_FUSION = {326.2, 325.6, 638.3, 323.9};
// output2 is the smallest entry, 33; output5 is (45 + 49) / 2 = 47, since only entries 0 and 1
// feed the mean.
const array_int_6 DISTANCE_SENSORS_FUSION = {45, 49, 35, 33, 44, 43};
}

namespace {

constexpr rtk_bool kTrue = 1;

template <class E, int N>
void copy_array(const E (&from)[N], E (&to)[N]) {
  // N is deduced from both references, so source and destination must have the same length; a
  // mismatch fails to compile.
  std::copy(from, from + N, to);
}

// Pairwise minimum, strict: on a tie, or a NaN on either side, the element is taken.
template <class E>
void min2_cycle(E acc, E element, FusionMin2Context<E>* c) {
  // Each intermediate is kept in the step's own context, so the compared pair, the comparison and
  // the chosen value all stay readable after the cycle.
  c->_L1 = acc;
  c->_L2 = element;
  c->_L3 = c->_L1 < c->_L2;
  c->_L5 = acc;
  c->_L6 = element;
  c->_L4 = c->_L3 ? c->_L5 : c->_L6;
  c->acc_out = c->_L4;
}

template <class E>
void min2_init(FusionMin2Context<E>* c) {
  c->acc_out = 0;
  c->_L1 = 0;
  c->_L2 = 0;
  // The comparison flag starts true while every value starts at zero.
  c->_L3 = kTrue;
  c->_L4 = 0;
  c->_L5 = 0;
  c->_L6 = 0;
}

// Nothing to clear: the next cycle overwrites every field.
template <class E>
void min2_reset(FusionMin2Context<E>*) {}

// Fold over all N elements, element 0 first compared with itself.
template <class E, int N>
void min_cycle(const E (&in)[N], FusionMinContext<E, N>* c) {
  // Because element 0 seeds the accumulator, the first step keeps it by the tie rule. For {326.2,
  // 325.6, 638.3, 323.9} the accumulator runs 326.2, 325.6, 325.6, 323.9.
  c->_L9 = in[0];
  copy_array(in, c->_L8);
  c->_L7 = c->_L9;
  for (int i = 0; i < N; ++i) {
    // Step i writes into its own fold[i] rather than a shared context, so all N partial minima
    // remain visible after the cycle.
    min2_cycle(c->_L7, c->_L8[i], &c->fold[i]);
    c->_L7 = c->fold[i].acc_out;
  }
  c->m = c->_L7;
}

template <class E, int N>
void min_init(FusionMinContext<E, N>* c) {
  c->m = 0;
  c->_L7 = 0;
  std::fill(c->_L8, c->_L8 + N, E{0});
  c->_L9 = 0;
  for (FusionMin2Context<E>& step : c->fold)
    min2_init(&step);
}

template <class E, int N>
void min_reset(FusionMinContext<E, N>* c) {
  for (FusionMin2Context<E>& step : c->fold)
    min2_reset(&step);
}

template <class E, int N>
void median_cycle(const E (&in)[N], FusionMedianContext<E, N>* c) {
  // The reduction reads this copy in _L5, not the caller's array.
  copy_array(in, c->_L5);
  min_cycle(c->_L5, &c->min);
  c->_L6 = c->min.m;
  c->median = c->_L6;
}

template <class E, int N>
void median_init(FusionMedianContext<E, N>* c) {
  c->median = 0;
  c->_L6 = 0;
  std::fill(c->_L5, c->_L5 + N, E{0});
  min_init(&c->min);
}

template <class E, int N>
void median_reset(FusionMedianContext<E, N>* c) {
  min_reset(&c->min);
}

// Sum in 32-bit two's complement (wrapping), then halve truncating toward zero.
rtk_int wrapping_sum(rtk_int a, rtk_int b) {
  // rtk_int is 4 bytes (the header's size checks), so adding as uint32_t wraps modulo 2^32 instead
  // of overflowing a signed int: 2147483647 + 1 converts back to -2147483648.
  return static_cast<rtk_int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

extern "C" {

HARROW_API void min_2_FUSION_int(rtk_int acc, rtk_int element, Min2Context_int* c) {
  min2_cycle(acc, element, c);
}
HARROW_API void min_2_init_FUSION_int(Min2Context_int* c) { min2_init(c); }
HARROW_API void min_2_reset_FUSION_int(Min2Context_int* c) { min2_reset(c); }
HARROW_API void min_2_FUSION_real(rtk_real acc, rtk_real element, Min2Context_real* c) {
  min2_cycle(acc, element, c);
}
HARROW_API void min_2_init_FUSION_real(Min2Context_real* c) { min2_init(c); }
HARROW_API void min_2_reset_FUSION_real(Min2Context_real* c) { min2_reset(c); }

HARROW_API void min_FUSION_int_10(const array_int_10* in, MinContext_int_10* c) { min_cycle(*in, c); }
HARROW_API void min_init_FUSION_int_10(MinContext_int_10* c) { min_init(c); }
HARROW_API void min_reset_FUSION_int_10(MinContext_int_10* c) { min_reset(c); }
HARROW_API void min_FUSION_int_6(const array_int_6* in, MinContext_int_6* c) { min_cycle(*in, c); }
HARROW_API void min_init_FUSION_int_6(MinContext_int_6* c) { min_init(c); }
HARROW_API void min_reset_FUSION_int_6(MinContext_int_6* c) { min_reset(c); }
HARROW_API void min_FUSION_real_4(const array_real_4* in, MinContext_real_4* c) { min_cycle(*in, c); }
HARROW_API void min_init_FUSION_real_4(MinContext_real_4* c) { min_init(c); }
HARROW_API void min_reset_FUSION_real_4(MinContext_real_4* c) { min_reset(c); }

HARROW_API void median_FUSION_int_10(const array_int_10* in, MedianContext_int_10* c) {
  median_cycle(*in, c);
}
HARROW_API void median_init_FUSION_int_10(MedianContext_int_10* c) { median_init(c); }
HARROW_API void median_reset_FUSION_int_10(MedianContext_int_10* c) { median_reset(c); }
HARROW_API void median_FUSION_int_6(const array_int_6* in, MedianContext_int_6* c) { median_cycle(*in, c); }
HARROW_API void median_init_FUSION_int_6(MedianContext_int_6* c) { median_init(c); }
HARROW_API void median_reset_FUSION_int_6(MedianContext_int_6* c) { median_reset(c); }
HARROW_API void median_FUSION_real_4(const array_real_4* in, MedianContext_real_4* c) {
  median_cycle(*in, c);
}
HARROW_API void median_init_FUSION_real_4(MedianContext_real_4* c) { median_init(c); }
HARROW_API void median_reset_FUSION_real_4(MedianContext_real_4* c) { median_reset(c); }

HARROW_API void meanInt_FUSION(rtk_int a, rtk_int b, MeanIntContext* c) {
  c->_L1 = a;
  c->_L2 = b;
  c->_L3 = wrapping_sum(a, b);
  c->_L5 = 2;
  // Integer division truncates toward zero: 94 gives 47, -3 gives -1, and the wrapped -2147483648
  // gives -1073741824.
  c->_L4 = c->_L3 / c->_L5;
  c->m = c->_L4;
}

// Value-initialisation zeroes every field.
HARROW_API void meanInt_init_FUSION(MeanIntContext* c) { *c = MeanIntContext{}; }
HARROW_API void meanInt_reset_FUSION(MeanIntContext*) {}

HARROW_API void meanReal_FUSION(rtk_real a, rtk_real b, MeanRealContext* c) {
  c->_L1 = a;
  c->_L2 = b;
  c->_L3 = a + b;
  c->_L6 = 2.0;
  // Floating-point division keeps the fraction: 326.2 and 325.6 give about 325.9. A NaN in either
  // operand gives NaN.
  c->_L4 = c->_L3 / c->_L6;
  c->m = c->_L4;
}

HARROW_API void meanReal_init_FUSION(MeanRealContext* c) { *c = MeanRealContext{}; }
HARROW_API void meanReal_reset_FUSION(MeanRealContext*) {}

HARROW_API void probe_FUSION(const ProbeInputs* in, ProbeContext* c) {
  // The constant table is copied into _L2 every cycle and the selector reads that copy, so output1
  // is the same on every cycle.
  copy_array(AIRSPEED_SENSORS_FUSION, c->_L2);
  median_FUSION_real_4(&c->_L2, &c->median3);
  c->_L7 = c->median3.median;
  c->output1 = c->_L7;

  copy_array(DISTANCE_SENSORS_FUSION, c->_L4);
  median_FUSION_int_6(&c->_L4, &c->median4);
  c->_L8 = c->median4.median;
  c->output2 = c->_L8;

  // Only this branch reads the caller's input; output3 is the smallest of the ten words of input1.
  copy_array(in->input1, c->_L10);
  median_FUSION_int_10(&c->_L10, &c->median5);
  c->_L9 = c->median5.median;
  c->output3 = c->_L9;

  // The mean operands are fixed table entries. The real mean takes AIRSPEED_SENSORS_FUSION entries
  // 0 and 1. The integer mean takes DISTANCE_SENSORS_FUSION entry 0 (_L13) as first operand and
  // entry 1 (_L12) as second.
  c->_L11 = AIRSPEED_SENSORS_FUSION[1];
  c->_L12 = DISTANCE_SENSORS_FUSION[1];
  c->_L13 = DISTANCE_SENSORS_FUSION[0];
  c->_L16 = AIRSPEED_SENSORS_FUSION[0];

  meanReal_FUSION(c->_L16, c->_L11, &c->meanReal);
  c->_L17 = c->meanReal.m;
  c->output4 = c->_L17;

  meanInt_FUSION(c->_L13, c->_L12, &c->meanInt);
  c->_L18 = c->meanInt.m;
  c->output5 = c->_L18;
}

// Zeroes every root field, then the nested contexts through their own init functions; only the
// min_2 comparison flags end up true.
HARROW_API void probe_init_FUSION(ProbeContext* c) {
  c->output1 = 0.0;
  c->output2 = 0;
  c->output3 = 0;
  c->output5 = 0;
  c->output4 = 0.0;
  std::fill(std::begin(c->_L2), std::end(c->_L2), 0.0);
  std::fill(std::begin(c->_L4), std::end(c->_L4), 0);
  c->_L7 = 0.0;
  c->_L8 = 0;
  c->_L9 = 0;
  std::fill(std::begin(c->_L10), std::end(c->_L10), 0);
  c->_L16 = 0.0;
  c->_L13 = 0;
  c->_L12 = 0;
  c->_L11 = 0.0;
  c->_L17 = 0.0;
  c->_L18 = 0;
  meanInt_init_FUSION(&c->meanInt);
  meanReal_init_FUSION(&c->meanReal);
  median_init_FUSION_int_10(&c->median5);
  median_init_FUSION_int_6(&c->median4);
  median_init_FUSION_real_4(&c->median3);
}

// Every nested reset is empty, so this leaves all fields unchanged, including the last cycle's
// outputs.
HARROW_API void probe_reset_FUSION(ProbeContext* c) {
  meanInt_reset_FUSION(&c->meanInt);
  meanReal_reset_FUSION(&c->meanReal);
  median_reset_FUSION_int_10(&c->median5);
  median_reset_FUSION_int_6(&c->median4);
  median_reset_FUSION_real_4(&c->median3);
}

}  // extern "C"
