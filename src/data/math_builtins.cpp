// The math builtins: thin wrappers that read arguments (VXGR for double-precision
// builtins, VXGF for single-precision ones), call the typed functions of math_core and
// store a number. Also min/max and their direct entry points, and the registration.
#include <cmath>
#include <vector>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "data/math_builtin_args.h"
#include "data/math_core.h"
#include "data/string_ops.h"

namespace {

// ---- min and max ----------------------------------------------------------------------
// The winner is the first value strictly beyond every earlier one, so ties keep the
// earliest and a NaN never wins (nor is replaced when it comes first). The result is a
// copy of the winning value with its kind: a numeric string stays a string.
// realAt(i) reads value i as VXGR reads an argument (errors name its position).
template <class ValueAt, class RealAt>
void MinMax(RValue* result, int count, ValueAt valueAt, RealAt realAt, bool max) {
  // No values gives 0, and this exit must stay ahead of realAt(0), which would otherwise read a
  // value that is not there. The any-count registrations of min and max can bring a count of 0
  // here.
  if (count <= 0) {
    RValue_SetReal(result, 0.0);
    return;
  }
  int winner = 0;
  double best = realAt(0);
  for (int i = 1; i < count; ++i) {
    const double v = realAt(i);
    // For max of 3, "7" and 7: best starts at 3, the string reads as 7 and takes over with winner
    // 1, then 7 > 7 is false, so the result is the string "7". Using >= or <= here would let the
    // last tie win and change the kind of the result.
    if (max ? v > best : v < best) {
      best = v;
      winner = i;
    }
  }
  // Assign after choosing, so a result that is also one of the values stays intact.
  RValue_Assign(result, valueAt(winner));
}

// Reads every argument as a double; small lists stay on the stack.
struct RealArgs {
  // A negative argc counts as no arguments, so the size cast and the loop stay in range. The heap
  // is sized before its pointer is taken, since a later resize could move the buffer: 16 arguments
  // still fit in local, 17 go to the heap.
  RealArgs(int argc, RValue* arg) : count(argc < 0 ? 0 : argc) {
    if (count > kInline) heap.resize(static_cast<size_t>(count));
    data = count > kInline ? heap.data() : local;
    for (int i = 0; i < count; ++i) data[i] = VXGR(arg, i);
  }
  static constexpr int kInline = 16;
  int count;
  // Left uninitialised; just the first count entries of whichever buffer is in use hold arguments.
  double local[kInline];
  std::vector<double> heap;
  // Points into this object's own local array or heap. A member-wise copy would go on pointing
  // into its source, so build the object in place and do not copy it.
  double* data;
};

}  // namespace

void Math_Max(RValue* result, int count, RValue** values) {
  // Each entry is a pointer to a single value, read as a one-element argument array, hence index 0
  // here where the script builtins pass i.
  MinMax(result, count, [values](int i) { return values[i]; },
         [values](int i) { return VXGR(values[i], 0); }, true);
}

void Math_Min(RValue* result, int count, RValue** values) {
  MinMax(result, count, [values](int i) { return values[i]; },
         [values](int i) { return VXGR(values[i], 0); }, false);
}

// ---- unary and binary, double precision ---------------------------------------------------
#define UNARY_D(Name, expr)          \
  static BUILTIN(F_##Name) {         \
    NEED_ARGS(1);                    \
    const double x = VXGR(arg, 0);   \
    RValue_SetReal(&result, (expr)); \
  }

// The expression is pasted into the body and sees the argument as the double x. Domain errors are
// not reported here, unlike in sqrt: ln(0) is minus infinity and ln(-1) a NaN. Rounding takes ties
// to even, so round(2.5) is 2 and round(3.5) is 4, and the sign of a NaN is -1.
UNARY_D(Abs, Math_Abs(x))
UNARY_D(Round, Math_Round(x))
UNARY_D(Floor, std::floor(x))
UNARY_D(Ceil, std::ceil(x))
UNARY_D(Sign, Math_Sign(x))
UNARY_D(Frac, Math_Frac(x))
UNARY_D(Sqr, x * x)
UNARY_D(Exp, std::exp(x))
UNARY_D(Ln, std::log(x))
UNARY_D(Log2, Math_Log2(x))
UNARY_D(Log10, std::log10(x))
UNARY_D(DegToRad, Math_DegToRad(x))
UNARY_D(RadToDeg, Math_RadToDeg(x))

