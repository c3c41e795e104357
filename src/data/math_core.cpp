// Math: direct entry points, the math epsilon and the typed functions of the builtins.
#include "data/math_core.h"

#include <algorithm>
#include <cmath>

double MathEpsilon = kMathEpsilonDefault;

namespace {

// C library function on the widened float, rounded back: the single-precision rule.
inline float F(double r) { return static_cast<float>(r); }
inline float DegToRadF(float deg) { return deg * kPiF / 180.0f; }
inline float RadToDegF(float rad) { return rad * 180.0f / kPiF; }
inline bool InUnitRange(float x) { return x >= -1.0f && x <= 1.0f; }  // false for NaN

// The lengthdir snap: a result within kLengthDirSnap of its integer part becomes that
// integer, so lengthdir_x(10, 90) is a zero rather than -0.00000044.
inline float LengthDirSnap(float r) {
  double whole;
  const float frac = F(std::modf(static_cast<double>(r), &whole));
  return std::fabs(frac) < kLengthDirSnap ? F(whole) : r;
}

}  // namespace

// ---- direct entry points ---------------------------------------------------------------

double Math_Abs(double x) { return std::fabs(x); }

double Math_Cos(double x) {
  const double r = std::cos(x);
  return std::fabs(r) < static_cast<double>(kTrigSnap) ? 0.0 : r;
}

double Math_DegToRad(double x) { return x * static_cast<double>(kPiF) / 180.0; }

float Math_LengthDirX(float len, float dir) {
  const float c = F(std::cos(static_cast<double>(DegToRadF(dir))));
  return LengthDirSnap(c * len);
}

float Math_LengthDirY(float len, float dir) {
  const float s = F(std::sin(static_cast<double>(DegToRadF(dir))));
  return LengthDirSnap(-(s * len));
}

// The y axis points down the screen, so angles grow counter-clockwise as seen: right 0,
// up 90, left 180, down 270.
float Math_PointDirection(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  if (dx == 0.0f) {
    if (dy > 0.0f) return 270.0f;
    if (dy < 0.0f) return 90.0f;
    return 0.0f;
  }
  const float a = RadToDegF(F(std::atan2(static_cast<double>(dy), static_cast<double>(dx))));
  return a <= 0.0f ? -a : 360.0f - a;
}

double Math_Sign(double x) {
  if (x < 0.0 || std::isnan(x)) return -1.0;
  if (x == 0.0) return 0.0;
  return 1.0;
}

// ---- typed functions of the builtins -------------------------------------------------------

double Math_Round(double x) {
  // Ties to even, as the processor rounds by default; through int64 like the original
  // conversion, so what cannot be an int64 gives 0 and -0.5 gives +0.
  const double r = std::nearbyint(x);
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return 0.0;
  return static_cast<double>(static_cast<int64_t>(r));
}

double Math_Frac(double x) {
  double whole;
  return std::modf(x, &whole);
}

double Math_Log2(double x) { return std::log(x) / std::log(2.0); }
double Math_LogN(double base, double x) { return std::log(x) / std::log(base); }
double Math_RadToDeg(double x) { return x * 180.0 / static_cast<double>(kPiF); }

float Math_TrigSnap(float r) { return std::fabs(r) < kTrigSnap ? 0.0f : r; }

float Math_SinF(float x) { return Math_TrigSnap(F(std::sin(static_cast<double>(x)))); }
float Math_CosF(float x) { return Math_TrigSnap(F(std::cos(static_cast<double>(x)))); }
float Math_TanF(float x) { return Math_TrigSnap(F(std::tan(static_cast<double>(x)))); }
float Math_ArcTanF(float x) { return Math_TrigSnap(F(std::atan(static_cast<double>(x)))); }
float Math_ArcTan2F(float y, float x) {
  return Math_TrigSnap(F(std::atan2(static_cast<double>(y), static_cast<double>(x))));
}

bool Math_ArcSinF(float x, float* out) {
  if (!InUnitRange(x)) return false;
  *out = Math_TrigSnap(F(std::asin(static_cast<double>(x))));
  return true;
}

