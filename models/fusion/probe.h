/*
 * Declares the context records that hold each operator's intermediates and output, nested as the
 * calls nest. ProbeContext embeds three selector contexts and two mean contexts; each selector
 * embeds one reduction, and each reduction embeds an array of N pairwise-step contexts. The
 * static_asserts pin the offsets and sizes of every instantiation used, so reordering a field or
 * changing a type fails the build. Every operator is exported with C linkage as an init, a reset
 * and a cycle function taking its context by pointer, and the two constant tables are exported
 * read-only.
 */
#ifndef HARROW_MODELS_FUSION_PROBE_H
#define HARROW_MODELS_FUSION_PROBE_H

// The sensor-voting model: selects one value out of arrays of redundant sensor readings and
// averages pairs of readings. The selector operators named "median" return the smallest
// element (a fold of the pairwise minimum). No operator keeps state between cycles.
// The records are byte-exact: their offsets are part of the dump and of the mapping tables.

#include <harrow/export.h>
#include "value_types.h"

#include <cstddef>

// NOLINTBEGIN(readability-identifier-naming): the sensor-voting model's interface

using array_int_10 = rtk_int[10];
using array_int_6 = rtk_int[6];
using array_real_4 = rtk_real[4];

// The pairwise step "FUSION::min_2", iterated by the reduction's fold.
template <class E>
struct FusionMin2Context {
  // Step result: acc when acc < element, otherwise element.
  E acc_out;
  // _L1 and _L2 hold the compared acc and element; _L5 and _L6 hold them again as the two
  // candidates of the choice.
  E _L1;
  E _L2;
  // _L3 is the comparison acc < element, and _L4 is the chosen value.
  rtk_bool _L3;
  E _L4;
  E _L5;
  E _L6;
};

// The reduction "FUSION::min" over N elements.
template <class E, int N>
struct FusionMinContext {
  // After a cycle, m equals fold[N-1].acc_out.
  E m;
  // fold[i] compares element i with the minimum of elements 0..i-1, and step 0 compares element 0
  // with itself.
  FusionMin2Context<E> fold[N];  // "FUSION::min_2 1", iterated N times
  // _L7 is the running accumulator and ends as the minimum, _L8 is a copy of the input, and _L9 is
  // the seed in[0].
  E _L7;
  E _L8[N];
  E _L9;
};

// The selector "FUSION::median" over N elements.
template <class E, int N>
struct FusionMedianContext {
  // After a cycle, median is a copy of min.m.
  E median;
  FusionMinContext<E, N> min;  // "FUSION::min 1"
  // _L6 carries the same value as median; _L5 is the copy of the input that the reduction reads.
  E _L6;
  E _L5[N];
};

using Min2Context_int = FusionMin2Context<rtk_int>;
using Min2Context_real = FusionMin2Context<rtk_real>;
using MinContext_int_10 = FusionMinContext<rtk_int, 10>;
using MinContext_int_6 = FusionMinContext<rtk_int, 6>;
using MinContext_real_4 = FusionMinContext<rtk_real, 4>;
using MedianContext_int_10 = FusionMedianContext<rtk_int, 10>;
using MedianContext_int_6 = FusionMedianContext<rtk_int, 6>;
using MedianContext_real_4 = FusionMedianContext<rtk_real, 4>;

// Holds the operands (_L1, _L2), their wrapped 32-bit sum (_L3), the divisor 2 (_L5) and the
// truncated quotient (_L4), with m its copy.
struct MeanIntContext {
  rtk_int m;
  rtk_int _L1;
  rtk_int _L2;
  rtk_int _L3;
  rtk_int _L4;
  rtk_int _L5;
};

// Same layout in floating point, with the divisor 2.0 in _L6; this record has no _L5.
struct MeanRealContext {
  rtk_real m;
  rtk_real _L1;
  rtk_real _L2;
  rtk_real _L3;
  rtk_real _L4;
  rtk_real _L6;
};

// The model's only input, on which output3 alone depends.
struct ProbeInputs {
  array_int_10 input1;
};

