// Script values: shared strings, copy-on-write arrays, release/copy/assign, element
// access and the save-buffer record.
//
// Reference counts are atomic instead of being guarded by a lock: the garbage
// collector's thread releases values the main thread no longer sees, and an atomic
// decrement gives the same "last one frees" rule without a lock on every copy.
#include "core/rvalue.h"
#include "platform/sanitizer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "core/collector.h"
#include "core/error.h"

static_assert(std::is_trivially_copyable_v<RValue>, "values are moved with memcpy and realloc");

AccessErrorRecord g_AccessError = {};

namespace {

inline void RefInc(int32_t* count) { __atomic_fetch_add(count, 1, __ATOMIC_RELAXED); }
// Returns the count before the decrement.
inline int32_t RefDec(int32_t* count) { return __atomic_fetch_sub(count, 1, __ATOMIC_ACQ_REL); }

// Clears the owner when it is `v`; another thread may be releasing a sharer at once.
// (A plain load first: the exchange is only needed when the owner would change.)
inline RValue* OwnerOf(const RefArray* a) { return __atomic_load_n(&a->owner, __ATOMIC_RELAXED); }
inline void ClearOwnerIf(RefArray* a, RValue* v) {
  RValue* expected = v;
  if (OwnerOf(a) == v)
    __atomic_compare_exchange_n(&a->owner, &expected, nullptr, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
}
inline void TakeOwnershipIfNone(RefArray* a, const RValue* v) {
  RValue* expected = nullptr;
  if (!OwnerOf(a))
    __atomic_compare_exchange_n(&a->owner, &expected, const_cast<RValue*>(v), false, __ATOMIC_RELAXED,
                                __ATOMIC_RELAXED);
}

// Blocks for rows and elements; growth keeps the contents and zero-fills the rest.
void* BlockAlloc(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) std::abort();
  return p;
}
void* BlockGrow(void* block, size_t newSize) {
  void* p = std::realloc(block, newSize ? newSize : 1);
  if (!p) std::abort();
  return p;
}
void* BlockGrowZeroed(void* block, size_t oldSize, size_t newSize) {
  void* p = BlockGrow(block, newSize);
  if (newSize > oldSize) std::memset(static_cast<char*>(p) + oldSize, 0, newSize - oldSize);
  return p;
}

inline void SplitIndex(int32_t i, int32_t* row, int32_t* column) {
  *row = i / ARRAY_ROW_STRIDE;
  *column = i % ARRAY_ROW_STRIDE;
}

// Frees the record and what it holds. An element holding the last reference to another
// array does not free that one in a nested call: the record waits in `later` and is freed
// by this loop, so a chain of arrays each inside the next (a = [a], thousands deep) goes on
// a stack of fixed size. Arrays without such elements never touch the list.
void FreeArrayRecord(RefArray* first) {
  std::vector<RefArray*> later;
  for (RefArray* a = first; a;) {
    for (int32_t r = 0; r < a->rowCount; ++r) {
      RefArrayRow& row = a->rows[r];
      for (int32_t c = 0; c < row.length; ++c) {
        RValue* e = &row.items[c];
        if (e->Kind() == VALUE_ARRAY && e->arr) {
          RefArray* inner = e->arr;
          ClearOwnerIf(inner, e);
          if (RefDec(&inner->refCount) <= 1) later.push_back(inner);
        } else {
          RValue_Free(e);
        }
        RValue_MakeUndefined(e);
      }
      std::free(row.items);
    }
    std::free(a->rows);
    delete a;
    if (later.empty()) break;
    a = later.back();
    later.pop_back();
  }
}

void GrowRows(RefArray* a, int32_t rowCount) {
  a->rows = static_cast<RefArrayRow*>(BlockGrowZeroed(a->rows, sizeof(RefArrayRow) * size_t(a->rowCount),
                                                      sizeof(RefArrayRow) * size_t(rowCount)));
  a->rowCount = rowCount;
}

// Makes v an empty array owned by v, releasing what it held.
void BecomeArray(RValue* v) {
  RValue_Free(v);
  v->flags = 0;
  v->kind = VALUE_ARRAY;
  v->arr = RefArray_Create(v);
}

// A write through v into its array: copies a record v shares without owning.
// `pending` references are held by the write itself (a value about to be stored) and do
// not count as sharing.
inline void PrepareArrayWrite(RValue* v, int32_t pending = 0) {
  RefArray* a = v->arr;
  if (OwnerOf(a) != v && a->refCount - pending != 1) v->arr = RefArray_Clone(a, v);
}

}  // namespace

