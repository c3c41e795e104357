// Typed stack items to values, and the script-object conversions the opcodes use in their
// ECMAScript-style modes.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "core/script_objects.h"
#include "core/variables.h"
#include "vm/vm_internal.h"

uint8_t* VM_PopTyped(RValue* out, uint32_t type, uint8_t* sp) {
  switch (type) {
    case VMT_DOUBLE: RValue_MakeReal(out, LoadD(sp)); return sp + 8;
    case VMT_FLOAT: RValue_MakeReal(out, LoadF(sp)); return sp + 4;
    case VMT_INT:
    case VMT_ENUM: RValue_MakeReal(out, LoadI(sp)); return sp + 4;
    case VMT_LONG: RValue_MakeReal(out, static_cast<double>(LoadL(sp))); return sp + 8;
    case VMT_BOOL: RValue_MakeBool(out, LoadI(sp) != 0); return sp + 4;
    case VMT_VAR: *out = LoadV(sp); return sp + 16;
    case VMT_STRING:
    case VMT_DEBUG_STRING: {
      RefString* s = VMStr_Take(LoadU(sp));
      out->bits = 0;
      out->str = s;
      out->flags = 0;
      out->kind = VALUE_STRING;
      return sp + 4;
    }
    case VMT_UNSET: RValue_MakeUndefined(out); return sp;
    default: return sp;
  }
}

void VM_FreeTyped(uint32_t type, uint8_t* sp) {
  if (type == VMT_STRING || type == VMT_DEBUG_STRING) {
    VMStr_Release(LoadU(sp));
  } else if (type == VMT_VAR) {
    RValue v = LoadV(sp);
    RValue_Free(&v);
  }
}

const char* VM_VariableName(VMExec* vm, int32_t target, int32_t id) {
  const char* n = Code_Variable_GetName(vm ? VM_UnitName(vm) : nullptr, target, id);
  return n ? n : "<unknown variable>";
}

// ---- script-object conversions ----------------------------------------------------------------
// Primitives follow the ECMAScript rules here; objects go through the script-object
// runtime's rows.
bool VMJS_ToNumber(const RValue* v, double* out) {
  switch (v->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL: *out = v->real; return true;
    case VALUE_INT32: *out = v->v32; return true;
    case VALUE_INT64: *out = static_cast<double>(v->v64); return true;
    case VALUE_STRING: *out = String_ToNumberJS(RValue_GetCString(v)); return true;
    case VALUE_UNDEFINED: *out = std::nan(""); return true;
    case VALUE_NULL: *out = 0.0; return true;
    case VALUE_OBJECT: {
      RValue r;
      RValue_MakeUnset(&r);
      g_ScriptObjects.toNumber(&r, v);
      if (r.Kind() == VALUE_NUMBER) {
        *out = r.real;
        return true;
      }
      RValue_Free(&r);
      return false;
    }
    default: return false;
  }
}

