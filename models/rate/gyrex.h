/*
 * Declares the rate model's records and C entry points: three operators and a root that chains
 * them. Gyrex_Gyrex copies its inputs, runs GyrexCalculate_Gyrex to clamp the joystick command to
 * [-25, 25], then passes that clamped rate, with the button, to GyrexMode_Gyrex and
 * GyrexWarning_Gyrex, and copies each result into its own fields. Each operator's init writes
 * every field of its context, its reset has an empty body, and its cycle overwrites every field it
 * computes. The static_asserts pin the offsets that the plugin's mapping tables and dump size
 * depend on.
 */
#ifndef HARROW_MODELS_RATE_GYREX_H
#define HARROW_MODELS_RATE_GYREX_H

// The rate model: a joystick roll command becomes a roll-rate demand limited to +-25, an
// operating mode and left/right warnings beyond +-15. No operator keeps state between cycles;
// the contexts keep every intermediate value of the last cycle for the simulator.
// The records are byte-exact: their offsets are part of the dump and of the mapping tables.

#include <harrow/export.h>
#include "value_types.h"

#include <cstddef>
#include <cstdint>

// NOLINTBEGIN(readability-identifier-naming): the rate model's interface

enum teRollMode_Gyrex : std::int32_t {
  // Zero is the mode every init writes, and the one chosen whenever the button is released,
  // whatever the rate.
  off_Gyrex = 0,
  nominal_Gyrex = 1,
  // Chosen with the button pressed once |rate| reaches 25; since the root passes the clamped rate,
  // any command at or beyond +-25 gives it, e.g. joystickCmd -40 gives rate -25 and failsoft.
  failsoft_Gyrex = 2,
};

// The 1-byte button after the 8-byte real leaves 7 bytes of padding, giving 16 bytes; copy_inputs
// copies only the two fields.
struct GyrexInputs {
  rtk_real joystickCmd;
  rtk_bool onButtonIsPressed;
};

// The expanded "slopekit::LimiterSymmetrical 1" inside the limiter's context. The limit,
// centre and input fields are the library operator's parameter copies (not mapped).
struct GyrexLimiterSymmetrical {
  rtk_real LS_Output;
  rtk_real limit;
  rtk_real centre;
  rtk_real input;
  // _L9, _L8 and _L10 hold the cycle's copies of centre, input and limit, and the bounds are built
  // from them: Upper_limit = 0 + 25 = 25, Lower_limit = 0 - 25 = -25.
  rtk_real _L9;
  rtk_real _L8;
  rtk_real _L7;
  rtk_real _L5;
  // Though 1 byte, this flag fills an 8-byte slot (offset 72, next field at 80) because a real
  // follows, so moving it shifts the asserted offsets.
  rtk_bool _L2;
  rtk_real _L10;
  rtk_bool _L1;
  rtk_real Lower_limit;
  rtk_real Upper_limit;
};

struct GyrexCalculateContext {
  rtk_real gyrex;
  GyrexLimiterSymmetrical limiter;
  rtk_real _L1;
  rtk_real _L2;
  rtk_real _L3;
};

// The expanded "math::Abs 1" inside the mode operator's context; `input` is unmapped.
struct GyrexAbs {
  // _L8 is the zero the input is tested against, _L1 the test input >= 0, _L3 the negation and _L2
  // the pick; for -7, _L1 is false and the output is 7. A NaN fails the test and comes out
  // negated.
  rtk_real A_Output;
  rtk_real input;
  rtk_real _L8;
  rtk_real _L5;
  rtk_real _L3;
  rtk_real _L2;
  rtk_bool _L1;
};

// _L4 copies the rate, _L1 is its absolute value, _L2 tests it against the threshold 25 in _L3,
// _L5 picks between failsoft (_L6) and nominal (_L7), and _L9 picks between _L5 and off (_L10) by
// the button in _L8.
struct GyrexModeContext {
  teRollMode_Gyrex mode;
  GyrexAbs abs;
  rtk_real _L1;
  rtk_bool _L2;
  rtk_real _L3;
  rtk_real _L4;
  teRollMode_Gyrex _L5;
  teRollMode_Gyrex _L6;
  teRollMode_Gyrex _L7;
  rtk_bool _L8;
  teRollMode_Gyrex _L9;
  teRollMode_Gyrex _L10;
};

