// The vertex-format, vertex-buffer and "3D.." families beside the graphics family, as a
// version-2 game registers them, plus argument helpers for the builtins that take arrays
// and texts. Registered once per process: a family already in the table is not added again.
#pragma once
#include <string>
#include <vector>

#include "draw/gpu_functions.h"
#include "draw/vertex_buffer.h"
#include "draw/vertex_format.h"
#include "draw_fixture.h"

namespace drawtest {

inline void EnsureDrawFamilies() {
  EnsureGraphicRegistered();
  int32_t id = -1;
  if (!Function_Find("vertex_format_begin", &id)) InitVertexFormatFunctions();
  if (!Function_Find("vertex_create_buffer", &id)) InitVertexBufferFunctions();
  if (!Function_Find("gpu_set_fog", &id)) Init3DFunctionsFor(true);
}

// A one-row array of reals.
inline RValue Array(const std::vector<double>& values) {
  RValue v;
  RValue_MakeUndefined(&v);
  RValue_MakeRealArray(&v, int(values.size()), values.data());
  return v;
}

// Calls `name` with the values given (taken over: released here); the result is the
// caller's.
inline RValue CallValues(const char* name, std::vector<RValue> args) {
  RValue r = testsupport::CallBuiltin(name, args);
  for (RValue& a : args) RValue_Free(&a);
  return r;
}

// The reals of a one-row array result (released here); empty when it is not one.
inline std::vector<double> Reals(RValue r) {
  std::vector<double> out;
  if (r.Kind() == VALUE_ARRAY && r.arr && r.arr->rowCount > 0)
    for (int i = 0; i < r.arr->rows[0].length; ++i) out.push_back(RValue_ToReal(&r.arr->rows[0].items[i]));
  RValue_Free(&r);
  return out;
}

// A vertex format of the fixed adds named (without their "vertex_format_add_" prefix);
// its id.
inline int32_t MakeFormat(const std::vector<std::string>& adds) {
  RValue r = Call("vertex_format_begin", {});
  RValue_Free(&r);
  for (const std::string& a : adds) {
    r = Call(("vertex_format_add_" + a).c_str(), {});
    RValue_Free(&r);
  }
  return int32_t(CallReal("vertex_format_end", {}));
}

// Whether the last error report carries `text`.
inline bool Reported(const ErrorLog& errors, const std::string& text) {
  return errors.Last().find(text) != std::string::npos;
}

// Calls a builtin for its side effects only.
inline void Do(const char* name, std::vector<double> args) {
  RValue r = Call(name, std::move(args));
  RValue_Free(&r);
}

}  // namespace drawtest
