// The script value: every value game code reads, writes, passes or returns.
//
// An `RValue` is 16 bytes: an 8-byte payload, a flags word and a kind word. Text and
// arrays live in reference-counted records that several values share; arrays are
// two-dimensional and copy-on-write (see RValue_ElementPtrForWrite). Copy, assignment
// and release are inline fast paths for the scalar kinds; only strings, arrays, owned
// pointers and objects leave the header.
//
// Values are passed by pointer; "result" values are written in place. Whoever
// overwrites or discards a value releases it first (RValue_Assign does this itself).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/string_builder.h"

class VXObjectBase;  // script objects (object base)
struct RefString;
struct RefArray;

// ---- kinds and flags ------------------------------------------------------------------
enum RValueKind : uint32_t {
  VALUE_NUMBER = 0,
  VALUE_STRING = 1,
  VALUE_ARRAY = 2,
  VALUE_PTR = 3,
  VALUE_VEC3 = 4,
  VALUE_UNDEFINED = 5,
  VALUE_OBJECT = 6,
  VALUE_INT32 = 7,
  VALUE_VEC4 = 8,
  VALUE_VEC44 = 9,
  VALUE_INT64 = 10,
  VALUE_ACCESSOR = 11,
  VALUE_NULL = 12,
  VALUE_BOOL = 13,
  VALUE_ITERATOR = 14,
  VALUE_UNSET = 0x00ffffff,
};

// The top byte of the kind word is not part of the kind: the ds_* containers mark the
// values they hold there. Kind tests mask; copies keep the whole word.
constexpr uint32_t RVALUE_KIND_MASK = 0x00ffffffu;
constexpr uint32_t RVALUE_MARK_DS_LIST = 0x40000000u;
constexpr uint32_t RVALUE_MARK_DS_MAP = 0x80000000u;

// Flags word. 0x1/0x2/0x4 are variable-slot attributes (0x2: deletable); a slot first
// written by a global assignment gets all three.
constexpr uint32_t RVALUE_FLAG_SLOT_1 = 0x1u;
constexpr uint32_t RVALUE_FLAG_DELETABLE = 0x2u;
constexpr uint32_t RVALUE_FLAG_SLOT_4 = 0x4u;
constexpr uint32_t RVALUE_FLAG_SLOT_ALL = 0x7u;
constexpr uint32_t RVALUE_FLAG_OWNED = 0x8u;  // a ptr value deletes its pointee on release

// A pointee owned by a ptr value (flag RVALUE_FLAG_OWNED) is deleted through this base.
struct RValueOwned {
  virtual ~RValueOwned() = default;
};

// ---- the value ------------------------------------------------------------------------
struct RValue {
  union {
    double real;          // number, bool
    int64_t v64;          // int64
    int32_t v32;          // int32 (low 4 bytes; the high 4 are kept 0 by the makers)
    void* ptr;            // ptr, iterator
    RefString* str;       // string (may be null)
    RefArray* arr;        // array (may be null)
    VXObjectBase* obj;    // object (may be null)
    RValueOwned* owned;   // ptr with RVALUE_FLAG_OWNED
    uint64_t bits = 0;
  };
  uint32_t flags = 0;
  uint32_t kind = VALUE_UNDEFINED;

  uint32_t Kind() const { return kind & RVALUE_KIND_MASK; }
};
static_assert(sizeof(RValue) == 16, "RValue is 16 bytes: arrays hold them back to back");
static_assert(offsetof(RValue, flags) == 8 && offsetof(RValue, kind) == 12, "RValue layout");

// ---- shared text ----------------------------------------------------------------------
struct RefString {
  char* text;        // zero-terminated UTF-8
  int32_t refCount;  // values holding the record
  int32_t length;    // bytes without the terminator
  // The text's CRC-32 in the low word once a map has hashed it, bit 32 set when known:
  // text is never changed in place, so it holds for the record's life. Read and written
  // with relaxed atomics (records are shared between threads).
  uint64_t crc32 = 0;
};

// The longest text a script operation makes (1 GiB).
constexpr size_t kTextMaxBytes = size_t(1) << 30;

