// Array builtins. Reads and writes report failed accesses from g_AccessError.index with
// each builtin's own message; the texts differ in case and wording from builtin to
// builtin, and games and their tests match them, so they stay exactly as they are.
#include "data/array_builtins.h"

#include <cstdint>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "data/compare.h"
#include "data/math_builtin_args.h"
#include "data/math_core.h"

namespace {

// A plain array value: the whole kind word, so a marked value is not one.
inline bool IsArrayWord(const RValue& v) { return v.kind == VALUE_ARRAY; }
inline bool IsArrayRecord(const RValue& v) { return v.kind == VALUE_ARRAY && v.arr != nullptr; }

void RecordIndexError(const RefArray* a, int64_t row, int64_t column) {
  g_AccessError.index.set = true;
  g_AccessError.index.row = int32_t(row);
  g_AccessError.index.column = int32_t(column);
  g_AccessError.index.rowCount = a ? a->rowCount : 0;
  g_AccessError.index.rowLength = (a && row >= 0 && row < a->rowCount) ? a->rows[row].length : -1;
}

// The flat subscript of [row, column]; false (and the error recorded) when it does not
// fit the 32-bit subscript, where the multiplication would otherwise wrap to another cell.
bool FlatIndex(const RefArray* a, int32_t row, int32_t column, int32_t* out) {
  const int64_t flat = int64_t(row) * ARRAY_ROW_STRIDE + column;
  if (flat <= ARRAY_INDEX_NONE || flat > INT32_MAX) {
    RecordIndexError(a, row, column);
    return false;
  }
  *out = int32_t(flat);
  return true;
}

// result := element `index` of the record. Reads straight from the record rather than
// through RValue_GetIndexed: that call makes the value read through the array's owner,
// and the argument here is a temporary copy that dies with the call.
bool ReadElement(RValue* result, const RValue& array, int32_t index) {
  const RefArray* a = array.arr;
  const int32_t row = index / ARRAY_ROW_STRIDE;
  const int32_t column = index % ARRAY_ROW_STRIDE;
  if (a && index != ARRAY_INDEX_NONE && row >= 0 && row < a->rowCount && column >= 0 &&
      column < a->rows[row].length) {
    RValue_Assign(result, &a->rows[row].items[column]);
    return true;
  }
  RecordIndexError(a, row, column);
  RValue_SetReal(result, 0.0);
  return false;
}

// Stores a copy of value into the shared record; false when the subscript is refused.
bool StoreElement(RValue& array, RValue* value, int32_t index) {
  g_AccessError.index.set = false;
  RefArray_SetElement(&array, value, index);
  return !g_AccessError.index.set;
}

void FatalIndex(const char* format) {
  const ArrayIndexError& e = g_AccessError.index;
  Error_Fatal(format, e.row, e.column, e.rowCount, e.rowLength);
}

// The 1-D store shared by array_set and array_set_pre; false when it failed its checks
// or its store (the error has been raised).
bool Set1D(int argc, RValue* arg, const char* indexMessage) {
  if (argc != 3 || !IsArrayRecord(arg[0])) {
    if (argc >= 1 && IsArrayWord(arg[0])) {
      Error_Fatal("array_set :: takes 3 arguments");
    } else {
      Error_Fatal("array_set :: argument 0 is not an array");
    }
    return false;
  }
  const int32_t index = VXGI32(arg, 1);
  if (!StoreElement(arg[0], &arg[2], index)) {
    FatalIndex(indexMessage);
    return false;
  }
  return true;
}

// Checks shared by the 2-D stores. On success *index is the flat subscript, or
// g_AccessError.index is set when [i, j] has none.
bool Check2D(int argc, RValue* arg, int32_t* index) {
  g_AccessError.index.set = false;
  if (argc != 4 || !IsArrayRecord(arg[0])) {
    if (argc >= 1 && IsArrayWord(arg[0])) {
      Error_Fatal("array_set_2d :: takes 4 arguments");
    } else {
      Error_Fatal("array_set_2d :: argument 0 is not an array");
    }
    return false;
  }
  const int32_t i = VXGI32(arg, 1);
  const int32_t j = VXGI32(arg, 2);
  FlatIndex(arg[0].arr, i, j, index);
  return true;
}

bool Set2D(int argc, RValue* arg, const char* indexMessage) {
  int32_t index = 0;
  if (!Check2D(argc, arg, &index)) return false;
  if (g_AccessError.index.set || !StoreElement(arg[0], &arg[3], index)) {
    FatalIndex(indexMessage);
    return false;
  }
  return true;
}

// The number of flat subscripts from `from` on that can hold an element of the record:
// rows are at most one stride long, so nothing lies past the last row's stride.
int64_t ElementsFrom(const RefArray* a, int64_t from) {
  if (!a) return 0;
  return int64_t(a->rowCount) * ARRAY_ROW_STRIDE - from;
}

}  // namespace

