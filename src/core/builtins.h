// The builtin function registry and the typed argument getters.
//
// Every builtin family registers its functions by name at start-up (Function_Add); the
// row index is the builtin's identifier. Names from the game data become identifiers
// through Function_Find, which also covers scripts (100000 + index) and extension
// functions (500000 + id). A builtin reads its arguments with the VXG* getters, which
// convert or stop with a message naming the builtin being called.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

// The one builtin signature. The result is undefined on entry when called through the table.
typedef void (*BuiltinFunction)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* arg);

// Declares or defines a builtin with that signature: `static BUILTIN(F_DrawSprite) { ... }`.
// A family defines its builtins and registers their rows in the same file.
#define BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* arg)

// Identifier spaces.
constexpr int32_t FUNCTION_ID_SCRIPT_BASE = 100000;
constexpr int32_t FUNCTION_ID_SCRIPT_EXECUTE = 499999;   // bytecode runs only
constexpr int32_t FUNCTION_ID_EXTENSION_BASE = 500000;
constexpr int32_t FUNCTION_ARGS_ANY = -1;

struct BuiltinFunctionRow {
  char* name;             // a copy of the registered name, any length
  BuiltinFunction function;
  int32_t argumentCount;  // FUNCTION_ARGS_ANY for any number
  int32_t reserved;       // -1
};

void Function_Add(const char* name, BuiltinFunction function, int32_t argumentCount);
// The first row named `name` gets the new function; nothing when absent.
void Function_Replace(const char* name, BuiltinFunction function);
// Script, then extension function, then "script_execute" (bytecode), then builtins in
// registration order, exactly and with regard to case. -1 and false when not found.
bool Function_Find(const char* name, int32_t* id);
// Fills the outs for 0 <= id < count; leaves them unchanged otherwise.
void Function_GetRow(int32_t id, const char** name, BuiltinFunction* function, int32_t* argumentCount);
int32_t Function_Count();
void Function_Free();
// Calls builtin `id` on *args[0..argc) (no references taken): in place when the values lie
// side by side (args[i] == args[0] + i), else on bitwise copies laid side by side; result
// is released and made undefined first. An id outside the table leaves result undefined.
RValue& Function_CallBuiltin(CInstance* self, CInstance* other, RValue& result, int argc, int32_t id,
                             RValue** args);
// The registry's rows and the builtin being called, read inline by the interpreter's call
// path; only the registry changes them.
struct BuiltinTable {
  BuiltinFunctionRow* rows = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};
extern BuiltinTable g_BuiltinTable;
extern const BuiltinFunctionRow* g_BuiltinCurrent;
// The builtin being called through the table (its name appears in getter messages).
inline const BuiltinFunctionRow* Function_Current() { return g_BuiltinCurrent; }
// The row of builtin `id`, null outside the table (the interpreter calls rows directly).
// A row's address holds until the next registration (the table may move then).
inline const BuiltinFunctionRow* Function_Row(int32_t id) {
  return id >= 0 && id < g_BuiltinTable.count ? &g_BuiltinTable.rows[id] : nullptr;
}
// For the interpreter's own call paths: set for a call, restore afterwards.
inline const BuiltinFunctionRow* Function_SetCurrent(const BuiltinFunctionRow* row) {
  const BuiltinFunctionRow* previous = g_BuiltinCurrent;
  g_BuiltinCurrent = row;
  return previous;
}

// A builtin held by a lower family for a higher layer, called in a program linked without
// that layer: reports the builtin being called ("<name>()", see Service_Unsupported) once
// per name. Rows that answer a value of their own call this first.
void Builtin_ReportUnsupported();
// The row of such a builtin when nothing better than 0 can be answered: reports itself
// once and answers 0.
BUILTIN(F_Unsupported);
// The name and registered argument count of such a row.
struct WaitingBuiltinRow {
  const char* name;
  int32_t argumentCount;
};
// Registers each row with F_Unsupported, in order, so that its id is already the one the
// owning layer's function takes over later.
void Function_AddWaiting(const WaitingBuiltinRow* rows, int count);

// ---- typed argument getters (index is zero-based) --------------------------------------
bool VXGB(RValue* arg, int index);
float VXGF(RValue* arg, int index);
int32_t VXGI32(RValue* arg, int index);
int64_t VXGI64(RValue* arg, int index);
intptr_t VXGPtr(RValue* arg, int index);
double VXGR(RValue* arg, int index);
const char* VXGS(RValue* arg, int index);   // valid until the end of the frame
uint32_t VXGU32(RValue* arg, int index);