RefString* RefString_InitCopy(const char* text);      // copy of text, refCount 1
RefString* RefString_InitCopyN(const char* text, size_t length);  // copy of length bytes
// A new record holding a's text then b's (null records count as empty), refCount 1; one
// longer than kTextMaxBytes raises a fatal script error and gives the empty text.
RefString* RefString_Concat(const RefString* a, const RefString* b);
void RefString_AddRef(RefString* s);
void RefString_Release(RefString* s);                  // at zero frees text and record
RefString* RefString_Unref(RefString* s);              // null allowed; returns null
// v := a's text followed by b's (a and b strings, null records empty; v may be either).
// When v alone holds its record and the record's block fits the joined text, the text is
// written into it (a's part left in place when v is a), else a new record is made.
void RValue_JoinStrings(RValue* v, const RValue* a, const RValue* b);

// ---- shared arrays --------------------------------------------------------------------
struct RefArrayRow {
  int32_t length;
  int32_t capacity;  // values the items block holds (at least length once it grew here; 0 unknown)
  RValue* items;     // `length` consecutive values
};

struct RefArray {
  int32_t refCount;
  RefArrayRow* rows;     // rowCount rows
  RValue* owner;         // the value that may write in place; null when none
  uint32_t visitStamp;   // stamp of the last text form that printed it
  int32_t rowCount;
};

// A subscript is one int32: row * 32000 + column (truncating division, so -1 is row 0,
// column -1). ARRAY_INDEX_NONE means "no subscript": the operation takes the whole value.
constexpr int32_t ARRAY_ROW_STRIDE = 32000;
constexpr int32_t ARRAY_INDEX_NONE = INT32_MIN;
inline int32_t ArrayIndex(int32_t row, int32_t column) { return row * ARRAY_ROW_STRIDE + column; }

// Out-of-range element reads and writes fill this record instead of stopping; the
// caller that reports from it clears `set` before the access it checks.
struct ArrayIndexError {
  bool set;
  int32_t row;
  int32_t column;
  int32_t rowCount;
  int32_t rowLength;  // length of the addressed row, -1 when the row does not exist
};

// Why the last failed variable access through a target failed, for the callers that
// report it (core/targets.cpp's checked reads, the interpreter's variable ops, the array
// builtins). Written on the failure paths only, so a successful access costs nothing.
struct AccessErrorRecord {
  // An element subscript out of range: written by the array reads and writes here,
  // cleared (`index.set`) by the caller before the access it checks.
  ArrayIndexError index;
  // The target named no usable instance: cleared and set by the target reads and
  // writes (core/targets.cpp).
  bool noInstance;
};
extern AccessErrorRecord g_AccessError;

RefArray* RefArray_Create(RValue* owner);
RefArray* RefArray_Clone(RefArray* source, RValue* newOwner);  // null gives null

// ---- construction and release ---------------------------------------------------------
// Make* write a fresh value without releasing what it held; Set* release it first.
inline void RValue_MakeReal(RValue* v, double d) { v->bits = 0; v->real = d; v->flags = 0; v->kind = VALUE_NUMBER; }
inline void RValue_MakeBool(RValue* v, bool b) { v->bits = 0; v->real = b ? 1.0 : 0.0; v->flags = 0; v->kind = VALUE_BOOL; }
inline void RValue_MakeInt32(RValue* v, int32_t i) { v->bits = 0; v->v32 = i; v->flags = 0; v->kind = VALUE_INT32; }
inline void RValue_MakeInt64(RValue* v, int64_t i) { v->v64 = i; v->flags = 0; v->kind = VALUE_INT64; }
inline void RValue_MakeUndefined(RValue* v) { v->bits = 0; v->flags = 0; v->kind = VALUE_UNDEFINED; }
inline void RValue_MakeNull(RValue* v) { v->bits = 0; v->flags = 0; v->kind = VALUE_NULL; }
inline void RValue_MakeUnset(RValue* v) { v->bits = 0; v->flags = 0; v->kind = VALUE_UNSET; }
inline void RValue_MakePtr(RValue* v, void* p) { v->bits = 0; v->ptr = p; v->flags = 0; v->kind = VALUE_PTR; }
// A ptr value that deletes `p` when released.
inline void RValue_MakeOwnedPtr(RValue* v, RValueOwned* p) { v->bits = 0; v->owned = p; v->flags = RVALUE_FLAG_OWNED; v->kind = VALUE_PTR; }
void RValue_MakeString(RValue* v, const char* text);        // a new record; null text gives the empty text
void RValue_MakeStringN(RValue* v, const char* text, size_t length);
void RValue_MakeArray(RValue* v);                            // an empty array owned by v
// An object value; the object layer's write barrier runs for a non-null object.
void RValue_MakeObjectRef(RValue* v, VXObjectBase* obj);