// Outputs come first, then the nested operator contexts, then the root's own intermediates.
struct ProbeContext {
  // output1, output2 and output3 are the selector results of AIRSPEED_SENSORS_FUSION,
  // DISTANCE_SENSORS_FUSION and input1; output4 and output5 are the real and integer means.
  rtk_real output1;
  rtk_int output2;
  rtk_int output3;
  // output5 sits at 16, before output4 at 24; four padding bytes (20–23) follow it so the double
  // is 8-aligned.
  rtk_int output5;
  rtk_real output4;
  MeanIntContext meanInt;        // "FUSION::meanInt@FUSION::mean 4"
  MeanRealContext meanReal;      // "FUSION::meanReal@FUSION::mean 3"
  MedianContext_int_10 median5;  // "FUSION::median 5"
  MedianContext_int_6 median4;   // "FUSION::median 4"
  MedianContext_real_4 median3;  // "FUSION::median 3"
  // _L2, _L4 and _L10 are the per-cycle copies of the two constant tables and of input1 that the
  // selectors read.
  array_real_4 _L2;
  array_int_6 _L4;
  // _L7, _L8 and _L9 copy the three selector results before they reach output1 to output3.
  rtk_real _L7;
  rtk_int _L8;
  rtk_int _L9;
  array_int_10 _L10;
  // _L16 and _L11 are the real-mean operands; _L13 and _L12 are the integer-mean operands; _L17
  // and _L18 are the two means.
  rtk_real _L16;
  rtk_int _L13;
  rtk_int _L12;
  rtk_real _L11;
  rtk_real _L17;
  rtk_int _L18;
};

// Fixes rtk_int at 4 bytes and rtk_real at 8, which every offset below assumes.
static_assert(sizeof(array_int_10) == 40 && sizeof(array_int_6) == 24 && sizeof(array_real_4) == 32);

// Seven 4-byte fields at 0, 4, …, 24 with no padding.
static_assert(offsetof(Min2Context_int, acc_out) == 0 && offsetof(Min2Context_int, _L1) == 4 &&
              offsetof(Min2Context_int, _L2) == 8 && offsetof(Min2Context_int, _L3) == 12 &&
              offsetof(Min2Context_int, _L4) == 16 && offsetof(Min2Context_int, _L5) == 20 &&
              offsetof(Min2Context_int, _L6) == 24 && sizeof(Min2Context_int) == 28);
// _L3 is at most 4 bytes (see the int instance), so at least four padding bytes follow it before
// the double _L4 at 32.
static_assert(offsetof(Min2Context_real, acc_out) == 0 && offsetof(Min2Context_real, _L1) == 8 &&
              offsetof(Min2Context_real, _L2) == 16 && offsetof(Min2Context_real, _L3) == 24 &&
              offsetof(Min2Context_real, _L4) == 32 && offsetof(Min2Context_real, _L5) == 40 &&
              offsetof(Min2Context_real, _L6) == 48 && sizeof(Min2Context_real) == 56);

// fold takes N × 28 bytes: 4 + 10 × 28 = 284 is where _L7 starts, and _L8 spans 40 bytes from 288.
static_assert(offsetof(MinContext_int_10, m) == 0 && offsetof(MinContext_int_10, fold) == 4 &&
              offsetof(MinContext_int_10, _L7) == 284 && offsetof(MinContext_int_10, _L8) == 288 &&
              offsetof(MinContext_int_10, _L9) == 328 && sizeof(MinContext_int_10) == 332);
// 4 + 6 × 28 = 172; _L8 spans 24 bytes from 176, so _L9 is at 200.
static_assert(offsetof(MinContext_int_6, m) == 0 && offsetof(MinContext_int_6, fold) == 4 &&
              offsetof(MinContext_int_6, _L7) == 172 && offsetof(MinContext_int_6, _L8) == 176 &&
              offsetof(MinContext_int_6, _L9) == 200 && sizeof(MinContext_int_6) == 204);
