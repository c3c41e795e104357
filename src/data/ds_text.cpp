// Writing and reading the byte records of the data-structure text form. Everything read
// comes from game text (ini and save files): counts are checked against the bytes left,
// nesting is bounded, and no value read can carry a nested-structure mark or an address.
#include "data/ds_text.h"

#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/rvalue.h"
#include "data/ds_internal.h"
#include "data/ds_types.h"
#include "core/stream.h"

// Raw slot access for the containers whose record holds more than their elements.
struct DsTextAccess {
  static void WriteQueue(CStream* s, const CDS_Queue* q) {
    s->WriteInt32(q->tail_);
    s->WriteInt32(q->head_);
    s->WriteInt32(q->capacity_);
    for (int32_t i = 0; i < q->capacity_; ++i) DsText_WriteValue(s, &q->items_[i]);
  }
  static bool ReadQueue(CStream* s, CDS_Queue* q, int mode) {
    int32_t tail = s->ReadInt32();
    int32_t head = s->ReadInt32();
    int32_t n = s->ReadInt32();
    // The positions must name slots of the storage, and every slot costs four bytes.
    if (n < 0 || head < 0 || head > tail || tail > n || int64_t(n) > s->Remaining() / 4) return false;
    q->Clear();
    if (n > 0 && !Ds_GrowSlots(q->items_, q->capacity_, n)) return false;
    q->tail_ = tail;
    q->head_ = head;
    for (int32_t i = 0; i < n; ++i)
      if (!DsText_ReadValue(&q->items_[i], s, mode)) return false;
    return true;
  }
  static void WritePriority(CStream* s, const CDS_Priority* p) {
    s->WriteInt32(p->count_);
    for (int32_t i = 0; i < p->count_; ++i) DsText_WriteValue(s, &p->priorities_[i]);
    for (int32_t i = 0; i < p->count_; ++i) DsText_WriteValue(s, &p->values_[i]);
  }
  static bool ReadPriority(CStream* s, CDS_Priority* p, int mode) {
    int32_t count = s->ReadInt32();
    if (count < 0 || int64_t(count) > s->Remaining() / 8) return false;
    p->Clear();
    if (count == 0) return true;
    if (!Ds_GrowSlots(p->priorities_, p->priorityCapacity_, count) || !Ds_GrowSlots(p->values_, p->valueCapacity_, count))
      return false;
    // The count counts pairs only once both halves exist.
    p->count_ = count;
    for (int32_t i = 0; i < count; ++i)
      if (!DsText_ReadValue(&p->priorities_[i], s, mode)) return false;
    for (int32_t i = 0; i < count; ++i)
      if (!DsText_ReadValue(&p->values_[i], s, mode)) return false;
    return true;
  }
};

namespace {

// Arrays inside arrays: deeper than this is not a record any writer makes.
constexpr int kMaxArrayDepth = 32;

void WriteText(CStream* s, const char* text, int32_t length) {
  s->WriteInt32(text ? length : 0);
  if (text && length > 0) s->Write(text, length);
}

void WriteValueAt(CStream* s, const RValue* v, std::vector<const RefArray*>& path) {
  const uint32_t kind = v->Kind();
  s->WriteInt32(int32_t(kind));
  switch (kind) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      s->WriteDouble(v->real);
      break;
    case VALUE_STRING:
      WriteText(s, RValue_GetCString(v), v->str ? v->str->length : 0);
      break;
    case VALUE_ARRAY: {
      const RefArray* a = v->arr;
      bool cycle = false;
      for (const RefArray* p : path) cycle |= p == a;
      // An array that holds itself is written as an empty one.
      if (!a || cycle || path.size() >= size_t(kMaxArrayDepth)) {
        s->WriteInt32(0);
        break;
      }
      path.push_back(a);
      s->WriteInt32(a->rowCount);
      for (int32_t r = 0; r < a->rowCount; ++r) {
        s->WriteInt32(a->rows[r].length);
        for (int32_t c = 0; c < a->rows[r].length; ++c) WriteValueAt(s, &a->rows[r].items[c], path);
      }
      path.pop_back();
      break;
    }
    case VALUE_PTR:
      s->WriteInt64(int64_t(intptr_t(v->ptr)));
      break;
    case VALUE_UNDEFINED:
      break;
    case VALUE_INT32:
      s->WriteInt32(v->v32);
      break;
    case VALUE_INT64:
      s->WriteInt64(v->v64);
      break;
    default:
      DebugConsole->Output("Attempting to WriteValue for unsupported type %d\n", int(v->kind));
      break;
  }
}

// A text item as a string value (the empty string for length 0).
void ReadTextInto(RValue* v, CStream* s) {
  char* text = nullptr;
  int n = s->ReadString(&text);
  RValue_MakeStringN(v, text ? text : "", size_t(n));
  String_Free(text);
}

bool ReadValueAt(RValue* v, CStream* s, int mode, int depth);

