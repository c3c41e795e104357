// Quick forms of builtins: the interpreter's loop runs one in place of the builtin's call
// when the builtin has one and the call is its common case.
#pragma once
#include <cstdint>

#include "core/builtins.h"

// A builtin may have a quick form for the interpreter's loop: it does the whole call in the
// common case and answers true, or answers false having changed nothing, and the builtin
// itself runs. It runs outside the call's bookkeeping (no stack-trace entry, no current
// builtin, the collector's root as the caller left it), so it reports no error, runs no
// script code, takes no temporary text and copies no array or object. `args` lie 8-byte
// aligned side by side and stay as they are (the caller releases them); `result` is raw
// storage, written when it answers true and only after the form's last read of `args`:
// when no argument holds anything to release, it is the last argument's own cell.
typedef bool (*BuiltinQuickForm)(RValue* result, int argc, RValue* args);
// A builtin with a quick form may also have one for a call of two plain numbers (kind
// VALUE_NUMBER), its first and second arguments, which the loop hands over as they lie in
// its locals: the quick form's contract, the result written to `result` only when it
// answers true. One that answers false leaves the call to the quick form, then the builtin.
typedef bool (*BuiltinNumbersForm)(RValue* result, double first, double second);
// The same for a call of three plain numbers (the loop's two locals and a number under them).
typedef bool (*BuiltinNumbers3Form)(RValue* result, double first, double second, double third);
struct BuiltinQuickRow {
  BuiltinFunction function;
  BuiltinQuickForm quick;
  BuiltinNumbersForm numbers;    // null: none
  BuiltinNumbers3Form numbers3;  // null: none
};
constexpr int32_t kBuiltinQuickRows = 16;
// By place (see Function_QuickFormPlace): row 0 stands for "no quick form", a form that
// takes no call, so that a place read from a stamp needs no test of its own. Read inline by
// the interpreter; only Function_SetQuickForm changes it.
extern BuiltinQuickRow g_BuiltinQuickRows[kBuiltinQuickRows + 1];
// Gives builtin `function` its quick form (replacing one it had); false for a null one
// or when all rows are taken. The rows name functions, not identifiers: they hold
// whatever the numbering.
bool Function_SetQuickForm(BuiltinFunction function, BuiltinQuickForm quick);
// Gives builtin `function`, which has a quick form, its form for two plain numbers
// (replacing one it had); false when it has no quick form or `numbers` is null.
bool Function_SetNumbersForm(BuiltinFunction function, BuiltinNumbersForm numbers);
bool Function_SetNumbers3Form(BuiltinFunction function, BuiltinNumbers3Form numbers3);
// The row of `function`'s quick form (1 .. kBuiltinQuickRows), 0 when it has none.
int32_t Function_QuickFormPlace(BuiltinFunction function);

// What a call site keeps of the quick form of the builtin it calls: the place of the form
// (the low kQuickPlaceBits bits) and the registry's change count when it was found
// (g_BuiltinChanges, which every writer of a builtin row or a quick-form row moves). A
// stamp equal to the count in its count bits still names the form of the function the row
// holds now; any other must be found again (Function_QuickStamp).
constexpr int kQuickPlaceBits = 5;
static_assert(kBuiltinQuickRows < (1 << kQuickPlaceBits) && (uint32_t{1} << kQuickPlaceBits) == kBuiltinChangeStep);
[[gnu::always_inline]] inline bool Function_StampIsCurrent(uint32_t stamp) {
  return (stamp ^ g_BuiltinChanges) < kBuiltinChangeStep;
}
[[gnu::always_inline]] inline int32_t Function_StampPlace(uint32_t stamp) {
  return static_cast<int32_t>(stamp & (kBuiltinChangeStep - 1));
}
// The stamp for builtin `id` now: the place of its row's function's quick form (0 for none,
// an id outside the table or a row with no function, and for every builtin while the
// profiler records: turning it on or off moves g_BuiltinChanges, so a call site finds its
// stamp again at its next call and the profiler counts every call in between).
uint32_t Function_QuickStamp(int32_t id);
// The place of the quick form of builtin `id`'s row's function, profiler or not (0: none).
int32_t Function_QuickFormPlaceOf(int32_t id);
