// The builtin function registry and the typed argument getters.
#include "core/builtins.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/error.h"
#include "core/extension_functions.h"
#include "core/loaded_game.h"
#include "core/rvalue.h"
#include "core/rvalue_internal.h"
#include "core/script_objects.h"
#include "core/service_table.h"

BuiltinTable g_BuiltinTable;
const BuiltinFunctionRow* g_BuiltinCurrent = nullptr;

namespace {

BuiltinTable& g_table = g_BuiltinTable;
const BuiltinFunctionRow*& g_current = g_BuiltinCurrent;

constexpr int32_t kGrowRows = 500;

}  // namespace

void Function_Add(const char* name, BuiltinFunction function, int32_t argumentCount) {
  if (g_table.count >= g_table.capacity) {
    g_table.capacity += kGrowRows;
    auto* rows = static_cast<BuiltinFunctionRow*>(
        std::realloc(g_table.rows, sizeof(BuiltinFunctionRow) * size_t(g_table.capacity)));
    if (!rows) std::abort();
    g_table.rows = rows;
  }
  BuiltinFunctionRow& row = g_table.rows[g_table.count++];
  row.name = String_Duplicate(name ? name : "");
  row.function = function;
  row.argumentCount = argumentCount;
  row.reserved = -1;
}

void Function_Replace(const char* name, BuiltinFunction function) {
  if (!name) return;
  for (int32_t i = 0; i < g_table.count; ++i) {
    if (std::strcmp(g_table.rows[i].name, name) == 0) {
      g_table.rows[i].function = function;
      return;
    }
  }
}

bool Function_Find(const char* name, int32_t* id) {
  *id = -1;
  if (!name || !*name) return false;
  const int32_t index = g_LoadedGame.scriptFind(name);
  if (index >= 0) {
    *id = FUNCTION_ID_SCRIPT_BASE + index;
    return true;
  }
  const int32_t ext = g_ExtensionFunctions.findFunction(name);
  if (ext >= 0) {
    *id = FUNCTION_ID_EXTENSION_BASE + ext;
    return true;
  }
  const bool nativeCode = g_LoadedGame.nativeCode();
  if (!nativeCode && std::strcmp(name, "script_execute") == 0) {
    *id = FUNCTION_ID_SCRIPT_EXECUTE;
    return true;
  }
  for (int32_t i = 0; i < g_table.count; ++i) {
    if (std::strcmp(g_table.rows[i].name, name) == 0) {
      *id = i;
      return true;
    }
  }
  return false;
}

void Function_GetRow(int32_t id, const char** name, BuiltinFunction* function, int32_t* argumentCount) {
  if (id < 0 || id >= g_table.count) return;
  const BuiltinFunctionRow& row = g_table.rows[id];
  if (name) *name = row.name;
  if (function) *function = row.function;
  if (argumentCount) *argumentCount = row.argumentCount;
}

int32_t Function_Count() { return g_table.count; }

void Function_Free() {
  for (int32_t i = 0; i < g_table.count; ++i) String_Free(g_table.rows[i].name);
  std::free(g_table.rows);
  g_table = BuiltinTable{};
  g_current = nullptr;
}

void Builtin_ReportUnsupported() {
  std::string name = g_current && g_current->name ? g_current->name : "<unknown builtin>";
  name += "()";
  Service_Unsupported(name.c_str());
}

void F_Unsupported(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Builtin_ReportUnsupported();
  RValue_SetReal(&Result, 0.0);
}

void Function_AddWaiting(const WaitingBuiltinRow* rows, int count) {
  for (int i = 0; i < count; ++i) Function_Add(rows[i].name, F_Unsupported, rows[i].argumentCount);
}

RValue& Function_CallBuiltin(CInstance* self, CInstance* other, RValue& result, int argc, int32_t id,
                             RValue** args) {
  RValue_Free(&result);
  RValue_MakeUndefined(&result);
  if (id < 0 || id >= g_table.count || !g_table.rows[id].function) return result;
  if (argc < 0) argc = 0;
  // Arguments already side by side (the usual case: an array of values made for the call)
  // are passed where they are, as the interpreter passes its stack; others as bitwise
  // copies side by side (the builtin reads its arguments and must not release them).
  bool together = argc > 0 && args[0];
  for (int i = 1; together && i < argc; ++i) together = args[i] == args[0] + i;
  constexpr int kInline = 16;
  alignas(RValue) unsigned char inlineStorage[kInline * sizeof(RValue)];
  RValue* inlineArgs = reinterpret_cast<RValue*>(inlineStorage);
  RValue* copies = inlineArgs;
  if (together) {
    copies = args[0];
  } else {
    if (argc > kInline) copies = static_cast<RValue*>(std::malloc(sizeof(RValue) * size_t(argc)));
    if (!copies) std::abort();
    for (int i = 0; i < argc; ++i) std::memcpy(static_cast<void*>(&copies[i]), args[i], sizeof(RValue));
  }
  const BuiltinFunctionRow* saved = Function_SetCurrent(&g_table.rows[id]);
  // The function is read before the call: a builtin that registers others may move the table.
  BuiltinFunction fn = g_table.rows[id].function;
  fn(result, self, other, argc, copies);
  g_current = saved;
  if (!together && copies != inlineArgs) std::free(copies);
  return result;
}