bool ReadArray(RValue* v, CStream* s, int mode, int depth) {
  int32_t rows = s->ReadInt32();
  RValue_MakeArray(v);
  if (rows < 0 || int64_t(rows) > s->Remaining() / 4 || (rows > 0 && depth >= kMaxArrayDepth) ||
      int64_t(rows) * ARRAY_ROW_STRIDE > INT32_MAX)
    return false;
  for (int32_t r = 0; r < rows; ++r) {
    int32_t length = s->ReadInt32();
    // A subscript addresses at most ARRAY_ROW_STRIDE columns of a row.
    if (length < 0 || int64_t(length) > s->Remaining() / 4 || length > ARRAY_ROW_STRIDE) return false;
    if (length == 0) continue;
    // The whole row first: the elements must not move while nested arrays are read into
    // them (an array's owner is its value's address).
    if (!RValue_ElementPtrForWrite(v, ArrayIndex(r, length - 1))) return false;
    RefArrayRow& row = v->arr->rows[r];
    for (int32_t c = 0; c < length; ++c)
      if (!ReadValueAt(&row.items[c], s, mode, depth + 1)) return false;
  }
  return true;
}

bool ReadValueAt(RValue* v, CStream* s, int mode, int depth) {
  RValue_Free(v);
  RValue_MakeUndefined(v);
  // The marks of the kind word are never taken from the text: a marked value would make
  // its container own (and later destroy) whatever structure the number names.
  const uint32_t k = uint32_t(s->ReadInt32()) & RVALUE_KIND_MASK;
  if (mode == DsText_Legacy) {
    s->ReadDouble();
    ReadTextInto(v, s);
    return true;
  }
  if (mode == DsText_OldVersion) {
    switch (k) {
      case VALUE_NUMBER: RValue_MakeReal(v, s->ReadDouble()); return true;
      case VALUE_STRING: ReadTextInto(v, s); return true;
      case VALUE_ARRAY: return ReadArray(v, s, mode, depth);
      // The other kinds had no payload then. Only kinds that are whole with a zero
      // payload are kept; the rest would be values that point at nothing.
      case VALUE_PTR: RValue_MakePtr(v, nullptr); return true;
      case VALUE_INT32: RValue_MakeInt32(v, 0); return true;
      case VALUE_INT64: RValue_MakeInt64(v, 0); return true;
      case VALUE_BOOL: RValue_MakeBool(v, false); return true;
      default: return true;
    }
  }
  switch (k) {
    case VALUE_NUMBER:
      RValue_MakeReal(v, s->ReadDouble());
      return true;
    case VALUE_BOOL:
      RValue_MakeReal(v, s->ReadDouble());
      v->kind = VALUE_BOOL;
      return true;
    case VALUE_STRING:
      ReadTextInto(v, s);
      return true;
    case VALUE_ARRAY:
      return ReadArray(v, s, mode, depth);
    case VALUE_PTR:
      // An address from another run (or from a crafted text) means nothing here.
      s->ReadInt64();
      RValue_MakePtr(v, nullptr);
      return true;
    case VALUE_UNDEFINED:
      return true;
    case VALUE_INT32:
      RValue_MakeInt32(v, s->ReadInt32());
      return true;
    case VALUE_INT64:
      RValue_MakeInt64(v, s->ReadInt64());
      return true;
    default:
      DebugConsole->Output("Attempting to ReadValue for unsupported type %d\n", int(k));
      return true;
  }
}

char* Finish(CStream& s) {
  char* text = nullptr;
  s.ToHexString(&text);
  return text;
}

// The read mode of a record's values: the legacy flag wins over the version.
int ModeFor(int32_t version, int32_t oldVersion, bool legacy) {
  if (legacy) return DsText_Legacy;
  return version == oldVersion ? DsText_OldVersion : DsText_Current;
}

bool Load(CStream& s, const char* text) {
  if (!text || !*text) return false;
  s.SetFromHexString(text);
  return true;
}

}  // namespace

void DsText_WriteValue(CStream* stream, const RValue* value) {
  std::vector<const RefArray*> path;
  WriteValueAt(stream, value, path);
}

bool DsText_ReadValue(RValue* value, CStream* stream, int mode) {
  if (!ReadValueAt(value, stream, mode, 0)) {
    RValue_Free(value);
    RValue_MakeUndefined(value);
    return false;
  }
  return true;
}

// ---- writers -------------------------------------------------------------------------------

char* DsText_WriteList(const CDS_List* list) {
  CStream s;
  s.WriteInt32(kDsTextList);
  int32_t n = list->Size();
  s.WriteInt32(n);
  for (int32_t i = 0; i < n; ++i) DsText_WriteValue(&s, const_cast<CDS_List*>(list)->Get(i));
  return Finish(s);
}