bool Math_ArcCosF(float x, float* out) {
  if (!InUnitRange(x)) return false;
  *out = Math_TrigSnap(F(std::acos(static_cast<double>(x))));
  return true;
}

float Math_DSinF(float deg) { return Math_SinF(DegToRadF(deg)); }
float Math_DCosF(float deg) { return Math_CosF(DegToRadF(deg)); }
float Math_DTanF(float deg) { return Math_TanF(DegToRadF(deg)); }

bool Math_DArcSinF(float x, float* out) {
  if (!InUnitRange(x)) return false;
  *out = Math_TrigSnap(RadToDegF(F(std::asin(static_cast<double>(x)))));
  return true;
}

bool Math_DArcCosF(float x, float* out) {
  if (!InUnitRange(x)) return false;
  *out = Math_TrigSnap(RadToDegF(F(std::acos(static_cast<double>(x)))));
  return true;
}

float Math_DArcTanF(float x) {
  return Math_TrigSnap(RadToDegF(F(std::atan(static_cast<double>(x)))));
}

float Math_DArcTan2F(float y, float x) {
  return Math_TrigSnap(
      RadToDegF(F(std::atan2(static_cast<double>(y), static_cast<double>(x)))));
}

double Math_Mean(const double* values, int count) {
  if (count <= 0) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < count; ++i) sum += values[i];
  return sum / count;
}

double Math_Median(double* values, int count) {
  if (count <= 0) return 0.0;
  // NaNs order after every number: a comparison that is a strict weak order whatever the
  // input, so the selection can never misbehave on NaN arguments.
  auto less = [](double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); };
  double* middle = values + count / 2;
  std::nth_element(values, middle, values + count, less);
  return *middle;
}

double Math_Clamp(double x, double lo, double hi) {
  const double m = lo > x ? lo : x;
  return hi < m ? hi : m;
}

double Math_Lerp(double a, double b, double t) { return a + (b - a) * t; }

float Math_PointDistance(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  return F(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

float Math_PointDistance3D(float x1, float y1, float z1, float x2, float y2, float z2) {
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  const float dz = z2 - z1;
  return F(std::sqrt(static_cast<double>(dx * dx + dy * dy + dz * dz)));
}

double Math_DotProduct(double x1, double y1, double x2, double y2) { return x1 * x2 + y1 * y2; }

double Math_DotProduct3D(double x1, double y1, double z1, double x2, double y2, double z2) {
  return x1 * x2 + y1 * y2 + z1 * z2;
}

float Math_DotProductNormalised(float x1, float y1, float x2, float y2) {
  const float len1 = F(std::sqrt(static_cast<double>(x1 * x1 + y1 * y1)));
  const float len2 = F(std::sqrt(static_cast<double>(x2 * x2 + y2 * y2)));
  return (x1 * x2 + y1 * y2) / (len1 * len2);
}

float Math_DotProduct3DNormalised(float x1, float y1, float z1, float x2, float y2, float z2) {
  const float len1 = F(std::sqrt(static_cast<double>(x1 * x1 + y1 * y1 + z1 * z1)));
  const float len2 = F(std::sqrt(static_cast<double>(x2 * x2 + y2 * y2 + z2 * z2)));
  return (x1 * x2 + y1 * y2 + z1 * z2) / (len1 * len2);
}

float Math_AngleDifference(float a, float b) {
  const float d = a - b;
  const float d1 = F(std::fmod(static_cast<double>(d), 360.0));
  const float d2 = F(std::fmod(static_cast<double>(d1 + 540.0f), 360.0));
  return d2 - 180.0f;
}

void Math_SetEpsilon(double x) {
  if (!(x >= 0.0 && x < 1.0)) return;
  // An epsilon of exactly 0 would make every real comparison exact; the smallest
  // accepted tolerance is kept instead.
  MathEpsilon = (x == 0.0) ? 1e-11 : x;
}
