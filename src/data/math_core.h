// Math: the direct entry points that translated game code calls with plain numbers, the
// process-wide math epsilon, and the typed functions behind the math builtins.
//
// Single-precision ("S") functions take floats, do their arithmetic in float, evaluate
// the C library functions in double on the widened floats and round the result back to
// float, so results match bit for bit; the build keeps FMA contraction off for this.
#pragma once
#include <cstdint>

struct RValue;

// Tolerance of the game's value comparisons (RValue_Compare) and of array_equals.
extern double MathEpsilon;
constexpr double kMathEpsilonDefault = 0.00001;

// The float nearest to pi: every degree/radian conversion uses it.
constexpr float kPiF = 3.14159265358979323846f;
// A single-precision trig result below this magnitude snaps to +0.
constexpr float kTrigSnap = 0.00001f;
// lengthdir results whose fraction is below this magnitude snap to their integer part.
constexpr float kLengthDirSnap = 0.0001f;

// ---- direct entry points ---------------------------------------------------------------
double Math_Abs(double x);
double Math_Cos(double x);  // double precision, snapped at kTrigSnap widened
double Math_DegToRad(double x);
float Math_LengthDirX(float len, float dir);
float Math_LengthDirY(float len, float dir);
// result becomes a copy of the largest (smallest) of count values, earliest on ties;
// real 0 for no values. Values are read as the number builtins read them.
void Math_Max(RValue* result, int count, RValue** values);
void Math_Min(RValue* result, int count, RValue** values);
float Math_PointDirection(float x1, float y1, float x2, float y2);
double Math_Sign(double x);

// ---- typed functions of the builtins -------------------------------------------------------
double Math_Round(double x);  // ties to even; NaN, infinities and out-of-int64 give 0
double Math_Frac(double x);
double Math_Log2(double x);
double Math_LogN(double base, double x);
double Math_RadToDeg(double x);
// Snaps a float trig result below kTrigSnap to +0.
float Math_TrigSnap(float r);
float Math_SinF(float x);
float Math_CosF(float x);
float Math_TanF(float x);
float Math_ArcTanF(float x);
float Math_ArcTan2F(float y, float x);
// arcsin/arccos: false for x outside [-1, 1] or NaN (the caller reports it).
bool Math_ArcSinF(float x, float* out);
bool Math_ArcCosF(float x, float* out);
float Math_DSinF(float deg);
float Math_DCosF(float deg);
float Math_DTanF(float deg);
bool Math_DArcSinF(float x, float* out);
bool Math_DArcCosF(float x, float* out);
float Math_DArcTanF(float x);
float Math_DArcTan2F(float y, float x);
double Math_Mean(const double* values, int count);
// Upper middle value after an ascending sort (no averaging); 0 for count <= 0.
// Reorders `values`.
double Math_Median(double* values, int count);
double Math_Clamp(double x, double lo, double hi);
double Math_Lerp(double a, double b, double t);
float Math_PointDistance(float x1, float y1, float x2, float y2);
float Math_PointDistance3D(float x1, float y1, float z1, float x2, float y2, float z2);
double Math_DotProduct(double x1, double y1, double x2, double y2);
double Math_DotProduct3D(double x1, double y1, double z1, double x2, double y2, double z2);
float Math_DotProductNormalised(float x1, float y1, float x2, float y2);
float Math_DotProduct3DNormalised(float x1, float y1, float z1, float x2, float y2, float z2);
float Math_AngleDifference(float a, float b);  // in [-180, 180)
// Accepts 0 <= x < 1 (0 is stored as 1e-11); anything else is ignored silently.
void Math_SetEpsilon(double x);

// Registers the math builtins (abs ... angle_difference) in the builtin table, and the
// string family (InitStringFunctions, data/string_ops.h) in its place among them. The
// random, array and type-test families register themselves separately.
void InitMathFunctions();