char* DsText_WriteMap(const CDS_Map* map) {
  CStream s;
  s.WriteInt32(kDsTextMap);
  s.WriteInt32(map->Size());
  for (CDS_MapEntry* e = map->First(); e; e = map->Next(e)) {
    DsText_WriteValue(&s, &e->key);
    DsText_WriteValue(&s, &e->value);
  }
  return Finish(s);
}

char* DsText_WriteGrid(CDS_Grid* grid) {
  CStream s;
  s.WriteInt32(kDsTextGrid);
  s.WriteInt32(grid->Width());
  s.WriteInt32(grid->Height());
  // A grid with no cells may still be wide: no walk over its columns then.
  if (grid->CellCount() > 0)
    for (int32_t x = 0; x < grid->Width(); ++x)
      for (int32_t y = 0; y < grid->Height(); ++y) DsText_WriteValue(&s, grid->Cell(x, y));
  return Finish(s);
}

namespace {
void WriteVisited(const RValue* value, void* context) { DsText_WriteValue(static_cast<CStream*>(context), value); }
}  // namespace

char* DsText_WriteStack(const CDS_Stack* stack) {
  CStream s;
  s.WriteInt32(kDsTextStack);
  s.WriteInt32(stack->Size());
  stack->VisitValues(WriteVisited, &s);  // element 0 (the bottom) first
  return Finish(s);
}

char* DsText_WriteQueue(const CDS_Queue* queue) {
  CStream s;
  s.WriteInt32(kDsTextQueue);
  DsTextAccess::WriteQueue(&s, queue);
  return Finish(s);
}

char* DsText_WritePriority(const CDS_Priority* priority) {
  CStream s;
  s.WriteInt32(kDsTextPriority);
  DsTextAccess::WritePriority(&s, priority);
  return Finish(s);
}

// ---- readers -------------------------------------------------------------------------------

bool DsText_ReadList(CDS_List* list, const char* text, bool legacy) {
  CStream s;
  if (!Load(s, text)) return false;
  int32_t version = s.ReadInt32();
  if (version != kDsTextList && version != kDsTextListOld) return false;
  int32_t count = s.ReadInt32();
  if (count < 0 || int64_t(count) > s.Remaining() / 4) return false;
  list->Clear();
  int mode = ModeFor(version, kDsTextListOld, legacy);
  RValue v;
  RValue_MakeUndefined(&v);
  bool ok = true;
  for (int32_t i = 0; i < count && ok; ++i) {
    ok = DsText_ReadValue(&v, &s, mode);
    if (ok) list->Add(&v);
  }
  RValue_Free(&v);
  return ok;
}

bool DsText_ReadStack(CDS_Stack* stack, const char* text, bool legacy) {
  CStream s;
  if (!Load(s, text)) return false;
  int32_t version = s.ReadInt32();
  if (version != kDsTextStack && version != kDsTextStackOld) return false;
  int32_t count = s.ReadInt32();
  if (count < 0 || int64_t(count) > s.Remaining() / 4) return false;
  stack->Clear();
  int mode = ModeFor(version, kDsTextStackOld, legacy);
  RValue v;
  RValue_MakeUndefined(&v);
  bool ok = true;
  for (int32_t i = 0; i < count && ok; ++i) {
    ok = DsText_ReadValue(&v, &s, mode);
    if (ok) stack->Push(&v);
  }
  RValue_Free(&v);
  return ok;
}

bool DsText_ReadQueue(CDS_Queue* queue, const char* text, bool legacy) {
  CStream s;
  if (!Load(s, text)) return false;
  int32_t version = s.ReadInt32();
  if (version != kDsTextQueue && version != kDsTextQueueOld) return false;
  return DsTextAccess::ReadQueue(&s, queue, ModeFor(version, kDsTextQueueOld, legacy));
}

bool DsText_ReadPriority(CDS_Priority* priority, const char* text, bool legacy) {
  CStream s;
  if (!Load(s, text)) return false;
  int32_t version = s.ReadInt32();
  if (version != kDsTextPriority && version != kDsTextPriorityOld) return false;
  return DsTextAccess::ReadPriority(&s, priority, ModeFor(version, kDsTextPriorityOld, legacy));
}

bool DsText_ReadGrid(CDS_Grid* grid, const char* text, bool legacy) {
  CStream s;
  if (!Load(s, text)) return false;
  int32_t version = s.ReadInt32();
  if (version != kDsTextGrid && version != kDsTextGridOld) return false;
  int32_t w = s.ReadInt32(), h = s.ReadInt32();
  if (w < 0 || h < 0 || int64_t(w) * h > s.Remaining() / 4) return false;
  grid->Resize(w, h);
  int mode = ModeFor(version, kDsTextGridOld, legacy);
  if (int64_t(w) * h == 0) return true;
  for (int32_t x = 0; x < w; ++x)
    for (int32_t y = 0; y < h; ++y)
      if (!DsText_ReadValue(grid->Cell(x, y), &s, mode)) return false;
  return true;
}