// Both tests are strict: a rate of exactly 15 or -15 raises neither. The two flags share the first
// 8-byte slot, and _L5 and _L6 share the last.
struct GyrexWarningContext {
  rtk_bool leftWarning;
  rtk_bool rightWarning;
  rtk_real _L1;
  rtk_real _L2;
  rtk_real _L3;
  rtk_real _L4;
  rtk_bool _L5;
  rtk_bool _L6;
};

// _L1 and _L2 copy the inputs, _L3 holds the clamped rate, _L4 and _L5 the left and right warnings
// and _L6 the mode; the instances are laid out warning, mode, limiter, not in the order the root
// runs them.
struct GyrexContext {
  rtk_real gyrex;
  teRollMode_Gyrex mode;
  rtk_bool rightWarning;
  rtk_bool leftWarning;
  GyrexWarningContext warningInstance;    // "Gyrex::GyrexWarning 1"
  GyrexModeContext modeInstance;          // "Gyrex::GyrexMode 1"
  GyrexCalculateContext limiterInstance;  // "Gyrex::GyrexCalculate 1"
  rtk_real _L1;
  rtk_bool _L2;
  rtk_real _L3;
  rtk_bool _L5;
  rtk_bool _L4;
  teRollMode_Gyrex _L6;
};

static_assert(sizeof(teRollMode_Gyrex) == 4);
static_assert(offsetof(GyrexInputs, joystickCmd) == 0 && offsetof(GyrexInputs, onButtonIsPressed) == 8 &&
              sizeof(GyrexInputs) == 16);

static_assert(offsetof(GyrexCalculateContext, gyrex) == 0);
static_assert(offsetof(GyrexCalculateContext, limiter) + offsetof(GyrexLimiterSymmetrical, LS_Output) == 8);
static_assert(offsetof(GyrexCalculateContext, limiter) + offsetof(GyrexLimiterSymmetrical, limit) == 16);
static_assert(offsetof(GyrexCalculateContext, limiter) + offsetof(GyrexLimiterSymmetrical, centre) == 24);
static_assert(offsetof(GyrexCalculateContext, limiter) + offsetof(GyrexLimiterSymmetrical, input) == 32);
static_assert(offsetof(GyrexCalculateContext, limiter) + offsetof(GyrexLimiterSymmetrical, _L9) == 40);
static_assert(offsetof(GyrexCalculateContext, limiter) + offsetof(GyrexLimiterSymmetrical, _L8) == 48);
static_assert(offsetof(GyrexCalculateContext, limiter) + offsetof(GyrexLimiterSymmetrical, _L7) == 56);
static_assert(offsetof(GyrexCalculateContext, limiter) + offsetof(GyrexLimiterSymmetrical, _L5) == 64);
static_assert(offsetof(GyrexCalculateContext, limiter) + offsetof(GyrexLimiterSymmetrical, _L2) == 72);
static_assert(offsetof(GyrexCalculateContext, limiter) + offsetof(GyrexLimiterSymmetrical, _L10) == 80);
static_assert(offsetof(GyrexCalculateContext, limiter) + offsetof(GyrexLimiterSymmetrical, _L1) == 88);
static_assert(offsetof(GyrexCalculateContext, limiter) + offsetof(GyrexLimiterSymmetrical, Lower_limit) ==
              96);
static_assert(offsetof(GyrexCalculateContext, limiter) + offsetof(GyrexLimiterSymmetrical, Upper_limit) ==
              104);
static_assert(offsetof(GyrexCalculateContext, _L1) == 112 && offsetof(GyrexCalculateContext, _L2) == 120 &&
              offsetof(GyrexCalculateContext, _L3) == 128 && sizeof(GyrexCalculateContext) == 136);

