// The in-place element store of script arrays, open to the hot callers (the array store
// itself and the interpreter's element pop) so its common case inlines into them.
#pragma once
#include "core/rvalue.h"

// Grows a row to `length` elements (capacity by half again); the new elements are the
// number 0.
void RefArrayRow_Grow(RefArrayRow* row, int32_t length);

// The element destination[index] ready to receive a value moved in, when destination
// owns its array and the subscript is not negative and names a row the array has: an
// element there is released first, one past the end lengthens the row (new elements
// between are zeros). Null for anything else, with nothing changed: the caller takes
// RValue_SetIndexed, which clones shared records, adds rows and reports bad subscripts.
inline RValue* RValue_ElementToStore(RValue* destination, int32_t index) {
  if (destination->Kind() != VALUE_ARRAY || index < 0) return nullptr;
  RefArray* a = destination->arr;
  if (!a || __atomic_load_n(&a->owner, __ATOMIC_RELAXED) != destination) return nullptr;
  const int32_t r = index / ARRAY_ROW_STRIDE, column = index % ARRAY_ROW_STRIDE;
  if (r >= a->rowCount) return nullptr;
  RefArrayRow* row = &a->rows[r];
  if (column < row->length) {
    RValue_Free(&row->items[column]);
  } else if (column == row->length && column < row->capacity) {
    row->length = column + 1;  // an append into kept room: nothing there to release
  } else {
    RefArrayRow_Grow(row, column + 1);  // the new elements are zeros: nothing to release
  }
  return &row->items[column];
}