// True for the kinds whose release may free something (string, array, ptr, vec3).
inline bool RValue_HoldsRef(const RValue* v) { return ((v->kind - 1u) & RVALUE_KIND_MASK) < 4u; }

void RValue_FreeSlow(RValue* v);
// Releases the payload; kind and flags stay, a released string or array payload is null.
inline void RValue_Free(RValue* v) {
  if (RValue_HoldsRef(v)) RValue_FreeSlow(v);
}

void RValue_CopySlow(RValue* dst, const RValue* src);
// Copy construction into an uninitialised (or already released) destination.
inline void RValue_Copy(RValue* dst, const RValue* src) {
  const uint32_t k = src->Kind();
  if (k == VALUE_STRING || k == VALUE_ARRAY || k == VALUE_OBJECT || k == VALUE_PTR) {
    RValue_CopySlow(dst, src);
  } else {
    *dst = *src;
  }
}

void RValue_AssignSlow(RValue* dst, const RValue* src);
// dst := src, releasing what dst held. Assigning a value to itself changes nothing.
inline RValue* RValue_Assign(RValue* dst, const RValue* src) {
  if (dst == src) return dst;
  if (!RValue_HoldsRef(dst)) {
    RValue_Copy(dst, src);
  } else {
    RValue_AssignSlow(dst, src);
  }
  return dst;
}

// Moves src into dst (dst must hold nothing); src becomes undefined. An array owned by
// src is then owned by dst: the owner is an address, so a plain struct copy would leave
// it naming the old place. Use this, not `*dst = *src`, to hand back a built array.
void RValue_Move(RValue* dst, RValue* src);

// Setters: release the old payload first.
inline void RValue_SetReal(RValue* v, double d) { RValue_Free(v); RValue_MakeReal(v, d); }
inline void RValue_SetBool(RValue* v, bool b) { RValue_Free(v); RValue_MakeBool(v, b); }
inline void RValue_SetInt32(RValue* v, int32_t i) { RValue_Free(v); RValue_MakeInt32(v, i); }
inline void RValue_SetInt64(RValue* v, int64_t i) { RValue_Free(v); RValue_MakeInt64(v, i); }
inline void RValue_SetUndefined(RValue* v) { RValue_Free(v); RValue_MakeUndefined(v); }
inline void RValue_SetNull(RValue* v) { RValue_Free(v); RValue_MakeNull(v); }
inline void RValue_SetPtr(RValue* v, void* p) { RValue_Free(v); RValue_MakePtr(v, p); }
void RValue_SetString(RValue* v, const char* text);
void RValue_SetStringN(RValue* v, const char* text, size_t length);
void RValue_SetRefString(RValue* v, RefString* s);   // one more reference, no text copy
// Hands over a text already allocated with String_Alloc (no copy).
void RValue_SetOwnedText(RValue* v, char* text, size_t length);

const char* RValue_GetCString(const RValue* v);      // null for non-strings and null records

// ---- array elements -------------------------------------------------------------------
// Element for reading; a non-array, or a subscript out of range, is a fatal error.
RValue* RValue_Index(RValue* v, int32_t index);
// Element for reading without errors (null when absent); an unset value is fatal.
RValue* RValue_ElementPtr(RValue* v, int32_t index);
// Element for writing: makes v an array, copies a shared array, grows rows and columns.
// Null for a negative row or column.
RValue* RValue_ElementPtrForWrite(RValue* v, int32_t index);
// result := source[index] (the whole source for ARRAY_INDEX_NONE); false when out of range
// (result is then the number 0 and g_AccessError.index is filled).
bool RValue_GetIndexed(RValue* result, RValue* source, int32_t index);
// destination[index] := source (the whole destination for ARRAY_INDEX_NONE).
void RValue_SetIndexed(RValue* destination, RValue* source, int32_t index);
void RefArray_SetElement(RValue* destination, RValue* source, int32_t index);

// ---- the in-place element store ---------------------------------------------------------
// Inline for the hot callers (the array store itself and the interpreter's element pop),
// so its common case inlines into them.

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

