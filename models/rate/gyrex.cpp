#include "gyrex.h"

namespace {

constexpr rtk_real kLimit = 25.0;
constexpr rtk_real kLimiterCentre = 0.0;
constexpr rtk_real kModeThreshold = 25.0;
constexpr rtk_real kLeftWarningThreshold = -15.0;
constexpr rtk_real kRightWarningThreshold = 15.0;
constexpr rtk_bool kTrue = 1;

}  // namespace

extern "C" {

// Limiter: "slopekit::LimiterSymmetrical" expanded around the constant limit. Both bounds are
// inclusive and the upper one wins; a NaN fails both comparisons and passes through.
HARROW_API void GyrexCalculate_Gyrex(rtk_real input, GyrexCalculateContext* ctx) {
  GyrexLimiterSymmetrical& ls = ctx->limiter;
  ctx->_L1 = input;
  ls.input = ctx->_L1;
  ls._L8 = ls.input;
  ctx->_L3 = kLimit;
  ls.limit = ctx->_L3;
  ls._L10 = ls.limit;
  ls.centre = kLimiterCentre;
  ls._L9 = ls.centre;
  ls.Upper_limit = ls._L10 + ls._L9;
  ls._L1 = ls._L8 >= ls.Upper_limit;
  ls.Lower_limit = ls._L9 - ls._L10;
  ls._L2 = ls._L8 <= ls.Lower_limit;
  ls._L7 = ls._L2 ? ls.Lower_limit : ls._L8;
  ls._L5 = ls._L1 ? ls.Upper_limit : ls._L7;
  ls.LS_Output = ls._L5;
  ctx->_L2 = ls.LS_Output;
  ctx->gyrex = ctx->_L2;
}

HARROW_API void GyrexCalculate_init_Gyrex(GyrexCalculateContext* ctx) {
  ctx->_L3 = 0.0;
  ctx->_L2 = 0.0;
  ctx->_L1 = 0.0;
  GyrexLimiterSymmetrical& ls = ctx->limiter;
  ls.Upper_limit = 0.0;
  ls.Lower_limit = 0.0;
  ls._L1 = kTrue;
  ls._L10 = 0.0;
  ls._L2 = kTrue;
  ls._L5 = 0.0;
  ls._L7 = 0.0;
  ls._L8 = 0.0;
  ls._L9 = 0.0;
  ls.input = 0.0;
  ls.centre = 0.0;
  ls.limit = 0.0;
  ls.LS_Output = 0.0;
  ctx->gyrex = 0.0;
}

HARROW_API void GyrexCalculate_reset_Gyrex(GyrexCalculateContext*) {}

// Mode: off with the button released; pressed, failsoft when |rate| >= 25 and nominal
// otherwise (so also for a NaN rate). "math::Abs" is expanded in front.
HARROW_API void GyrexMode_Gyrex(rtk_real rate, rtk_bool button, GyrexModeContext* ctx) {
  GyrexAbs& abs = ctx->abs;
  abs._L8 = 0.0;
  ctx->_L4 = rate;
  abs.input = ctx->_L4;
  abs._L5 = abs.input;
  abs._L1 = abs._L5 >= abs._L8;
  abs._L3 = -abs._L5;
  abs._L2 = abs._L1 ? abs._L5 : abs._L3;
  abs.A_Output = abs._L2;
  ctx->_L1 = abs.A_Output;
  ctx->_L3 = kModeThreshold;
  ctx->_L2 = ctx->_L1 >= ctx->_L3;
  ctx->_L6 = failsoft_Gyrex;
  ctx->_L7 = nominal_Gyrex;
  ctx->_L5 = ctx->_L2 ? ctx->_L6 : ctx->_L7;
  ctx->_L8 = button;
  ctx->_L10 = off_Gyrex;
  ctx->_L9 = ctx->_L8 ? ctx->_L5 : ctx->_L10;
  ctx->mode = ctx->_L9;
}

HARROW_API void GyrexMode_init_Gyrex(GyrexModeContext* ctx) {
  ctx->_L10 = off_Gyrex;
  ctx->_L9 = off_Gyrex;
  ctx->_L8 = kTrue;
  ctx->_L7 = off_Gyrex;
  ctx->_L6 = off_Gyrex;
  ctx->_L5 = off_Gyrex;
  ctx->_L4 = 0.0;
  ctx->_L3 = 0.0;
  ctx->_L2 = kTrue;
  ctx->_L1 = 0.0;
  GyrexAbs& abs = ctx->abs;
  abs._L1 = kTrue;
  abs._L2 = 0.0;
  abs._L3 = 0.0;
  abs._L5 = 0.0;
  abs._L8 = 0.0;
  abs.input = 0.0;
  abs.A_Output = 0.0;
  ctx->mode = off_Gyrex;
}

HARROW_API void GyrexMode_reset_Gyrex(GyrexModeContext*) {}

// Warnings: strictly beyond the thresholds; a NaN rate raises neither.
HARROW_API void GyrexWarning_Gyrex(rtk_real rate, GyrexWarningContext* ctx) {
  ctx->_L1 = rate;
  ctx->_L2 = kLeftWarningThreshold;
  ctx->_L5 = ctx->_L1 < ctx->_L2;
  ctx->leftWarning = ctx->_L5;
  ctx->_L4 = rate;
  ctx->_L3 = kRightWarningThreshold;
  ctx->_L6 = ctx->_L4 > ctx->_L3;
  ctx->rightWarning = ctx->_L6;
}

HARROW_API void GyrexWarning_init_Gyrex(GyrexWarningContext* ctx) {
  ctx->_L6 = kTrue;
  ctx->_L5 = kTrue;
  ctx->_L4 = 0.0;
  ctx->_L3 = 0.0;
  ctx->_L2 = 0.0;
  ctx->_L1 = 0.0;
  ctx->rightWarning = kTrue;
  ctx->leftWarning = kTrue;
}

HARROW_API void GyrexWarning_reset_Gyrex(GyrexWarningContext*) {}

// Root: the mode and the warnings are computed from the limited rate, not the raw command.
HARROW_API void Gyrex_Gyrex(const GyrexInputs* in, GyrexContext* ctx) {
  ctx->_L1 = in->joystickCmd;
  ctx->_L2 = in->onButtonIsPressed;
  GyrexCalculate_Gyrex(ctx->_L1, &ctx->limiterInstance);
  ctx->_L3 = ctx->limiterInstance.gyrex;
  ctx->gyrex = ctx->_L3;
  GyrexMode_Gyrex(ctx->_L3, ctx->_L2, &ctx->modeInstance);
  ctx->_L6 = ctx->modeInstance.mode;
  ctx->mode = ctx->_L6;
  GyrexWarning_Gyrex(ctx->_L3, &ctx->warningInstance);
  ctx->_L4 = ctx->warningInstance.leftWarning;
  ctx->_L5 = ctx->warningInstance.rightWarning;
  ctx->rightWarning = ctx->_L5;
  ctx->leftWarning = ctx->_L4;
}

// Own fields in reverse declaration order, then the instances: before the first cycle both
// warnings read true and the mode reads off.
HARROW_API void Gyrex_init_Gyrex(GyrexContext* ctx) {
  ctx->_L6 = off_Gyrex;
  ctx->_L4 = kTrue;
  ctx->_L5 = kTrue;
  ctx->_L3 = 0.0;
  ctx->_L2 = kTrue;
  ctx->_L1 = 0.0;
  ctx->leftWarning = kTrue;
  ctx->rightWarning = kTrue;
  ctx->mode = off_Gyrex;
  ctx->gyrex = 0.0;
  GyrexWarning_init_Gyrex(&ctx->warningInstance);
  GyrexMode_init_Gyrex(&ctx->modeInstance);
  GyrexCalculate_init_Gyrex(&ctx->limiterInstance);
}

HARROW_API void Gyrex_reset_Gyrex(GyrexContext* ctx) {
  GyrexWarning_reset_Gyrex(&ctx->warningInstance);
  GyrexMode_reset_Gyrex(&ctx->modeInstance);
  GyrexCalculate_reset_Gyrex(&ctx->limiterInstance);
}

}  // extern "C"