// ---- rows -------------------------------------------------------------------------------
// A row grows by at least half its size when it must move: appending one element at a
// time costs amortised constant time instead of a copy per element. Only the elements
// that become part of the row are zeroed (the number 0); the spare capacity stays as it
// is until a later growth takes it.
void RefArrayRow_Grow(RefArrayRow* row, int32_t length) {
  const int32_t held = row->capacity > row->length ? row->capacity : row->length;
  if (length > held) {
    int64_t wanted = int64_t{held} + held / 2;
    if (wanted < length) wanted = length;
    if (wanted < 4) wanted = 4;
    if (wanted > INT32_MAX / int64_t(sizeof(RValue))) wanted = length;
    row->items = static_cast<RValue*>(BlockGrow(row->items, sizeof(RValue) * size_t(wanted)));
    row->capacity = static_cast<int32_t>(wanted);
  }
  if (length == row->length + 1) {
    RValue_MakeReal(&row->items[row->length], 0.0);  // an append: no call for one element
  } else {
    std::memset(static_cast<void*>(row->items + row->length), 0, sizeof(RValue) * size_t(length - row->length));
  }
  row->length = length;
}

// ---- strings ----------------------------------------------------------------------------
char* String_Alloc(size_t size) { return static_cast<char*>(BlockAlloc(size)); }

void String_Free(const char* text) { std::free(const_cast<char*>(text)); }

// Under AddressSanitizer every block goes to the general heap, so the sanitizer sees each
// use of a released record.
#define RVALUE_RECYCLE_RECORDS (!RUNNER_ADDRESS_SANITIZER)

