// The builtin function registry and the typed argument getters.
//
// Every builtin's identifier is fixed by its place in one ordered list of names
// (core/builtin_names.h); each family binds its functions to their names at start-up
// (Function_Add), in any order. Names from the game data become identifiers through
// Function_Find, which also covers scripts (100000 + index) and extension functions
// (500000 + id). A builtin reads its arguments with the VXG* getters, which convert or stop
// with a message naming the builtin being called.
#pragma once
#include <cstdint>
#include <string>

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
  char* name;             // a copy of the listed name, any length
  BuiltinFunction function;  // null until a family binds the name
  int32_t argumentCount;  // FUNCTION_ARGS_ANY for any number
  int32_t reserved;       // -1
};

// The games a listed name is a builtin of: version-2 games lack a few legacy builtins and
// have some of their own, so the two number the rows after those differently.
enum BuiltinGames : uint8_t { BUILTIN_GAMES_ALL, BUILTIN_GAMES_LEGACY, BUILTIN_GAMES_VERSION2 };

// Chooses the numbering of the game being loaded. Rows already bound keep their names and
// take that numbering's identifiers; one whose name is not a builtin of those games is
// dropped as a fault. Until it is chosen (at start and after Function_Free) every listed
// name has a row, numbered by its place in the whole list: programs that bind families by
// hand, without a game, may bind the builtins of both kinds.
void Function_SetLayout(bool version2);
bool Function_LayoutIsVersion2();
// The listed names of the current numbering: identifiers 0 .. Function_ListedCount() - 1.
int32_t Function_ListedCount();

// Binds the listed builtin `name` to `function`. A name that is not listed for the current
// numbering, or one bound already, is a fault: the binding is refused and recorded (see
// Function_BindFaults; the registration test fails on any). Tests that bind a family again
// in one process keep its first binding.
void Function_Add(const char* name, BuiltinFunction function, int32_t argumentCount);
// Adds a row after the listed ones for a builtin of the program's own (a test's, a tool's;
// its identifier moves when the numbering changes); a listed name or one added already is a
// fault as above.
void Function_AddExtra(const char* name, BuiltinFunction function, int32_t argumentCount);
// The binding faults since the last Function_Free, one line each; "" when there were none.
std::string Function_BindFaults();
// Script, then extension function, then "script_execute" (bytecode), then bound builtins
// and extra rows, exactly and with regard to case. -1 and false when not found.
bool Function_Find(const char* name, int32_t* id);
// Fills the outs for 0 <= id < count; leaves them unchanged otherwise (an unbound row gives
// its name and a null function).
void Function_GetRow(int32_t id, const char** name, BuiltinFunction* function, int32_t* argumentCount);
// The rows: the current numbering's listed ones (once anything is bound) and the extra ones.
int32_t Function_Count();
// The rows with a function.
int32_t Function_BoundCount();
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
// Moves whenever a builtin row may have changed (a renumbering, a binding, a new row, the
// registry freed) or a quick form (core/builtin_quick.h): what was found from the rows
// under another value may be stale. It moves in steps of kBuiltinChangeStep, leaving the
// low bits free for what a finder keeps beside it.
constexpr uint32_t kBuiltinChangeStep = 32;
extern uint32_t g_BuiltinChanges;
inline void Function_RowsChanged() { g_BuiltinChanges += kBuiltinChangeStep; }
extern const BuiltinFunctionRow* g_BuiltinCurrent;
// The builtin being called through the table (its name appears in getter messages).
inline const BuiltinFunctionRow* Function_Current() { return g_BuiltinCurrent; }
// The row of builtin `id`, null outside the table (the interpreter calls rows directly).
// A row's address holds until the numbering changes or an extra row is added (the table
// may move then).
inline const BuiltinFunctionRow* Function_Row(int32_t id) {
  return id >= 0 && id < g_BuiltinTable.count ? &g_BuiltinTable.rows[id] : nullptr;
}
// For the interpreter's own call paths: set for a call, restore afterwards.
inline const BuiltinFunctionRow* Function_SetCurrent(const BuiltinFunctionRow* row) {
  const BuiltinFunctionRow* previous = g_BuiltinCurrent;
  g_BuiltinCurrent = row;
  return previous;
}

// ---- typed argument getters (index is zero-based) --------------------------------------
bool VXGB(RValue* arg, int index);
float VXGF(RValue* arg, int index);
int32_t VXGI32(RValue* arg, int index);
int64_t VXGI64(RValue* arg, int index);
intptr_t VXGPtr(RValue* arg, int index);
double VXGR(RValue* arg, int index);
const char* VXGS(RValue* arg, int index);   // valid until the end of the frame
uint32_t VXGU32(RValue* arg, int index);