void Array_NewFromValues(RValue* result, int count, RValue* values) {
  RValue_Free(result);
  RValue_MakeArray(result);
  for (int i = 0; i < count; ++i) RefArray_SetElement(result, &values[i], i);
}

static BUILTIN(F_ArrayLength1D) {
  NEED_ARGS(1);
  const RValue& a = arg[0];
  const int32_t n = IsArrayRecord(a) && a.arr->rowCount > 0 ? a.arr->rows[0].length : 0;
  RValue_SetReal(&result, double(n));
}

static BUILTIN(F_ArrayLength2D) {
  NEED_ARGS(2);
  int32_t n = 0;
  if (IsArrayRecord(arg[0])) {
    const int32_t row = VXGI32(arg, 1);
    if (row >= 0 && row < arg[0].arr->rowCount) n = arg[0].arr->rows[row].length;
  }
  RValue_SetReal(&result, double(n));
}

static BUILTIN(F_ArrayHeight2D) {
  const int32_t n = argc == 1 && IsArrayRecord(arg[0]) ? arg[0].arr->rowCount : 0;
  RValue_SetReal(&result, double(n));
}

static BUILTIN(F_ArrayGet) {
  NEED_ARGS(2);
  if (!IsArrayWord(arg[0])) {
    Error_Fatal("array_get :: argument 0 is not an array");
    return;
  }
  if (!arg[0].arr) {
    Error_Fatal("array_get :: takes 2 arguments");
    return;
  }
  const int32_t index = VXGI32(arg, 1);
  if (!ReadElement(&result, arg[0], index)) FatalIndex("array_get :: Index [%d,%d] out of range [%d,%d]");
}

static BUILTIN(F_ArraySet) { Set1D(argc, arg, "array_set :: variable Index [%d,%d] out of range [%d,%d]"); }

static BUILTIN(F_ArraySetPre) {
  if (Set1D(argc, arg, "array_set_pre :: variable Index [%d,%d] out of range [%d,%d]")) RValue_Assign(&result, &arg[2]);
}

// Makes the checks its twins make: without them a non-array would be read as a record.
static BUILTIN(F_ArraySetPost) {
  if (argc != 3 || !IsArrayRecord(arg[0])) {
    Set1D(argc, arg, nullptr);
    return;
  }
  const int32_t index = VXGI32(arg, 1);
  // The read fails for every place the store could not reach, so one message serves.
  if (!ReadElement(&result, arg[0], index)) {
    FatalIndex("array_set_post :: variable Index [%d,%d] out of range [%d,%d]");
    return;
  }
  StoreElement(arg[0], &arg[2], index);
}

static BUILTIN(F_ArrayGet2D) {
  if (argc != 3 || !IsArrayRecord(arg[0])) {
    if (argc >= 1 && IsArrayWord(arg[0])) {
      Error_Fatal("array_get_2D :: takes 3 arguments");
    } else {
      Error_Fatal("array_get_2D :: argument 0 is not an array");
    }
    return;
  }
  const int32_t i = VXGI32(arg, 1);
  const int32_t j = VXGI32(arg, 2);
  int32_t index = 0;
  g_AccessError.index.set = false;
  if (!FlatIndex(arg[0].arr, i, j, &index) || !ReadElement(&result, arg[0], index)) {
    FatalIndex("array_get_2d :: variable Index [%d,%d] out of range [%d,%d]");
  }
}

static BUILTIN(F_ArraySet2D) { Set2D(argc, arg, "array_set_2D :: variable Index [%d,%d] out of range [%d,%d]"); }

static BUILTIN(F_ArraySet2DPre) {
  if (Set2D(argc, arg, "array_set_2d_pre :: variable Index [%d,%d] out of range [%d,%d]")) {
    RValue_Assign(&result, &arg[3]);
  }
}

static BUILTIN(F_ArraySet2DPost) {
  int32_t index = 0;
  if (!Check2D(argc, arg, &index)) return;
  const char* message = "array_set_2d_post :: variable Index [%d,%d] out of range [%d,%d]";
  if (g_AccessError.index.set || !ReadElement(&result, arg[0], index) || !StoreElement(arg[0], &arg[3], index)) {
    FatalIndex(message);
  }
}