static_assert(offsetof(GyrexModeContext, mode) == 0);
static_assert(offsetof(GyrexModeContext, abs) + offsetof(GyrexAbs, A_Output) == 8);
static_assert(offsetof(GyrexModeContext, abs) + offsetof(GyrexAbs, input) == 16);
static_assert(offsetof(GyrexModeContext, abs) + offsetof(GyrexAbs, _L8) == 24);
static_assert(offsetof(GyrexModeContext, abs) + offsetof(GyrexAbs, _L5) == 32);
static_assert(offsetof(GyrexModeContext, abs) + offsetof(GyrexAbs, _L3) == 40);
static_assert(offsetof(GyrexModeContext, abs) + offsetof(GyrexAbs, _L2) == 48);
static_assert(offsetof(GyrexModeContext, abs) + offsetof(GyrexAbs, _L1) == 56);
static_assert(offsetof(GyrexModeContext, _L1) == 64 && offsetof(GyrexModeContext, _L2) == 72 &&
              offsetof(GyrexModeContext, _L3) == 80 && offsetof(GyrexModeContext, _L4) == 88 &&
              offsetof(GyrexModeContext, _L5) == 96 && offsetof(GyrexModeContext, _L6) == 100 &&
              offsetof(GyrexModeContext, _L7) == 104 && offsetof(GyrexModeContext, _L8) == 108 &&
              offsetof(GyrexModeContext, _L9) == 112 && offsetof(GyrexModeContext, _L10) == 116 &&
              sizeof(GyrexModeContext) == 120);

static_assert(offsetof(GyrexWarningContext, leftWarning) == 0 &&
              offsetof(GyrexWarningContext, rightWarning) == 1 && offsetof(GyrexWarningContext, _L1) == 8 &&
              offsetof(GyrexWarningContext, _L2) == 16 && offsetof(GyrexWarningContext, _L3) == 24 &&
              offsetof(GyrexWarningContext, _L4) == 32 && offsetof(GyrexWarningContext, _L5) == 40 &&
              offsetof(GyrexWarningContext, _L6) == 41 && sizeof(GyrexWarningContext) == 48);

// The instance offsets are running sums: warning at 16 plus its 48 bytes puts mode at 64, plus 120
// puts the limiter at 184, plus 136 puts _L1 at 320.
static_assert(offsetof(GyrexContext, gyrex) == 0 && offsetof(GyrexContext, mode) == 8 &&
              offsetof(GyrexContext, rightWarning) == 12 && offsetof(GyrexContext, leftWarning) == 13 &&
              offsetof(GyrexContext, warningInstance) == 16 && offsetof(GyrexContext, modeInstance) == 64 &&
              offsetof(GyrexContext, limiterInstance) == 184 && offsetof(GyrexContext, _L1) == 320 &&
              offsetof(GyrexContext, _L2) == 328 && offsetof(GyrexContext, _L3) == 336 &&
              offsetof(GyrexContext, _L5) == 344 && offsetof(GyrexContext, _L4) == 345 &&
              offsetof(GyrexContext, _L6) == 348 && sizeof(GyrexContext) == 352);

extern "C" {

// Until the first cycle, init leaves both warnings true and the mode off; reset leaves every
// context untouched.
HARROW_API void Gyrex_init_Gyrex(GyrexContext* ctx);
HARROW_API void Gyrex_reset_Gyrex(GyrexContext* ctx);
HARROW_API void Gyrex_Gyrex(const GyrexInputs* in, GyrexContext* ctx);

HARROW_API void GyrexCalculate_init_Gyrex(GyrexCalculateContext* ctx);
HARROW_API void GyrexCalculate_reset_Gyrex(GyrexCalculateContext* ctx);
HARROW_API void GyrexCalculate_Gyrex(rtk_real input, GyrexCalculateContext* ctx);

HARROW_API void GyrexMode_init_Gyrex(GyrexModeContext* ctx);
HARROW_API void GyrexMode_reset_Gyrex(GyrexModeContext* ctx);
HARROW_API void GyrexMode_Gyrex(rtk_real rate, rtk_bool button, GyrexModeContext* ctx);

HARROW_API void GyrexWarning_init_Gyrex(GyrexWarningContext* ctx);
HARROW_API void GyrexWarning_reset_Gyrex(GyrexWarningContext* ctx);
HARROW_API void GyrexWarning_Gyrex(rtk_real rate, GyrexWarningContext* ctx);

}  // extern "C"

// NOLINTEND(readability-identifier-naming)
#endif