namespace {

// Blocks of short string records are recycled per thread: making and releasing short texts
// (a join, a number's text) is the commonest allocation of game code, and a thread's own
// list costs a few instructions where the general heap costs a hundred or so. A block is
// kept by the thread that releases it; each size class keeps at most kKeptPerClass, and a
// thread's blocks go back to the heap when it ends.
constexpr size_t kRecordClassBytes = 32;
constexpr size_t kRecordClasses = 4;  // blocks of 32, 64, 96 and 128 bytes
constexpr uint16_t kKeptPerClass = 64;

struct RecordCache {
  void* head[kRecordClasses];  // each kept block starts with the next one's address
  uint16_t count[kRecordClasses];
  bool drains;  // the thread's drain is registered
};
thread_local RecordCache t_RecordCache;  // trivial, so reading it needs no guard

struct RecordCacheDrain {
  ~RecordCacheDrain() {
    RecordCache& cache = t_RecordCache;
    for (size_t c = 0; c < kRecordClasses; ++c) {
      while (void* block = cache.head[c]) {
        cache.head[c] = *static_cast<void**>(block);
        std::free(block);
      }
      // Marked full: what the rest of the thread's end releases goes to the heap.
      cache.count[c] = kKeptPerClass;
    }
  }
};

inline size_t RecordClass(size_t bytes) { return (bytes - 1) / kRecordClassBytes; }

void* RecordAlloc(size_t bytes) {
  const size_t c = RecordClass(bytes);
  if (!RVALUE_RECYCLE_RECORDS || c >= kRecordClasses) return BlockAlloc(bytes);
  RecordCache& cache = t_RecordCache;
  if (void* block = cache.head[c]) {
    cache.head[c] = *static_cast<void**>(block);
    --cache.count[c];
    return block;
  }
  return BlockAlloc((c + 1) * kRecordClassBytes);  // the whole class, so any of it can reuse it
}

void RecordFree(void* block, size_t bytes) {
  const size_t c = RecordClass(bytes);
  if (RVALUE_RECYCLE_RECORDS && c < kRecordClasses) {
    RecordCache& cache = t_RecordCache;
    if (cache.count[c] < kKeptPerClass) {
      if (!cache.drains) {
        static thread_local RecordCacheDrain drain;  // registers the thread-exit drain once
        (void)drain;
        cache.drains = true;
      }
      *static_cast<void**>(block) = cache.head[c];
      cache.head[c] = block;
      ++cache.count[c];
      return;
    }
  }
  std::free(block);
}

// Copies n bytes; texts up to 16 bytes (most game texts) without a call: two overlapping
// fixed-size copies cover any length between their size and twice it.
inline void CopyText(char* to, const char* from, size_t n) {
  if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n > 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

// A record and its text in one block: the text follows the record. Release tells such a
// record from one holding text of its own (RValue_SetOwnedText) by where its text is, and
// finds the block's size from the length, which never changes.
RefString* NewInlineString(size_t length) {
  void* block = RecordAlloc(sizeof(RefString) + length + 1);
  RefString* s = new (block) RefString;
  s->text = reinterpret_cast<char*>(s + 1);
  return s;
}

// The one-byte ASCII texts (a character read out of a text, chr of a letter) share one
// record each, made on first use and held for the process's life: a scan that reads a
// text a character at a time makes no record per character. A shared record is never
// changed in place (a join writes into a record only when its count is the writer's
// alone, and the table keeps one), and its count never reaches zero.
RefString* SharedOneByteRecord(const char* text, size_t length) {
  if (length != 1 || static_cast<unsigned char>(text[0]) >= 0x80 || text[0] == 0) return nullptr;
  static RefString* s_Records[128];
  RefString*& r = s_Records[static_cast<unsigned char>(text[0])];
  RefString* s = __atomic_load_n(&r, __ATOMIC_ACQUIRE);
  if (!s) {
    RefString* made = NewInlineString(1);
    made->text[0] = text[0];
    made->text[1] = 0;
    made->refCount = 1;  // the table's own
    made->length = 1;
    RefString* expected = nullptr;
    if (__atomic_compare_exchange_n(&r, &expected, made, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
      s = made;
    } else {
      RefString_Release(made);
      s = expected;
    }
  }
  RefInc(&s->refCount);
  return s;
}

}  // namespace

RefString* RefString_InitCopyN(const char* text, size_t length) {
  RefString* s = NewInlineString(length);
  CopyText(s->text, text, length);
  s->text[length] = 0;
  s->refCount = 1;
  s->length = int32_t(length);
  return s;
}

RefString* RefString_Concat(const RefString* a, const RefString* b) {
  const size_t la = a && a->text ? size_t(a->length) : 0, lb = b && b->text ? size_t(b->length) : 0;
  // Every join of two texts comes here: a result past the longest text is a script error
  // (and the empty text), never an allocation the machine cannot give.
  if (la + lb > kTextMaxBytes) {
    Error_Fatal("string concatenation : result longer than 1 GB");
    return RefString_InitCopyN("", 0);
  }
  RefString* s = NewInlineString(la + lb);
  CopyText(s->text, a ? a->text : nullptr, la);
  CopyText(s->text + la, b ? b->text : nullptr, lb);
  s->text[la + lb] = 0;
  s->refCount = 1;
  s->length = int32_t(la + lb);
  return s;
}

void RValue_JoinStrings(RValue* v, const RValue* a, const RValue* b) {
  const RefString* sa = a->str;
  const RefString* sb = b->str;
  const size_t la = sa && sa->text ? size_t(sa->length) : 0, lb = sb && sb->text ? size_t(sb->length) : 0;
  RefString* own = v->Kind() == VALUE_STRING ? v->str : nullptr;
  // In place: v's own block (so no other value sees the text change: a count of 1 is v's
  // own reference), not b's text (it would be overwritten while read), and a recycled
  // block whose class also holds the joined text.
  if (RVALUE_RECYCLE_RECORDS && own && own != sb && own->text == reinterpret_cast<char*>(own + 1) &&
      __atomic_load_n(&own->refCount, __ATOMIC_ACQUIRE) == 1) {
    const size_t c = RecordClass(sizeof(RefString) + la + lb + 1);
    if (c < kRecordClasses && c == RecordClass(sizeof(RefString) + size_t(own->length) + 1)) {
      if (own != sa) CopyText(own->text, sa ? sa->text : nullptr, la);
      CopyText(own->text + la, sb ? sb->text : nullptr, lb);
      own->text[la + lb] = 0;
      own->length = int32_t(la + lb);
      __atomic_store_n(&own->crc32, uint64_t{0}, __ATOMIC_RELAXED);
      v->flags = 0;
      v->kind = VALUE_STRING;
      return;
    }
  }
  RefString* joined = RefString_Concat(sa, sb);
  RValue_Free(v);
  v->bits = 0;
  v->str = joined;
  v->flags = 0;
  v->kind = VALUE_STRING;
}

RefString* RefString_InitCopy(const char* text) {
  if (!text) text = "";
  return RefString_InitCopyN(text, std::strlen(text));
}

void RefString_AddRef(RefString* s) { RefInc(&s->refCount); }

void RefString_Release(RefString* s) {
  if (RefDec(&s->refCount) == 1) {
    if (s->text == reinterpret_cast<char*>(s + 1)) {
      const size_t bytes = sizeof(RefString) + size_t(s->length) + 1;
      s->~RefString();
      RecordFree(s, bytes);
      return;
    }
    std::free(s->text);
    s->text = nullptr;
    s->length = 0;
    delete s;
  }
}

RefString* RefString_Unref(RefString* s) {
  if (s) RefString_Release(s);
  return nullptr;
}

void RValue_MakeStringN(RValue* v, const char* text, size_t length) {
  v->bits = 0;
  v->str = RefString_InitCopyN(text ? text : "", text ? length : 0);
  v->flags = 0;
  v->kind = VALUE_STRING;
}

void RValue_MakeString(RValue* v, const char* text) {
  if (!text) text = "";
  RValue_MakeStringN(v, text, std::strlen(text));
}

void RValue_SetString(RValue* v, const char* text) {
  // The text may live in the value being replaced: copy before releasing.
  RefString* s = RefString_InitCopy(text);
  RValue_Free(v);
  v->bits = 0;
  v->str = s;
  v->flags = 0;
  v->kind = VALUE_STRING;
}

void RValue_SetStringN(RValue* v, const char* text, size_t length) {
  RefString* s = text ? SharedOneByteRecord(text, length) : nullptr;
  if (!s) s = RefString_InitCopyN(text ? text : "", text ? length : 0);
  RValue_Free(v);
  v->bits = 0;
  v->str = s;
  v->flags = 0;
  v->kind = VALUE_STRING;
}

void RValue_SetRefString(RValue* v, RefString* s) {
  if (s) RefString_AddRef(s);
  RValue_Free(v);
  v->bits = 0;
  v->str = s;
  v->kind = VALUE_STRING;
}

void RValue_SetOwnedText(RValue* v, char* text, size_t length) {
  RefString* s = new RefString;
  s->text = text;
  s->refCount = 1;
  s->length = int32_t(length);
  RValue_Free(v);
  v->bits = 0;
  v->str = s;
  v->flags = 0;
  v->kind = VALUE_STRING;
}

const char* RValue_GetCString(const RValue* v) {
  if (v->Kind() != VALUE_STRING || !v->str) return nullptr;
  return v->str->text;
}

char* String_Duplicate(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = String_Alloc(n);
  std::memcpy(copy, text, n);
  return copy;
}

char* String_Concat(const char* a, const char* b) {
  if (!a) return String_Duplicate(b);
  if (!b) return String_Duplicate(a);
  size_t la = std::strlen(a), lb = std::strlen(b);
  char* out = String_Alloc(la + lb + 1);
  std::memcpy(out, a, la);
  std::memcpy(out + la, b, lb + 1);
  return out;
}

// ---- arrays -----------------------------------------------------------------------------
RefArray* RefArray_Create(RValue* owner) {
  RefArray* a = new RefArray;
  a->refCount = 1;
  a->rows = nullptr;
  a->owner = owner;
  a->visitStamp = 0;
  a->rowCount = 0;
  return a;
}

RefArray* RefArray_Clone(RefArray* source, RValue* newOwner) {
  if (!source) return nullptr;
  RefArray* a = new RefArray;
  a->refCount = 1;
  a->owner = newOwner;
  a->visitStamp = 0;
  a->rowCount = source->rowCount;
  a->rows = source->rowCount > 0
                ? static_cast<RefArrayRow*>(BlockAlloc(sizeof(RefArrayRow) * size_t(source->rowCount)))
                : nullptr;
  for (int32_t r = 0; r < source->rowCount; ++r) {
    const RefArrayRow& from = source->rows[r];
    RefArrayRow& to = a->rows[r];
    if (from.length <= 0) {
      to.length = 0;
      to.capacity = 0;
      to.items = nullptr;
      continue;
    }
    to.length = from.length;
    to.capacity = from.length;
    to.items = static_cast<RValue*>(BlockAlloc(sizeof(RValue) * size_t(from.length)));
    for (int32_t c = 0; c < from.length; ++c) RValue_Copy(&to.items[c], &from.items[c]);
  }
  // It was shared, so this never reaches zero here.
  RefDec(&source->refCount);
  return a;
}

void RValue_MakeArray(RValue* v) {
  v->bits = 0;
  v->flags = 0;
  v->kind = VALUE_ARRAY;
  v->arr = RefArray_Create(v);
}

int32_t RValue_ArrayLength(const RValue* v, int32_t row) {
  if (v->Kind() != VALUE_ARRAY || !v->arr || row < 0 || row >= v->arr->rowCount) return 0;
  return v->arr->rows[row].length;
}

// ---- release, copy, assign --------------------------------------------------------------
void RValue_MakeObjectRef(RValue* v, VXObjectBase* obj) {
  v->bits = 0;
  v->obj = obj;
  v->flags = 0;
  v->kind = VALUE_OBJECT;
  if (obj && g_CollectorBarrierTarget) g_Collector.writeBarrier(obj);
}

void RValue_FreeSlow(RValue* v) {
  switch (v->Kind()) {
    case VALUE_STRING:
      if (v->str) {
        RefString_Release(v->str);
        v->str = nullptr;
      }
      break;
    case VALUE_ARRAY:
      if (RefArray* a = v->arr) {
        ClearOwnerIf(a, v);
        if (RefDec(&a->refCount) <= 1) FreeArrayRecord(a);
        v->arr = nullptr;
      }
      break;
    case VALUE_PTR:
      if ((v->flags & RVALUE_FLAG_OWNED) && v->owned) {
        delete v->owned;
        v->owned = nullptr;
      }
      break;
    default:
      break;
  }
}

void RValue_CopySlow(RValue* dst, const RValue* src) {
  *dst = *src;
  switch (src->Kind()) {
    case VALUE_STRING:
      if (src->str) RefInc(&src->str->refCount);
      break;
    case VALUE_ARRAY:
      if (RefArray* a = src->arr) {
        RefInc(&a->refCount);
        TakeOwnershipIfNone(a, src);
        // Whatever the array holds, or is given later in place, the container now holds.
        if (g_CollectorBarrierTarget) g_Collector.arrayBarrier();
      }
      break;
    case VALUE_PTR:
      // One owner deletes the pointee; a copy only borrows it (two owners would delete twice).
      dst->flags &= ~RVALUE_FLAG_OWNED;
      break;
    case VALUE_OBJECT:
      if (src->obj && g_CollectorBarrierTarget) g_Collector.writeBarrier(src->obj);
      break;
    default:
      break;
  }
}

// The source is copied before the destination is released: the source may live inside
// what the destination holds (a = a[0]), and releasing first would free it.
void RValue_AssignSlow(RValue* dst, const RValue* src) {
  RValue copy;
  RValue_Copy(&copy, src);
  RValue_FreeSlow(dst);
  *dst = copy;
}

void RValue_Move(RValue* dst, RValue* src) {
  if (dst == src) return;
  *dst = *src;
  if (dst->Kind() == VALUE_ARRAY && dst->arr) {
    RValue* expected = src;
    __atomic_compare_exchange_n(&dst->arr->owner, &expected, dst, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
  }
  RValue_MakeUndefined(src);
}

// ---- element access ---------------------------------------------------------------------
RValue* RValue_Index(RValue* v, int32_t index) {
  if (v->Kind() != VALUE_ARRAY || !v->arr) {
    Error_Fatal("trying to index variable that is not an array");
    return v;
  }
  int32_t row, column;
  SplitIndex(index, &row, &column);
  RefArray* a = v->arr;
  TakeOwnershipIfNone(a, v);
  if (row < 0 || row >= a->rowCount) {
    Error_Fatal("first index out of bounds request %d maximum size is %d", row, a->rowCount);
    return nullptr;
  }
  const RefArrayRow& r = a->rows[row];
  if (column < 0 || column >= r.length) {
    Error_Fatal("second index out of bounds request %d,%d maximum size is %d", row, column, r.length);
    return nullptr;
  }
  return &r.items[column];
}

RValue* RValue_ElementPtr(RValue* v, int32_t index) {
  const uint32_t k = v->Kind();
  if (k == VALUE_UNSET) {
    Error_Fatal("ARRAY argument is unset");
    return nullptr;
  }
  if (k != VALUE_ARRAY || !v->arr) return nullptr;
  int32_t row, column;
  SplitIndex(index, &row, &column);
  RefArray* a = v->arr;
  if (row < 0 || row >= a->rowCount) return nullptr;
  const RefArrayRow& r = a->rows[row];
  if (column < 0 || column >= r.length) return nullptr;
  return &r.items[column];
}

RValue* RValue_ElementPtrForWrite(RValue* v, int32_t index) {
  int32_t row, column;
  SplitIndex(index, &row, &column);
  if (v->Kind() != VALUE_ARRAY || !v->arr) {
    BecomeArray(v);
  } else {
    PrepareArrayWrite(v);
  }
  RefArray* a = v->arr;
  if (row >= a->rowCount) GrowRows(a, row + 1);
  if (row < 0 || column < 0) return nullptr;
  RefArrayRow& r = a->rows[row];
  if (column >= r.length) RefArrayRow_Grow(&r, column + 1);
  return &r.items[column];
}

bool RValue_GetIndexed(RValue* result, RValue* source, int32_t index) {
  if (source->Kind() == VALUE_ARRAY) {
    RefArray* a = source->arr;
    // An element that is there: the common case, before the errors' bookkeeping.
    if (a && index >= 0) {
      const int32_t row = index / ARRAY_ROW_STRIDE, column = index % ARRAY_ROW_STRIDE;
      if (row < a->rowCount && column < a->rows[row].length) {
        TakeOwnershipIfNone(a, source);
        RValue_Assign(result, &a->rows[row].items[column]);
        return true;
      }
    }
    if (index == ARRAY_INDEX_NONE) {
      if (a) TakeOwnershipIfNone(a, source);
      RValue_Assign(result, source);
      return true;
    }
    int32_t row, column;
    SplitIndex(index, &row, &column);
    if (a) {
      TakeOwnershipIfNone(a, source);
      if (row >= 0 && row < a->rowCount && column >= 0 && column < a->rows[row].length) {
        RValue_Assign(result, &a->rows[row].items[column]);
        return true;
      }
    }
    g_AccessError.index.set = true;
    g_AccessError.index.row = row;
    g_AccessError.index.column = column;
    g_AccessError.index.rowCount = a ? a->rowCount : 0;
    g_AccessError.index.rowLength = (a && row >= 0 && row < a->rowCount) ? a->rows[row].length : -1;
    RValue_Free(result);
    RValue_MakeReal(result, 0.0);
    return false;
  }
  if (index != ARRAY_INDEX_NONE) Error_Fatal("trying to index a variable which is not an array");
  RValue_Assign(result, source);
  return true;
}

void RefArray_SetElement(RValue* destination, RValue* source, int32_t index) {
  RefArray* a = destination->arr;
  int32_t row, column;
  SplitIndex(index, &row, &column);
  // Copy first: the source may be an element of this same array, which growth moves
  // and the release below frees.
  RValue copy;
  RValue_Copy(&copy, source);
  if (row >= a->rowCount) GrowRows(a, row + 1);
  if (row >= 0 && column >= 0 && column >= a->rows[row].length) RefArrayRow_Grow(&a->rows[row], column + 1);
  if (row < 0 || column < 0) {
    g_AccessError.index.set = true;
    g_AccessError.index.row = row;
    g_AccessError.index.column = column;
    g_AccessError.index.rowCount = a->rowCount;
    g_AccessError.index.rowLength = row >= 0 ? a->rows[row].length : -1;
    RValue_Free(&copy);
    return;
  }
  RValue* e = &a->rows[row].items[column];
  RValue_Free(e);
  *e = copy;
}

void RValue_SetIndexed(RValue* destination, RValue* source, int32_t index) {
  if (index == ARRAY_INDEX_NONE) {
    if (source->Kind() == VALUE_ARRAY && source->arr) TakeOwnershipIfNone(source->arr, source);
    RValue_Assign(destination, source);
    return;
  }
  // A private copy of the source: growing the destination's rows may move an element the
  // source points at, and releasing the old element may free it.
  RValue copy;
  RValue_Copy(&copy, source);
  // The common case: the owner writes, or appends, inside a row it has; the copy moves in.
  if (RValue* e = RValue_ElementToStore(destination, index)) {
    *e = copy;
    return;
  }
  if (destination->Kind() != VALUE_ARRAY) {
    RValue_Free(destination);
    destination->flags = 0;
    destination->kind = VALUE_ARRAY;
    destination->arr = nullptr;
  }
  if (!destination->arr) {
    destination->arr = RefArray_Create(destination);
  } else {
    const bool storingItself = copy.Kind() == VALUE_ARRAY && copy.arr == destination->arr;
    PrepareArrayWrite(destination, storingItself ? 1 : 0);
    // A record nobody owns (its owner released it) is owned by the value written through,
    // so that value's later writes go in place.
    TakeOwnershipIfNone(destination->arr, destination);
  }
  RefArray_SetElement(destination, &copy, index);
  RValue_Free(&copy);
}

// ---- save-buffer record -----------------------------------------------------------------
namespace {

constexpr int kMaxSerialDepth = 512;

// Arrays on the current path: an array holding itself is written as an empty array the
// second time, instead of recursing without end.
struct SerialPath {
  const RefArray* arrays[kMaxSerialDepth];
  int depth = 0;
  bool Contains(const RefArray* a) const {
    for (int i = 0; i < depth; ++i)
      if (arrays[i] == a) return true;
    return false;
  }
};

void Serialise(const RValue* v, IValueBuffer* b, SerialPath* path) {
  b->WriteInt32(int32_t(v->kind));
  switch (v->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      b->WriteReal(v->real);
      break;
    case VALUE_STRING:
      b->WriteString(v->str ? v->str->text : nullptr);
      break;
    case VALUE_ARRAY: {
      const RefArray* a = v->arr;
      if (!a || path->Contains(a) || path->depth >= kMaxSerialDepth) {
        b->WriteInt32(0);
        break;
      }
      path->arrays[path->depth++] = a;
      b->WriteInt32(a->rowCount);
      for (int32_t r = 0; r < a->rowCount; ++r) {
        b->WriteInt32(a->rows[r].length);
        for (int32_t c = 0; c < a->rows[r].length; ++c) Serialise(&a->rows[r].items[c], b, path);
      }
      --path->depth;
      break;
    }
    case VALUE_PTR:
      b->WriteInt64(int64_t(intptr_t(v->ptr)));
      break;
    case VALUE_INT32:
      b->WriteInt32(v->v32);
      break;
    case VALUE_INT64:
      b->WriteInt64(v->v64);
      break;
    default:
      break;
  }
}

// Each value record needs at least its 4-byte kind word; counts are checked against that.
constexpr size_t kMinRecordBytes = 4;

bool DeSerialise(RValue* v, IValueBuffer* b, int depth) {
  RValue_MakeUndefined(v);
  int32_t kindWord;
  if (!b->ReadInt32(&kindWord)) return false;
  // The container marks of the top byte are never taken from a saved record: they would
  // let the record claim ownership of a data structure.
  v->kind = uint32_t(kindWord) & RVALUE_KIND_MASK;
  switch (v->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      return b->ReadReal(&v->real);
    case VALUE_STRING: {
      const char* text = nullptr;
      if (!b->ReadString(&text)) return false;
      v->str = RefString_InitCopy(text);
      return true;
    }
    case VALUE_ARRAY: {
      v->arr = RefArray_Create(v);
      int32_t rowCount;
      if (!b->ReadInt32(&rowCount) || rowCount < 0) return false;
      if (size_t(rowCount) > b->BytesLeft() / 4) return false;
      if (depth >= kMaxSerialDepth && rowCount > 0) return false;
      if (rowCount > 0) GrowRows(v->arr, rowCount);
      for (int32_t r = 0; r < rowCount; ++r) {
        int32_t length;
        if (!b->ReadInt32(&length) || length < 0) return false;
        if (size_t(length) > b->BytesLeft() / kMinRecordBytes) return false;
        RefArrayRow& row = v->arr->rows[r];
        if (length > 0) RefArrayRow_Grow(&row, length);
        for (int32_t c = 0; c < length; ++c)
          if (!DeSerialise(&row.items[c], b, depth + 1)) return false;
      }
      return true;
    }
    case VALUE_PTR: {
      // An address from another run means nothing here: it reads back as null.
      int64_t ignored;
      v->ptr = nullptr;
      return b->ReadInt64(&ignored);
    }
    case VALUE_INT32:
      return b->ReadInt32(&v->v32);
    case VALUE_INT64:
      return b->ReadInt64(&v->v64);
    case VALUE_UNDEFINED:
    case VALUE_NULL:
    case VALUE_UNSET:  // a slot never written
      return true;
    default:
      // Kinds saved without a payload (objects, accessors, iterators, vectors) would read
      // back as a kind whose payload is null: they come back undefined.
      RValue_MakeUndefined(v);
      return true;
  }
}

}  // namespace

void RValue_Serialise(const RValue* v, IValueBuffer* buffer) {
  SerialPath path;
  Serialise(v, buffer, &path);
}

bool RValue_DeSerialise(RValue* v, IValueBuffer* buffer) {
  RValue_Free(v);
  return DeSerialise(v, buffer, 0);
}
