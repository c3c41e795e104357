// Type tests and conversions. The is_* tests compare the whole kind word, flag bits
// included: a value carrying a container mark in its top byte is none of these kinds,
// while typeof and the conversions look at the kind alone.
#include "data/typeof_builtins.h"

#include <cmath>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "data/math_builtin_args.h"

namespace {

template <uint32_t Kind>
void IsKind(RValue& result, CInstance*, CInstance*, int argc, RValue* arg) {
  NEED_ARGS(1);
  RValue_SetReal(&result, arg[0].kind == Kind ? 1.0 : 0.0);
}

// Reads argument 0 as a number without any error: a value the getter refuses reads as 0.
double QuietReal(RValue* arg) {
  const bool quiet = g_Error.quiet;
  const bool flag = g_Error.errorFlag;
  g_Error.quiet = true;
  const double d = VXGR(arg, 0);
  g_Error.quiet = quiet;
  g_Error.errorFlag = flag;
  return d;
}

}  // namespace

static BUILTIN(F_IsNaN) {
  NEED_ARGS(1);
  RValue_SetReal(&result, std::isnan(QuietReal(arg)) ? 1.0 : 0.0);
}

static BUILTIN(F_IsInfinity) {
  NEED_ARGS(1);
  RValue_SetReal(&result, std::isinf(QuietReal(arg)) ? 1.0 : 0.0);
}

static BUILTIN(F_TypeOf) {
  NEED_ARGS(1);
  RValue_SetString(&result, RValue_KindName(&arg[0]));
}

static BUILTIN(F_Real) {
  NEED_ARGS(1);
  const double d = arg[0].Kind() == VALUE_NUMBER ? arg[0].real : RValue_ToReal(&arg[0]);
  RValue_SetReal(&result, d);
}

static BUILTIN(F_Bool) {
  NEED_ARGS(1);
  RValue_SetBool(&result, RValue_ToBool(&arg[0]));
}

static BUILTIN(F_Int64) {
  NEED_ARGS(1);
  RValue_SetInt64(&result, RValue_ToInt64(&arg[0]));
}

static BUILTIN(F_Ptr) {
  NEED_ARGS(1);
  RValue_SetPtr(&result, reinterpret_cast<void*>(RValue_ToPointer(&arg[0])));
}

void InitTypeFunctions() {
  Function_Add("is_bool", IsKind<VALUE_BOOL>, 1);
  Function_Add("is_real", IsKind<VALUE_NUMBER>, 1);
  Function_Add("is_string", IsKind<VALUE_STRING>, 1);
  Function_Add("is_array", IsKind<VALUE_ARRAY>, 1);
  Function_Add("is_undefined", IsKind<VALUE_UNDEFINED>, 1);
  Function_Add("is_int32", IsKind<VALUE_INT32>, 1);
  Function_Add("is_int64", IsKind<VALUE_INT64>, 1);
  Function_Add("is_ptr", IsKind<VALUE_PTR>, 1);
  Function_Add("is_vec3", IsKind<VALUE_VEC3>, 1);
  Function_Add("is_vec4", IsKind<VALUE_VEC4>, 1);
  Function_Add("is_matrix", IsKind<VALUE_VEC44>, 1);
  Function_Add("is_nan", F_IsNaN, 1);
  Function_Add("is_infinity", F_IsInfinity, 1);
  Function_Add("typeof", F_TypeOf, 1);
  Function_Add("real", F_Real, 1);
  Function_Add("bool", F_Bool, 1);
  Function_Add("int64", F_Int64, 1);
  Function_Add("ptr", F_Ptr, 1);
}
