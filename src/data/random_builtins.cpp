// The random builtins and their direct entry points: thin layers over the core generator.
#include "data/random_builtins.h"

#include <cmath>

#include "core/builtins.h"
#include "core/random.h"
#include "core/rvalue.h"
#include "data/math_builtin_args.h"
#include "platform/os.h"

int64_t Random_Int64(int64_t m) {
  const uint64_t r1 = Random_Next();
  const uint64_t r2 = Random_Next();
  const int64_t r = int64_t(((r2 & 0x7fffffffu) << 32) | r1);
  // A zero modulus would trap; the builtins never pass it, but the entry point is public.
  if (m == 0) return 0;
  // |INT64_MIN| does not fit: every 63-bit draw is already below it, so it is the draw.
  if (m == INT64_MIN) return -r;
  const int64_t s = m >= 0 ? 1 : -1;
  return (r % (m * s)) * s;
}

double Math_Random(double x) { return Random_Real(1.0) * x; }

double Math_RandomRange(double a, double b) {
  if (b > a) return a + Random_Real(1.0) * (b - a);
  return b + Random_Real(1.0) * (a - b);
}

int64_t Math_IRandom(int64_t n) {
  // The widening step is done in double as the game's translated code expects; far
  // beyond 2^53 that rounds, and the cast back is kept in range.
  const double m = n >= 0 ? double(n) + 1.0 : double(n) - 1.0;
  if (m >= 9223372036854775807.0) return Random_Int64(INT64_MAX);
  if (m <= -9223372036854775808.0) return Random_Int64(INT64_MIN);
  return Random_Int64(int64_t(m));
}

namespace {

// The index goes through a float and floor as the engine always did; with huge counts
// float rounding can reach count, which the builtin clamps and the entry point does not
// need to (a game never passes 2^24 values).
int ChooseIndex(int count) {
  const float f = float(Random_Int(count));
  return int(std::floor(f));
}

}  // namespace

void Math_Choose(RValue* result, int count, RValue** values) {
  RValue_SetReal(result, 0.0);
  if (count <= 0) return;
  int i = ChooseIndex(count);
  if (i >= count) i = count - 1;
  RValue_Assign(result, values[i]);
}

uint32_t Random_Randomize() {
  // Stand-in for the microsecond clock plus the raw counter taken when the clock
  // started: the monotonic clock plus the wall clock, so two runs differ.
  const uint64_t t = uint64_t(os::NowMicros()) + uint64_t(os::WallClockSeconds()) * 1000000u;
  const uint32_t lo = uint32_t(t);
  const uint32_t hi = uint32_t(t >> 32);
  const uint32_t seed = (lo + hi) ^ (lo >> 16) ^ (lo << 16);
  return Random_SetSeed(seed);
}

static BUILTIN(F_Random) {
  NEED_ARGS(1);
  RValue_SetReal(&result, Math_Random(VXGR(arg, 0)));
}

static BUILTIN(F_RandomRange) {
  NEED_ARGS(2);
  const double a = VXGR(arg, 0);
  const double b = VXGR(arg, 1);
  RValue_SetReal(&result, Math_RandomRange(a, b));
}

static BUILTIN(F_IRandom) {
  NEED_ARGS(1);
  const int64_t n = VXGI64(arg, 0);
  // In 64-bit arithmetic; the extreme ends saturate rather than overflow.
  const int64_t m = n >= 0 ? (n == INT64_MAX ? n : n + 1) : (n == INT64_MIN ? n : n - 1);
  RValue_SetReal(&result, double(Random_Int64(m)));
}

static BUILTIN(F_IRandomRange) {
  NEED_ARGS(2);
  const int64_t a = VXGI64(arg, 0);
  const int64_t b = VXGI64(arg, 1);
  const int64_t lo = a < b ? a : b;
  // Wrapping arithmetic: the span of two far-apart int64s does not fit, and the engine
  // always took it modulo 2^64.
  const int64_t d = int64_t(uint64_t(a < b ? b : a) - uint64_t(lo));
  const int64_t m = int64_t(uint64_t(d) + 1u);
  RValue_SetReal(&result, double(int64_t(uint64_t(lo) + uint64_t(Random_Int64(m)))));
}

static BUILTIN(F_Choose) {
  RValue_SetReal(&result, 0.0);
  if (argc <= 0) return;
  int i = ChooseIndex(argc);
  if (i >= argc) i = argc - 1;
  RValue_Assign(&result, &arg[i]);
}

static BUILTIN(F_RandomSetSeed) {
  NEED_ARGS(1);
  Random_SetSeed(VXGU32(arg, 0));
  RValue_SetReal(&result, 0.0);
}

static BUILTIN(F_RandomGetSeed) { RValue_SetReal(&result, double(Random_GetSeed())); }

static BUILTIN(F_Randomize) { RValue_SetReal(&result, double(Random_Randomize())); }

static BUILTIN(F_RandomUseOldVersion) {
  NEED_ARGS(1);
  Random_SetOldVersion(VXGI32(arg, 0) > 0);
  RValue_SetReal(&result, 0.0);
}

void InitRandomFunctions() {
  Function_Add("random", F_Random, 1);
  Function_Add("random_range", F_RandomRange, 2);
  Function_Add("irandom", F_IRandom, 1);
  Function_Add("irandom_range", F_IRandomRange, 2);
  Function_Add("random_use_old_version", F_RandomUseOldVersion, 1);
  Function_Add("random_set_seed", F_RandomSetSeed, 1);
  Function_Add("random_get_seed", F_RandomGetSeed, 0);
  Function_Add("randomize", F_Randomize, 0);
  Function_Add("randomise", F_Randomize, 0);
  Function_Add("choose", F_Choose, FUNCTION_ARGS_ANY);
}