bool VMJS_ToBoolean(const RValue* v) {
  switch (v->Kind()) {
    case VALUE_NUMBER: return v->real != 0.0 && !std::isnan(v->real);
    case VALUE_BOOL: return v->real != 0.0;
    case VALUE_INT32: return v->v32 != 0;
    case VALUE_INT64: return v->v64 != 0;
    case VALUE_STRING: {
      const char* t = RValue_GetCString(v);
      return t && *t;
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL:
    case VALUE_UNSET: return false;
    case VALUE_PTR: return v->ptr != nullptr;
    default: return true;
  }
}

namespace {

std::string NumberText(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  if (d == 0) return "0";
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
  return std::string(buffer, r.ptr);
}

}  // namespace

bool VMJS_ToString(const RValue* v, std::string* out) {
  switch (v->Kind()) {
    case VALUE_STRING: {
      const char* t = RValue_GetCString(v);
      *out = t ? t : "";
      return true;
    }
    case VALUE_NUMBER: *out = NumberText(v->real); return true;
    case VALUE_BOOL: *out = v->real != 0.0 ? "true" : "false"; return true;
    case VALUE_INT32: *out = std::to_string(v->v32); return true;
    case VALUE_INT64: *out = std::to_string(v->v64); return true;
    case VALUE_UNDEFINED: *out = "undefined"; return true;
    case VALUE_NULL: *out = "null"; return true;
    case VALUE_UNSET: return false;
    default: {
      StringBuilder sb;
      RValue_ToString(&sb, v);
      *out = StringBuilder_Text(&sb);
      StringBuilder_Free(&sb);
      return true;
    }
  }
}

bool VMJS_ToInt32(const RValue* v, int32_t* out) {
  uint32_t u;
  if (!VMJS_ToUint32(v, &u)) return false;
  *out = static_cast<int32_t>(u);
  return true;
}

bool VMJS_ToUint32(const RValue* v, uint32_t* out) {
  double d;
  if (!VMJS_ToNumber(v, &d)) return false;
  if (std::isnan(d) || std::isinf(d)) {
    *out = 0;
    return true;
  }
  const double m = std::fmod(std::trunc(d), 4294967296.0);
  *out = static_cast<uint32_t>(static_cast<int64_t>(m < 0 ? m + 4294967296.0 : m));
  return true;
}

bool VMJS_IsPrimitiveString(const RValue* v) { return v->Kind() == VALUE_STRING; }

namespace {

bool IsNumeric(uint32_t k) { return k == VALUE_NUMBER || k == VALUE_INT32 || k == VALUE_INT64; }
bool IsNullish(uint32_t k) { return k == VALUE_UNDEFINED || k == VALUE_NULL; }

bool SameText(const RValue* a, const RValue* b) {
  const char* x = RValue_GetCString(a);
  const char* y = RValue_GetCString(b);
  return std::strcmp(x ? x : "", y ? y : "") == 0;
}

}  // namespace

bool VMJS_StrictEquals(const RValue* a, const RValue* b) {
  const uint32_t ka = a->Kind(), kb = b->Kind();
  if (IsNumeric(ka) && IsNumeric(kb)) {
    double x = 0, y = 0;
    VMJS_ToNumber(a, &x);
    VMJS_ToNumber(b, &y);
    return x == y;
  }
  if (ka != kb) return false;
  switch (ka) {
    case VALUE_UNDEFINED:
    case VALUE_NULL: return true;
    case VALUE_BOOL: return a->real == b->real;
    case VALUE_STRING: return SameText(a, b);
    default: return a->ptr == b->ptr;
  }
}

bool VMJS_AbstractEquals(const RValue* a, const RValue* b) {
  const uint32_t ka = a->Kind(), kb = b->Kind();
  if (IsNullish(ka) || IsNullish(kb)) return IsNullish(ka) && IsNullish(kb);
  if (ka == kb || (IsNumeric(ka) && IsNumeric(kb))) return VMJS_StrictEquals(a, b);
  if (ka == VALUE_OBJECT || kb == VALUE_OBJECT || ka == VALUE_ARRAY || kb == VALUE_ARRAY) return false;
  double x, y;
  if (!VMJS_ToNumber(a, &x) || !VMJS_ToNumber(b, &y)) return false;
  return x == y;
}

int VMJS_LessThan(const RValue* x, const RValue* y) {
  if (x->Kind() == VALUE_STRING && y->Kind() == VALUE_STRING) {
    const char* a = RValue_GetCString(x);
    const char* b = RValue_GetCString(y);
    return std::strcmp(a ? a : "", b ? b : "") < 0 ? 1 : 0;
  }
  double a, b;
  if (!VMJS_ToNumber(x, &a) || !VMJS_ToNumber(y, &b)) return -1;
  if (std::isnan(a) || std::isnan(b)) return -1;
  return a < b ? 1 : 0;
}
