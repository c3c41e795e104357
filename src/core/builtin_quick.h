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
struct BuiltinQuickRow {
  BuiltinFunction function;
  BuiltinQuickForm quick;
};
constexpr int32_t kBuiltinQuickRows = 16;
// Read inline by the interpreter; only Function_SetQuickForm changes it.
extern BuiltinQuickRow g_BuiltinQuickRows[kBuiltinQuickRows];
// Gives builtin `function` its quick form (replacing one it had); false for a null one
// or when all rows are taken. The rows name functions, not identifiers: they hold
// whatever the numbering.
bool Function_SetQuickForm(BuiltinFunction function, BuiltinQuickForm quick);
// 1 + the row of `function`'s quick form, 0 when it has none.
int32_t Function_QuickFormPlace(BuiltinFunction function);