// With 56-byte steps: 8 + 4 × 56 = 232; _L8, four doubles from 240, ends at 272.
static_assert(offsetof(MinContext_real_4, m) == 0 && offsetof(MinContext_real_4, fold) == 8 &&
              offsetof(MinContext_real_4, _L7) == 232 && offsetof(MinContext_real_4, _L8) == 240 &&
              offsetof(MinContext_real_4, _L9) == 272 && sizeof(MinContext_real_4) == 280);

// The reduction is embedded whole: min at 4 takes 332 bytes, so _L6 is at 336 and _L5 (40 bytes)
// ends at 380.
static_assert(offsetof(MedianContext_int_10, median) == 0 && offsetof(MedianContext_int_10, min) == 4 &&
              offsetof(MedianContext_int_10, _L6) == 336 && offsetof(MedianContext_int_10, _L5) == 340 &&
              sizeof(MedianContext_int_10) == 380);
// 4 + 204 = 208; 212 + 24 = 236.
static_assert(offsetof(MedianContext_int_6, median) == 0 && offsetof(MedianContext_int_6, min) == 4 &&
              offsetof(MedianContext_int_6, _L6) == 208 && offsetof(MedianContext_int_6, _L5) == 212 &&
              sizeof(MedianContext_int_6) == 236);
// 8 + 280 = 288; _L5 at 296 plus 32 bytes gives 328.
static_assert(offsetof(MedianContext_real_4, median) == 0 && offsetof(MedianContext_real_4, min) == 8 &&
              offsetof(MedianContext_real_4, _L6) == 288 && offsetof(MedianContext_real_4, _L5) == 296 &&
              sizeof(MedianContext_real_4) == 328);

static_assert(offsetof(MeanIntContext, m) == 0 && offsetof(MeanIntContext, _L1) == 4 &&
              offsetof(MeanIntContext, _L2) == 8 && offsetof(MeanIntContext, _L3) == 12 &&
              offsetof(MeanIntContext, _L4) == 16 && offsetof(MeanIntContext, _L5) == 20 &&
              sizeof(MeanIntContext) == 24);
static_assert(offsetof(MeanRealContext, m) == 0 && offsetof(MeanRealContext, _L1) == 8 &&
              offsetof(MeanRealContext, _L2) == 16 && offsetof(MeanRealContext, _L3) == 24 &&
              offsetof(MeanRealContext, _L4) == 32 && offsetof(MeanRealContext, _L6) == 40 &&
              sizeof(MeanRealContext) == 48);

static_assert(offsetof(ProbeInputs, input1) == 0 && sizeof(ProbeInputs) == 40);
// Nested sizes chain: 32 + 24 = 56, 56 + 48 = 104, 104 + 380 = 484, 484 + 236 = 720, 720 + 328 =
// 1048. _L18 ends at 1196, and four trailing bytes round the size to 1200, a multiple of 8.
static_assert(offsetof(ProbeContext, output1) == 0 && offsetof(ProbeContext, output2) == 8 &&
              offsetof(ProbeContext, output3) == 12 && offsetof(ProbeContext, output5) == 16 &&
              offsetof(ProbeContext, output4) == 24 && offsetof(ProbeContext, meanInt) == 32 &&
              offsetof(ProbeContext, meanReal) == 56 && offsetof(ProbeContext, median5) == 104 &&
              offsetof(ProbeContext, median4) == 484 && offsetof(ProbeContext, median3) == 720 &&
              offsetof(ProbeContext, _L2) == 1048 && offsetof(ProbeContext, _L4) == 1080 &&
              offsetof(ProbeContext, _L7) == 1104 && offsetof(ProbeContext, _L8) == 1112 &&
              offsetof(ProbeContext, _L9) == 1116 && offsetof(ProbeContext, _L10) == 1120 &&
              offsetof(ProbeContext, _L16) == 1160 && offsetof(ProbeContext, _L13) == 1168 &&
              offsetof(ProbeContext, _L12) == 1172 && offsetof(ProbeContext, _L11) == 1176 &&
              offsetof(ProbeContext, _L17) == 1184 && offsetof(ProbeContext, _L18) == 1192 &&
              sizeof(ProbeContext) == 1200);