static BUILTIN(F_ArrayEquals) {
  RValue_SetBool(&result, false);
  if (argc != 2) {
    Error_Fatal("array_equals :: takes 2 arguments");
    return;
  }
  if (arg[0].Kind() != VALUE_ARRAY || arg[1].Kind() != VALUE_ARRAY) {
    if (!IsArrayWord(arg[0])) {
      Error_Fatal("array_equals :: argument 0 is not an array");
    } else {
      Error_Fatal("array_equals :: argument 1 is not an array");
    }
    return;
  }
  // A value of kind array without a record is the empty array.
  const RefArray* a = arg[0].arr;
  const RefArray* b = arg[1].arr;
  const int32_t rowsA = a ? a->rowCount : 0;
  const int32_t rowsB = b ? b->rowCount : 0;
  if (rowsA != rowsB) return;
  for (int32_t r = 0; r < rowsA; ++r) {
    const RefArrayRow& ra = a->rows[r];
    const RefArrayRow& rb = b->rows[r];
    if (ra.length != rb.length) return;
    for (int32_t c = 0; c < ra.length; ++c) {
      if (RValue_Compare(&rb.items[c], &ra.items[c], MathEpsilon, false) != 0) return;
    }
  }
  RValue_SetBool(&result, true);
}

static BUILTIN(F_ArrayCreate) {
  NEED_ARGS(1);
  const int32_t size = VXGI32(arg, 0);
  RValue_Free(&result);
  RValue_MakeArray(&result);
  if (size <= 0) return;
  if (argc >= 2) {
    // From the last element down, so the row grows once.
    for (int32_t i = size - 1; i >= 0; --i) RefArray_SetElement(&result, &arg[1], i);
  } else {
    RValue zero;
    RValue_MakeReal(&zero, 0.0);
    RefArray_SetElement(&result, &zero, size - 1);
  }
}

static BUILTIN(F_ArrayCopy) {
  if (argc != 5) {
    Error_Fatal("array_copy :: takes 5 arguments");
    return;
  }
  if (arg[0].Kind() != VALUE_ARRAY || arg[2].Kind() != VALUE_ARRAY) {
    if (!IsArrayWord(arg[0])) {
      Error_Fatal("array_copy :: argument 0 is not an array");
    } else {
      Error_Fatal("array_copy :: argument 2 is not an array");
    }
    return;
  }
  const int32_t destIndex = VXGI32(arg, 1);
  const int32_t srcIndex = VXGI32(arg, 3);
  int64_t length = VXGI32(arg, 4);
  // Without a record there is nothing to read from, or nothing shared to write into.
  if (!arg[0].arr || !arg[2].arr) return;
  // Subscripts past the source's last row hold nothing: skip them instead of visiting
  // up to two billion empty places.
  const int64_t available = ElementsFrom(arg[2].arr, srcIndex);
  if (length > available) length = available;
  // Nor do negative source subscripts.
  const int64_t first = srcIndex < 0 ? -int64_t(srcIndex) : 0;
  for (int64_t k = length - 1; k >= first; --k) {
    const int64_t from = int64_t(srcIndex) + k;
    const int64_t to = int64_t(destIndex) + k;
    if (from > INT32_MAX || from <= ARRAY_INDEX_NONE || to > INT32_MAX || to <= ARRAY_INDEX_NONE) continue;
    RValue* element = RValue_ElementPtr(&arg[2], int32_t(from));
    if (element) RefArray_SetElement(&arg[0], element, int32_t(to));
  }
}

// "@@NewTWLArray@@": the array literal of the game's translated code.
static BUILTIN(F_NewTWLArray) { Array_NewFromValues(&result, argc, arg); }

void InitArrayFunctions() {
  Function_Add("array_length_1d", F_ArrayLength1D, 1);
  // Game code calls array_length; for a one-dimensional array it is the same count.
  Function_Add("array_length", F_ArrayLength1D, 1);
  Function_Add("array_length_2d", F_ArrayLength2D, 2);
  Function_Add("array_height_2d", F_ArrayHeight2D, 1);
  Function_Add("array_get", F_ArrayGet, 2);
  Function_Add("array_set", F_ArraySet, 3);
  Function_Add("array_set_pre", F_ArraySetPre, 3);
  Function_Add("array_set_post", F_ArraySetPost, 3);
  Function_Add("array_get_2D", F_ArrayGet2D, 3);
  Function_Add("array_set_2D", F_ArraySet2D, 4);
  Function_Add("array_set_2D_pre", F_ArraySet2DPre, 4);
  Function_Add("array_set_2D_post", F_ArraySet2DPost, 4);
  Function_Add("array_equals", F_ArrayEquals, 2);
  Function_Add("array_create", F_ArrayCreate, FUNCTION_ARGS_ANY);
  Function_Add("array_copy", F_ArrayCopy, 5);
  // The one script-object hook the game's own code calls.
  Function_Add("@@NewTWLArray@@", F_NewTWLArray, 0);
}
