// The quick forms' rows (core/builtin_quick.h).
#include "core/builtin_quick.h"

#include "core/profiler.h"

namespace {
bool TakesNoCall(RValue*, int, RValue*) { return false; }
}  // namespace

BuiltinQuickRow g_BuiltinQuickRows[kBuiltinQuickRows + 1] = {{nullptr, TakesNoCall, nullptr, nullptr}};

bool Function_SetQuickForm(BuiltinFunction function, BuiltinQuickForm quick) {
  if (!function || !quick) return false;
  for (int32_t i = 1; i <= kBuiltinQuickRows; ++i) {
    BuiltinQuickRow& row = g_BuiltinQuickRows[i];
    if (row.function == function || !row.function) {
      const bool same = row.function == function;
      row = BuiltinQuickRow{function, quick, same ? row.numbers : nullptr, same ? row.numbers3 : nullptr};
      Function_RowsChanged();
      return true;
    }
  }
  return false;
}

namespace {
// Sets one of the number forms (`slot` of the row) of `function`'s quick form row.
template <typename Form>
bool SetRowForm(BuiltinFunction function, Form BuiltinQuickRow::*slot, Form form) {
  const int32_t place = Function_QuickFormPlace(function);
  if (place == 0 || !form) return false;
  g_BuiltinQuickRows[place].*slot = form;
  Function_RowsChanged();
  return true;
}
}  // namespace

bool Function_SetNumbersForm(BuiltinFunction function, BuiltinNumbersForm numbers) {
  return SetRowForm(function, &BuiltinQuickRow::numbers, numbers);
}

bool Function_SetNumbers3Form(BuiltinFunction function, BuiltinNumbers3Form numbers3) {
  return SetRowForm(function, &BuiltinQuickRow::numbers3, numbers3);
}

int32_t Function_QuickFormPlace(BuiltinFunction function) {
  for (int32_t i = 1; function && i <= kBuiltinQuickRows; ++i)
    if (g_BuiltinQuickRows[i].function == function) return i;
  return 0;
}

uint32_t Function_QuickStamp(int32_t id) {
  // While the profiler records, every call is to be counted: no call site finds a form.
  if (g_Profiler.active) return g_BuiltinChanges;
  return g_BuiltinChanges | static_cast<uint32_t>(Function_QuickFormPlaceOf(id));
}

int32_t Function_QuickFormPlaceOf(int32_t id) {
  const BuiltinFunctionRow* row = Function_Row(id);
  return row ? Function_QuickFormPlace(row->function) : 0;
}