extern "C" {

// probe_FUSION reads these tables on every cycle alongside the input.
HARROW_API extern const array_real_4 AIRSPEED_SENSORS_FUSION;
HARROW_API extern const array_int_6 DISTANCE_SENSORS_FUSION;

// The cycle function overwrites every context field from its arguments and the tables, so its
// results do not depend on what init left there.
HARROW_API void probe_init_FUSION(ProbeContext* ctx);
HARROW_API void probe_reset_FUSION(ProbeContext* ctx);
HARROW_API void probe_FUSION(const ProbeInputs* in, ProbeContext* ctx);

// in must point to a whole array of the named length, because the cycle reads all N elements.
HARROW_API void median_init_FUSION_int_10(MedianContext_int_10* ctx);
HARROW_API void median_reset_FUSION_int_10(MedianContext_int_10* ctx);
HARROW_API void median_FUSION_int_10(const array_int_10* in, MedianContext_int_10* ctx);
HARROW_API void median_init_FUSION_int_6(MedianContext_int_6* ctx);
HARROW_API void median_reset_FUSION_int_6(MedianContext_int_6* ctx);
HARROW_API void median_FUSION_int_6(const array_int_6* in, MedianContext_int_6* ctx);
HARROW_API void median_init_FUSION_real_4(MedianContext_real_4* ctx);
HARROW_API void median_reset_FUSION_real_4(MedianContext_real_4* ctx);
HARROW_API void median_FUSION_real_4(const array_real_4* in, MedianContext_real_4* ctx);

HARROW_API void min_init_FUSION_int_10(MinContext_int_10* ctx);
HARROW_API void min_reset_FUSION_int_10(MinContext_int_10* ctx);
HARROW_API void min_FUSION_int_10(const array_int_10* in, MinContext_int_10* ctx);
HARROW_API void min_init_FUSION_int_6(MinContext_int_6* ctx);
HARROW_API void min_reset_FUSION_int_6(MinContext_int_6* ctx);
HARROW_API void min_FUSION_int_6(const array_int_6* in, MinContext_int_6* ctx);
HARROW_API void min_init_FUSION_real_4(MinContext_real_4* ctx);
HARROW_API void min_reset_FUSION_real_4(MinContext_real_4* ctx);
HARROW_API void min_FUSION_real_4(const array_real_4* in, MinContext_real_4* ctx);

// For the real variant, min_2(NaN, 1.0) yields 1.0 but min_2(1.0, NaN) yields NaN, because acc is
// kept only when acc < element holds.
HARROW_API void min_2_init_FUSION_int(Min2Context_int* ctx);
HARROW_API void min_2_reset_FUSION_int(Min2Context_int* ctx);
HARROW_API void min_2_FUSION_int(rtk_int acc, rtk_int element, Min2Context_int* ctx);
HARROW_API void min_2_init_FUSION_real(Min2Context_real* ctx);
HARROW_API void min_2_reset_FUSION_real(Min2Context_real* ctx);
HARROW_API void min_2_FUSION_real(rtk_real acc, rtk_real element, Min2Context_real* ctx);

// meanInt halves a wrapping 32-bit sum with truncation; meanReal halves a double sum exactly.
HARROW_API void meanInt_init_FUSION(MeanIntContext* ctx);
HARROW_API void meanInt_reset_FUSION(MeanIntContext* ctx);
HARROW_API void meanInt_FUSION(rtk_int a, rtk_int b, MeanIntContext* ctx);
HARROW_API void meanReal_init_FUSION(MeanRealContext* ctx);
HARROW_API void meanReal_reset_FUSION(MeanRealContext* ctx);
HARROW_API void meanReal_FUSION(rtk_real a, rtk_real b, MeanRealContext* ctx);

}  // extern "C"

// NOLINTEND(readability-identifier-naming)
#endif
