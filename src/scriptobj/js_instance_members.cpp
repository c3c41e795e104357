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

// The cache of the instance members' accessor pairs, built on first need.
struct MemberCache {
  // The shared pairs in the slot array of one kept object (a collector root while the run
  // lasts, cleared with every other kept object when the collector frees everything).
  VXObjectBase* pairs = nullptr;
  // For each pair, the member slot it goes under and its builtin variable row.
  std::vector<int32_t> slots;
  std::vector<int32_t> rows;
  // The builtin variable count the cache was built for (-1: never built).
  int32_t rowCount = -1;
};
MemberCache g_members;

// The cache belongs to one registry and one set of member names: a run that set up new
// ones (or a test) builds it again.
bool CacheCurrent() {
  if (!g_members.pairs || g_members.rowCount != Variable_BuiltIn_Count()) return false;
  if (g_members.slots.empty()) return true;
  const char* name = Code_Variable_SlotName(g_members.slots[0]);
  const BuiltinVariableRow* r = Variable_BuiltIn_Row(g_members.rows[0]);
  return name && r && std::strcmp(name, r->name) == 0;
}

void BuildCache(VXObjectBase* instance) {
  g_members.slots.clear();
  g_members.rows.clear();
  g_members.rowCount = Variable_BuiltIn_Count();
  for (int32_t row = 0; row < g_members.rowCount; ++row) {
    const BuiltinVariableRow* r = Variable_BuiltIn_Row(row);
    if (!r || !r->getter || JS_IsGlobalBuiltinName(r->name)) continue;
    const int32_t slot = Code_Variable_FindSlot(instance, r->name);
    if (slot < 0) continue;
    g_members.rows.push_back(row);
    g_members.slots.push_back(slot);
  }
  const int32_t n = static_cast<int32_t>(g_members.rows.size());
  g_members.pairs = VXObjectBase::Alloc(n, VALUE_UNSET, true);
  JS_KeepObject(&g_members.pairs);
  for (int32_t k = 0; k < n; ++k) {
    VXObjectBase* pair = JS_NewBuiltinVariableAccessor(g_members.rows[static_cast<size_t>(k)]);
    RValue_MakeObjectRef(&g_members.pairs->slots[k], pair);
    GC_WriteBarrier(g_members.pairs, pair);
  }
}

}  // namespace

void JS_AddInstanceMembers(VXObjectBase* instance) {
  if (!instance) return;
  if (!CacheCurrent()) BuildCache(instance);
  const size_t n = g_members.slots.size();
  // One map large enough for the members and a few variables of the instance's own, so
  // adding them does not grow it step by step.
  if (!instance->map) {
    int32_t capacity = 8;
    while (capacity * 6 / 10 < static_cast<int32_t>(n) + 8) capacity *= 2;
    instance->map = new RobinHoodMap(capacity, RobinHoodMap::HashKind::Int);
  }
  for (size_t k = 0; k < n; ++k) {
    RValue* cell = instance->GetMapSlot(g_members.slots[k]);
    RValue_Free(cell);
    RValue_MakeObjectRef(cell, g_members.pairs->slots[k].obj);
    cell->flags = PROP_ENUMERABLE;
  }
  // The pairs are older than the instance; nothing young is stored in anything old.
}
