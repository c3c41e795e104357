// The quick forms' rows (core/builtin_quick.h).
#include "core/builtin_quick.h"

BuiltinQuickRow g_BuiltinQuickRows[kBuiltinQuickRows];

bool Function_SetQuickForm(BuiltinFunction function, BuiltinQuickForm quick) {
  if (!function || !quick) return false;
  for (BuiltinQuickRow& row : g_BuiltinQuickRows) {
    if (row.function == function || !row.function) {
      row = BuiltinQuickRow{function, quick};
      return true;
    }
  }
  return false;
}

int32_t Function_QuickFormPlace(BuiltinFunction function) {
  for (int32_t i = 0; function && i < kBuiltinQuickRows; ++i)
    if (g_BuiltinQuickRows[i].function == function) return i + 1;
  return 0;
}