static BUILTIN(F_Sqrt) {
  // Has to come before the first read: with too few arguments it points arg at a padded array in
  // this function's frame, valid until the body returns.
  NEED_ARGS(1);
  const double x = VXGR(arg, 0);
  // NaN needs its own test because x < 0.0 is false for it.
  if (x < 0.0 || std::isnan(x)) {
    RValue_SetReal(&result, 0.0);
    Error_Report("Cannot apply sqrt to negative number.", false);
    return;
  }
  RValue_SetReal(&result, std::sqrt(x));  // sqrt(-0.0) is -0.0, no error
}

static BUILTIN(F_Power) {
  NEED_ARGS(2);
  const double x = VXGR(arg, 0);
  const double n = VXGR(arg, 1);
  // Follows the C library without a report: power(0, 0) is 1, and a negative base with a
  // fractional exponent gives NaN.
  RValue_SetReal(&result, std::pow(x, n));
}

static BUILTIN(F_LogN) {
  NEED_ARGS(2);
  // The base comes first: logn(2, 8) is ln 8 / ln 2, about 3. A base of 1 divides by ln 1, which
  // is 0.
  const double base = VXGR(arg, 0);
  const double x = VXGR(arg, 1);
  RValue_SetReal(&result, Math_LogN(base, x));
}

// ---- trigonometry, single precision ------------------------------------------------------
#define UNARY_S(Name, fn)                                \
  static BUILTIN(F_##Name) {                             \
    NEED_ARGS(1);                                        \
    const float x = VXGF(arg, 0);                        \
    RValue_SetReal(&result, static_cast<double>(fn(x))); \
  }
// The first script argument is y and the second x, matching atan2: darctan2(1, 0) is about 90.
#define BINARY_S(Name, fn)                                  \
  static BUILTIN(F_##Name) {                                \
    NEED_ARGS(2);                                           \
    const float y = VXGF(arg, 0);                           \
    const float x = VXGF(arg, 1);                           \
    RValue_SetReal(&result, static_cast<double>(fn(y, x))); \
  }
// arcsin-style: out of [-1, 1] (or NaN) is a reported, non-fatal error.
#define RANGED_S(Name, fn, message)                  \
  static BUILTIN(F_##Name) {                         \
    NEED_ARGS(1);                                    \
    const float x = VXGF(arg, 0);                    \
    float r = 0.0f;                                  \
    const bool ok = fn(x, &r);                       \
    RValue_SetReal(&result, static_cast<double>(r)); \
    if (!ok) Error_Report(message, false);           \
  }

// The math_core functions compute in double, round to float and turn results smaller in magnitude
// than kTrigSnap into 0. The d variants of sin, cos and tan convert degrees before the call, the
// inverse ones convert afterwards and snap the degree value. The ranged functions leave their
// output alone on failure, so the preset 0 becomes the result of an out-of-range call.
UNARY_S(Sin, Math_SinF)
UNARY_S(Cos, Math_CosF)
UNARY_S(Tan, Math_TanF)
UNARY_S(ArcTan, Math_ArcTanF)
BINARY_S(ArcTan2, Math_ArcTan2F)
UNARY_S(DSin, Math_DSinF)
UNARY_S(DCos, Math_DCosF)
UNARY_S(DTan, Math_DTanF)
UNARY_S(DArcTan, Math_DArcTanF)
BINARY_S(DArcTan2, Math_DArcTan2F)
RANGED_S(ArcSin, Math_ArcSinF, "Error in function arcsin().")
RANGED_S(ArcCos, Math_ArcCosF, "Error in function arccos().")
RANGED_S(DArcSin, Math_DArcSinF, "Error in function arcsin().")
RANGED_S(DArcCos, Math_DArcCosF, "Error in function arccos().")

// ---- argument lists --------------------------------------------------------------------
static BUILTIN(F_Min) {
  // Works from argc rather than a fixed number, so no padding is needed, and min3, which shares
  // this handler, also compares just what was passed. Passing i to VXGR keeps the real argument
  // position in errors.
  MinMax(&result, argc, [arg](int i) { return &arg[i]; }, [arg](int i) { return VXGR(arg, i); },
         false);
}

static BUILTIN(F_Max) {
  MinMax(&result, argc, [arg](int i) { return &arg[i]; }, [arg](int i) { return VXGR(arg, i); },
         true);
}

static BUILTIN(F_Mean) {
  const RealArgs values(argc, arg);
  // No arguments give 0 rather than a division by zero.
  RValue_SetReal(&result, Math_Mean(values.data, values.count));
}