// Element count of a one-dimensional view (row 0), 0 for non-arrays; a convenience for
// builtins that treat arrays as lists.
int32_t RValue_ArrayLength(const RValue* v, int32_t row = 0);

// ---- conversions (the engine's rules and error texts) ----------------------------------
bool RValue_ToBool(const RValue* v);
int32_t RValue_ToInt32(const RValue* v);
int64_t RValue_ToInt64(const RValue* v);
double RValue_ToReal(const RValue* v);
intptr_t RValue_ToPointer(const RValue* v);
const char* RValue_KindName(const RValue* v);        // "number", "string", ... "unknown"

// The text form of a value; an undefined value is the error "unable to add undefined to a string".
StringBuilder* StringBuilder_AppendValue(StringBuilder* sb, const RValue* v);

// Appends the text form of v ("3", "2.50", "{ { 1,2 },  }", "undefined", ...). Arrays are
// written kTextArrayDepthLimit levels deep; one nested deeper still reads "{ ... }".
constexpr int32_t kTextArrayDepthLimit = 128;
constexpr const char* kTextArrayCutMarker = "...";
void RValue_ToString(StringBuilder* sb, const RValue* v);
// The text form in the temporary string area: valid until TempString_Reset (end of frame).
const char* RValue_ToTempString(const RValue* v);

// ---- text parsers -----------------------------------------------------------------------
bool String_ParseBool(const char* text, bool* out);
bool String_ParseReal(const char* text, double* out);
bool String_ParseInt32(const char* text, int32_t* out);
bool String_ParseInt64(const char* text, int64_t* out);
// ECMAScript ToNumber of a text: trimmed; "" is 0; hex "0x.."; "Infinity"; else NaN.
double String_ToNumberJS(const char* text);

// ---- temporary string area (per frame) --------------------------------------------------
char* TempString_Alloc(size_t n);    // earlier texts stay valid when the area grows
const char* TempString_Copy(const char* text);
void TempString_Reset();             // once per frame, and after each bytecode call
// The area's shared flag; the chunks themselves stay private to core/rvalue_convert.cpp.
struct TempStringState {
  // Whether a text was taken from the area since the last reset: set by
  // TempString_Alloc, cleared by TempString_Reset. A reset after a call that took none
  // has nothing to do.
  bool taken = false;
};
extern TempStringState g_TempString;
inline void TempString_ResetIfTaken() {
  if (g_TempString.taken) TempString_Reset();
}

// ---- plain texts (value-layer allocations) ---------------------------------------------
char* String_Alloc(size_t size);                 // an uninitialised block for text
void String_Free(const char* text);
char* String_Duplicate(const char* text);        // null stays null
char* String_Concat(const char* a, const char* b);  // null when both are null

// ---- the bytecode interpreter's typed stack items --------------------------------------
// Type codes: 0 double, 1 float, 2 int32, 3 int64 (numbers), 4 int32 as bool, 5 a whole
// 16-byte value, 6 a RefString pointer (pointer-sized), 9 undefined (no item). No
// reference is taken. Returns the address after the item.
const uint8_t* VM_TypedToRValue(RValue* v, int typeCode, const uint8_t* item);

// ---- save-buffer record -----------------------------------------------------------------
// The buffer layer implements this small sink so values stay free of buffer code. Item
// types are the buffer's own numbers: 6 int32, 9 double, 12 int64.
class IValueBuffer {
public:
  virtual ~IValueBuffer() = default;
  virtual void WriteInt32(int32_t v) = 0;
  virtual void WriteReal(double v) = 0;
  virtual void WriteInt64(int64_t v) = 0;
  virtual void WriteString(const char* text) = 0;  // null: the buffer's null string
  // Readers answer false when the buffer ran out; the value reader then stops.
  virtual bool ReadInt32(int32_t* v) = 0;
  virtual bool ReadReal(double* v) = 0;
  virtual bool ReadInt64(int64_t* v) = 0;
  virtual bool ReadString(const char** text) = 0;  // valid until the next read
  // Bytes still unread: counts read from the buffer are checked against it.
  virtual size_t BytesLeft() const = 0;
};
void RValue_Serialise(const RValue* v, IValueBuffer* buffer);
// False when the record is cut short or malformed; v then holds what was read so far.
bool RValue_DeSerialise(RValue* v, IValueBuffer* buffer);