// ---- typed argument getters ------------------------------------------------------------
namespace {

const char* CurrentName() { return g_current && g_current->name ? g_current->name : "<unknown>"; }

void WrongKind(const RValue* arg, int index, const char* expecting) {
  Error_Fatal("%s argument %d incorrect type (%s) expecting a %s", CurrentName(), index + 1, RValue_KindName(arg),
              expecting);
}

bool DigitLed(const RValue* v) {
  return v->str && v->str->text && v->str->text[0] >= '0' && v->str->text[0] <= '9';
}

// ECMAScript ToNumber of a string or object argument.
double ToNumberJS(const RValue* v) {
  if (v->Kind() == VALUE_STRING) return String_ToNumberJS(v->str ? v->str->text : "");
  // Objects convert through the script-object runtime's row (NaN without the runtime).
  RValue r;
  RValue_MakeUnset(&r);
  g_ScriptObjects.toNumber(&r, v);
  double d = r.Kind() == VALUE_NUMBER ? r.real : NAN;
  RValue_Free(&r);
  return d;
}

// The value a string or object argument gives a numeric getter; false for a wrong kind.
bool ScriptNumber(const RValue* v, double* out) {
  const uint32_t k = v->Kind();
  if (k == VALUE_STRING) {
    if (!DigitLed(v)) return false;
  } else if (k != VALUE_OBJECT) {
    return false;
  }
  *out = ToNumberJS(v);
  return true;
}

}  // namespace

bool VXGB(RValue* arg, int index) {
  const RValue* v = &arg[index];
  switch (v->Kind()) {
    case VALUE_NUMBER: return v->real > 0.5;
    case VALUE_BOOL: return v->real != 0.0;
    case VALUE_INT32: return v->v32 > 0;
    case VALUE_INT64: return v->v64 > 0;
    case VALUE_UNDEFINED: return false;
    default: WrongKind(v, index, "Number (VXGB)"); return false;
  }
}

float VXGF(RValue* arg, int index) {
  const RValue* v = &arg[index];
  switch (v->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      return float(v->real);
    case VALUE_INT32: return float(v->v32);
    case VALUE_INT64: return float(double(v->v64));
    default: {
      double d;
      if (ScriptNumber(v, &d)) return float(d);
      WrongKind(v, index, "Number (VXGF)");
      return 0.0f;
    }
  }
}

int32_t VXGI32(RValue* arg, int index) {
  const RValue* v = &arg[index];
  switch (v->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      return int32_t(Real_TruncToInt64(v->real));
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return int32_t(v->v64);
    default: {
      double d;
      if (!ScriptNumber(v, &d)) {
        WrongKind(v, index, "Number (VXGI32)");
        return 0;
      }
      if (std::isnan(d)) {
        if (v->Kind() == VALUE_STRING) {
          Error_Fatal("%s argument %d unable to convert to integer from provided string (%s), result is nan",
                      CurrentName(), index + 1, v->str->text);
        } else {
          Error_Fatal("%s argument %d unable to convert to integer, result is nan", CurrentName(), index + 1);
        }
        return 0;
      }
      return int32_t(Real_TruncToInt64(d));
    }
  }
}

int64_t VXGI64(RValue* arg, int index) {
  const RValue* v = &arg[index];
  switch (v->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      return Real_TruncToInt64(v->real);
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return v->v64;
    default: {
      double d;
      if (ScriptNumber(v, &d)) return Real_TruncToInt64(d);
      WrongKind(v, index, "Number");
      return 0;
    }
  }
}

intptr_t VXGPtr(RValue* arg, int index) {
  const RValue* v = &arg[index];
  switch (v->Kind()) {
    case VALUE_NUMBER: return intptr_t(Real_TruncToInt64(v->real));
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return intptr_t(v->v64);
    case VALUE_PTR: return intptr_t(v->ptr);
    default: WrongKind(v, index, "Number or Pointer"); return -1;
  }
}

double VXGR(RValue* arg, int index) {
  const RValue* v = &arg[index];
  switch (v->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      return v->real;
    case VALUE_INT32: return double(v->v32);
    case VALUE_INT64: return double(v->v64);
    default: {
      double d;
      if (ScriptNumber(v, &d)) return d;
      WrongKind(v, index, "Number (VXGR)");
      return 0.0;
    }
  }
}

const char* VXGS(RValue* arg, int index) {
  const RValue* v = &arg[index];
  switch (v->Kind()) {
    case VALUE_STRING: return v->str && v->str->text ? v->str->text : "";
    case VALUE_NUMBER:
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_OBJECT:
      return RValue_ToTempString(v);
    default: WrongKind(v, index, "String (VXGS)"); return "";
  }
}

uint32_t VXGU32(RValue* arg, int index) {
  const RValue* v = &arg[index];
  switch (v->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      return uint32_t(Real_TruncToInt64(v->real));
    case VALUE_INT32: return uint32_t(v->v32);
    case VALUE_INT64: return uint32_t(v->v64);
    default: {
      double d;
      if (ScriptNumber(v, &d)) return uint32_t(Real_TruncToInt64(d));
      WrongKind(v, index, "Number (VXGU32)");
      return 0;
    }
  }
}