static BUILTIN(F_Median) {
  // Not const, because Math_Median partly reorders the buffer; it works on this copy, so the
  // caller's arguments keep their order. An even count takes the upper middle without averaging:
  // for 1, 2, 3, 4 the index is 4 / 2 = 2, giving 3.
  RealArgs values(argc, arg);
  RValue_SetReal(&result, Math_Median(values.data, values.count));
}

static BUILTIN(F_Clamp) {
  NEED_ARGS(3);
  const double x = VXGR(arg, 0);
  const double lo = VXGR(arg, 1);
  const double hi = VXGR(arg, 2);
  // The lower bound is applied first and the upper one last, so hi wins when the bounds cross:
  // clamp(5, 10, 3) rises to 10, then drops to 3. A NaN x passes through.
  RValue_SetReal(&result, Math_Clamp(x, lo, hi));
}

static BUILTIN(F_Lerp) {
  NEED_ARGS(3);
  const double a = VXGR(arg, 0);
  const double b = VXGR(arg, 1);
  const double t = VXGR(arg, 2);
  // The factor is not limited to 0 .. 1: lerp(0, 10, 1.5) extrapolates to 15.
  RValue_SetReal(&result, Math_Lerp(a, b, t));
}

// ---- geometry ----------------------------------------------------------------------------
static BUILTIN(F_PointDistance) {
  NEED_ARGS(4);
  // A braced list is evaluated left to right, so the arguments are read, and any errors raised, in
  // position order. Plain function arguments would not promise that.
  const float v[4] = {VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3)};
  RValue_SetReal(&result, static_cast<double>(Math_PointDistance(v[0], v[1], v[2], v[3])));
}

static BUILTIN(F_PointDistance3D) {
  NEED_ARGS(6);
  float v[6];
  // Both points come whole, x1, y1, z1 and then x2, y2, z2.
  for (int i = 0; i < 6; ++i) v[i] = VXGF(arg, i);
  RValue_SetReal(&result,
                 static_cast<double>(Math_PointDistance3D(v[0], v[1], v[2], v[3], v[4], v[5])));
}

static BUILTIN(F_PointDirection) {
  NEED_ARGS(4);
  const float v[4] = {VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3)};
  // With y pointing down, (0, 0) to (10, 10) has an atan2 angle of 45 and gives 360 - 45 = 315.
  // Two equal points give 0.
  RValue_SetReal(&result, static_cast<double>(Math_PointDirection(v[0], v[1], v[2], v[3])));
}

static BUILTIN(F_LengthDirX) {
  NEED_ARGS(2);
  const float len = VXGF(arg, 0);
  const float dir = VXGF(arg, 1);
  RValue_SetReal(&result, static_cast<double>(Math_LengthDirX(len, dir)));
}

static BUILTIN(F_LengthDirY) {
  NEED_ARGS(2);
  const float len = VXGF(arg, 0);
  const float dir = VXGF(arg, 1);
  // The sine is negated to match the downward y axis: lengthdir_y(10, 90) is -10, which is up on
  // the screen.
  RValue_SetReal(&result, static_cast<double>(Math_LengthDirY(len, dir)));
}

static BUILTIN(F_DotProduct) {
  NEED_ARGS(4);
  const double v[4] = {VXGR(arg, 0), VXGR(arg, 1), VXGR(arg, 2), VXGR(arg, 3)};
  // Kept in double throughout, unlike the normalised versions: (1, 2) and (3, 4) give 1 * 3 + 2 *
  // 4 = 11.
  RValue_SetReal(&result, Math_DotProduct(v[0], v[1], v[2], v[3]));
}

static BUILTIN(F_DotProduct3D) {
  NEED_ARGS(6);
  double v[6];
  for (int i = 0; i < 6; ++i) v[i] = VXGR(arg, i);
  RValue_SetReal(&result, Math_DotProduct3D(v[0], v[1], v[2], v[3], v[4], v[5]));
}

static BUILTIN(F_DotProductNormalised) {
  NEED_ARGS(4);
  const float v[4] = {VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3)};
  // Divides by the product of both lengths, so (3, 0) and (5, 0) give 15 / 15 = 1. Both vectors
  // need a nonzero length, since 0 / 0 is NaN.
  RValue_SetReal(&result, static_cast<double>(Math_DotProductNormalised(v[0], v[1], v[2], v[3])));
}

static BUILTIN(F_DotProduct3DNormalised) {
  NEED_ARGS(6);
  float v[6];
  for (int i = 0; i < 6; ++i) v[i] = VXGF(arg, i);
  RValue_SetReal(&result, static_cast<double>(
                              Math_DotProduct3DNormalised(v[0], v[1], v[2], v[3], v[4], v[5])));
}

