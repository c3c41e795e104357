// The accessor members every room instance of a collected game carries: one for each
// builtin variable that the builtins object does not (the instance's own variables such
// as x or image_index, and the global ones left off the global list such as game_guid),
// so `inst.x`, for-in over an instance and the Object functions see them as properties.
//
// The accessor pairs are made once per run and shared by every instance: a pair holds no
// state of its own (its routines read the self they are called with), and a room of many
// instances would otherwise carry three objects per variable each.
#include <cstring>
#include <vector>

#include "core/robin_hood.h"
#include "core/rvalue.h"
#include "core/variables.h"
#include "scriptobj/gc.h"
#include "scriptobj/js_object.h"
#include "scriptobj/js_text.h"

namespace {

// The shared pairs in the slot array of one kept object (a collector root while the run
// lasts, cleared with every other kept object when the collector frees everything), and
// the member slot each one goes under.
VXObjectBase* g_pairs = nullptr;
std::vector<int32_t> g_slots;
std::vector<int32_t> g_rows;
int32_t g_rowCount = -1;

// The cache belongs to one registry and one set of member names: a run that set up new
// ones (or a test) builds it again.
bool CacheCurrent() {
  if (!g_pairs || g_rowCount != Variable_BuiltIn_Count()) return false;
  if (g_slots.empty()) return true;
  const char* name = Code_Variable_SlotName(g_slots[0]);
  const BuiltinVariableRow* r = Variable_BuiltIn_Row(g_rows[0]);
  return name && r && std::strcmp(name, r->name) == 0;
}

void BuildCache(VXObjectBase* instance) {
  g_slots.clear();
  g_rows.clear();
  g_rowCount = Variable_BuiltIn_Count();
  for (int32_t row = 0; row < g_rowCount; ++row) {
    const BuiltinVariableRow* r = Variable_BuiltIn_Row(row);
    if (!r || !r->getter || JS_IsGlobalBuiltinName(r->name)) continue;
    const int32_t slot = Code_Variable_FindSlot(instance, r->name);
    if (slot < 0) continue;
    g_rows.push_back(row);
    g_slots.push_back(slot);
  }
  const int32_t n = static_cast<int32_t>(g_rows.size());
  g_pairs = VXObjectBase::Alloc(n, VALUE_UNSET, true);
  JS_KeepObject(&g_pairs);
  for (int32_t k = 0; k < n; ++k) {
    VXObjectBase* pair = JS_NewBuiltinVariableAccessor(g_rows[static_cast<size_t>(k)]);
    RValue_MakeObjectRef(&g_pairs->slots[k], pair);
    GC_WriteBarrier(g_pairs, pair);
  }
}

}  // namespace

void JS_AddInstanceMembers(VXObjectBase* instance) {
  if (!instance) return;
  if (!CacheCurrent()) BuildCache(instance);
  const size_t n = g_slots.size();
  // One map large enough for the members and a few variables of the instance's own, so
  // adding them does not grow it step by step.
  if (!instance->map) {
    int32_t capacity = 8;
    while (capacity * 6 / 10 < static_cast<int32_t>(n) + 8) capacity *= 2;
    instance->map = new RobinHoodMap(capacity, RobinHoodMap::HashKind::Int);
  }
  for (size_t k = 0; k < n; ++k) {
    RValue* cell = instance->GetMapSlot(g_slots[k]);
    RValue_Free(cell);
    RValue_MakeObjectRef(cell, g_pairs->slots[k].obj);
    cell->flags = PROP_ENUMERABLE;
  }
  // The pairs are older than the instance; nothing young is stored in anything old.
}