static BUILTIN(F_AngleDifference) {
  NEED_ARGS(2);
  const float a = VXGF(arg, 0);
  const float b = VXGF(arg, 1);
  // The signed turn from b to a, in [-180, 180). For 10 and 350: the difference is -340, adding
  // 540 gives 200, and 200 - 180 is 20. Exactly opposite angles give -180, not 180.
  RValue_SetReal(&result, static_cast<double>(Math_AngleDifference(a, b)));
}

// ---- the epsilon ----------------------------------------------------------------------------
// Leaves the result untouched.
static BUILTIN(F_MathSetEpsilon) {
  NEED_ARGS(1);
  // Values outside [0, 1) and NaN leave the current epsilon in place. Zero is stored as 1e-11,
  // which is what math_get_epsilon then returns.
  Math_SetEpsilon(VXGR(arg, 0));
}

static BUILTIN(F_MathGetEpsilon) { RValue_SetReal(&result, MathEpsilon); }

// ---- registration ---------------------------------------------------------------------------
void InitMathFunctions() {
  // The last number is the argument count and should agree with the handler's NEED_ARGS; change
  // the two together.
  Function_Add("abs", F_Abs, 1);
  Function_Add("round", F_Round, 1);
  Function_Add("floor", F_Floor, 1);
  Function_Add("ceil", F_Ceil, 1);
  Function_Add("sign", F_Sign, 1);
  Function_Add("frac", F_Frac, 1);
  Function_Add("sqrt", F_Sqrt, 1);
  Function_Add("sqr", F_Sqr, 1);
  Function_Add("exp", F_Exp, 1);
  Function_Add("ln", F_Ln, 1);
  Function_Add("log2", F_Log2, 1);
  Function_Add("log10", F_Log10, 1);
  Function_Add("sin", F_Sin, 1);
  Function_Add("cos", F_Cos, 1);
  Function_Add("tan", F_Tan, 1);
  Function_Add("arcsin", F_ArcSin, 1);
  Function_Add("arccos", F_ArcCos, 1);
  Function_Add("arctan", F_ArcTan, 1);
  Function_Add("arctan2", F_ArcTan2, 2);
  Function_Add("dsin", F_DSin, 1);
  Function_Add("dcos", F_DCos, 1);
  Function_Add("dtan", F_DTan, 1);
  Function_Add("darcsin", F_DArcSin, 1);
  Function_Add("darccos", F_DArcCos, 1);
  Function_Add("darctan", F_DArcTan, 1);
  Function_Add("darctan2", F_DArcTan2, 2);
  Function_Add("degtorad", F_DegToRad, 1);
  Function_Add("radtodeg", F_RadToDeg, 1);
  Function_Add("power", F_Power, 2);
  Function_Add("logn", F_LogN, 2);
  // The any-count rows go to handlers that loop over argc and accept an empty list.
  Function_Add("min", F_Min, FUNCTION_ARGS_ANY);
  Function_Add("max", F_Max, FUNCTION_ARGS_ANY);
  Function_Add("min3", F_Min, 3);
  Function_Add("max3", F_Max, 3);
  Function_Add("mean", F_Mean, FUNCTION_ARGS_ANY);
  Function_Add("median", F_Median, FUNCTION_ARGS_ANY);
  Function_Add("clamp", F_Clamp, 3);
  Function_Add("lerp", F_Lerp, 3);
  // The string family sits between the interpolation and the geometry rows.
  InitStringFunctions();
  Function_Add("point_distance", F_PointDistance, 4);
  Function_Add("point_direction", F_PointDirection, 4);
  Function_Add("lengthdir_x", F_LengthDirX, 2);
  Function_Add("lengthdir_y", F_LengthDirY, 2);
  Function_Add("point_distance_3d", F_PointDistance3D, 6);
  Function_Add("dot_product", F_DotProduct, 4);
  // Both spellings share one handler, so a change to it reaches both names.
  Function_Add("dot_product_normalised", F_DotProductNormalised, 4);
  Function_Add("dot_product_normalized", F_DotProductNormalised, 4);
  Function_Add("dot_product_3d", F_DotProduct3D, 6);
  Function_Add("dot_product_3d_normalised", F_DotProduct3DNormalised, 6);
  Function_Add("dot_product_3d_normalized", F_DotProduct3DNormalised, 6);
  Function_Add("math_set_epsilon", F_MathSetEpsilon, 1);
  Function_Add("math_get_epsilon", F_MathGetEpsilon, 0);
  Function_Add("angle_difference", F_AngleDifference, 2);
}
