// Variable names, builtin variables, instance variable access and globals.
#include "core/variables.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/builtins.h"
#include "core/collector.h"
#include "core/console.h"
#include "core/error.h"
#include "core/instance_storage.h"
#include "core/loaded_game.h"
#include "core/rvalue.h"
#include "core/script_objects.h"
#include "core/shell_hooks.h"

namespace {

const char* const kUnknownVariable = "<unknown variable>";

// A slot -> name table {used: one past the highest defined slot}.
struct NameTable {
  std::vector<std::string> names;   // "" for a slot never named
  std::vector<bool> named;
  int32_t used = 0;

  // New slots come up unnamed with an empty string. `used` is left alone, so a table just sized at
  // load still counts no defined slot.
  void Resize(int32_t n) {
    names.resize(size_t(n));
    named.resize(size_t(n), false);
  }
  // Grows the table to exactly slot + 1 when needed; the slot must not be negative. With 4 entries
  // and used 2, setting slot 6 gives 7 entries and used 7, and slots 4 and 5 stay unnamed. An
  // empty name still marks its slot as named.
  void Set(int32_t slot, const char* name) {
    if (slot >= int32_t(names.size())) Resize(slot + 1);
    names[size_t(slot)] = name;
    named[size_t(slot)] = true;
    if (slot + 1 > used) used = slot + 1;
  }
  // The text belongs to the table's own string, so the pointer holds only until the slot is
  // renamed or the table grows or is reset.
  const char* At(int32_t slot) const {
    if (slot < 0 || slot >= int32_t(names.size()) || !named[size_t(slot)]) return nullptr;
    return names[size_t(slot)].c_str();
  }
  // The lowest slot wins when a name occurs twice. The `named` test keeps a search for "" from
  // matching slots that were never defined, since those hold "" too.
  int32_t Find(const char* name) const {
    for (int32_t i = 0; i < int32_t(names.size()); ++i)
      if (named[size_t(i)] && names[size_t(i)] == name) return i;
    return -1;
  }
};

// Local names of one code unit; a name's position in the list is its slot.
struct LocalTable {
  std::string codeName;
  std::vector<std::string> names;
};

struct VariableNames {
  NameTable globals;
  NameTable instances;
  // The instance map: every definition adds an entry; a lookup finds the first one made.
  std::vector<std::pair<std::string, int32_t>> instanceEntries;
  std::unordered_map<std::string, int32_t> instanceFirst;  // name -> first slot mapped
  std::vector<LocalTable> locals;
  // The position is the slot Code_Variable_Find gives out, a numbering of its own beside globals
  // and instances. Entries are only appended, so an id keeps its meaning until Code_Variable_Free.
  std::vector<std::string> runtimeNames;
  // Decides how Code_Variable_GetName reads an id: by kind through the tables when true, through
  // runtimeNames alone when false.
  bool newLayout = false;
};
VariableNames g_names;

struct BuiltinVariables {
  BuiltinVariableRow rows[VARIABLE_BUILTIN_MAX] = {};
  int32_t count = 0;
  int32_t instanceMark = 0;
  std::unordered_map<std::string_view, int32_t> byName;  // keys point into rows' names
};
BuiltinVariables g_builtins;

// Kept apart from g_names, whose reset must not clear them.
struct VariableMarks {
  // One "set" byte per global slot: made by Variable_Global_Init, zeroed by
  // Variable_BuiltIn_Free, carried by saved games.
  std::vector<uint8_t> globalSet;
};
VariableMarks g_marks;

// The list and the map must be filled together. If "x" is mapped to 3 and later to 8, the map
// still answers 3 for "x", while the list keeps both pairs, so slot 8 can be turned back into "x".
void MapInstance(const char* name, int32_t slot) {
  g_names.instanceEntries.emplace_back(name, slot);
  g_names.instanceFirst.emplace(name, slot);  // keeps an earlier mapping
}

int32_t InstanceMapFind(const char* name) {
  auto it = g_names.instanceFirst.find(name);
  return it == g_names.instanceFirst.end() ? -1 : it->second;
}

bool GcOn() { return g_Collector.enabled(); }

// The first table loaded under a code name wins. The result points into the vector, so it must not
// be kept across a Code_Variable_LoadLocals.
const LocalTable* FindLocals(const char* codeName) {
  if (!codeName) return nullptr;
  for (const LocalTable& t : g_names.locals)
    if (t.codeName == codeName) return &t;
  return nullptr;
}

// An instance keeps its variables either in an array or in a map, and a count of 0 means neither
// is consulted.
RValue* InstanceSlot(CInstance* instance, int32_t slot, bool create) {
  const int32_t count = g_InstanceStorage.slotCount(instance);
  if (count == 0 || slot < 0) return nullptr;
  if (RValue* slots = g_InstanceStorage.slotArray(instance)) {
    // A slot id past the array is not this instance's variable.
    return slot < count ? &slots[slot] : nullptr;
  }
  // Only map storage honours `create`; an array has a fixed range, and asking to create past its
  // end still yields null.
  if (create) return g_InstanceStorage.getMapSlot(instance, slot);
  return g_InstanceStorage.findMapSlot(instance, slot);
}

int32_t GlobalCount() { return g_InstanceStorage.globalCount(); }

RValue* GlobalSlot(int32_t slot) {
  if (slot < 0 || slot >= GlobalCount()) return nullptr;
  return g_InstanceStorage.globalSlot(slot);
}

}  // namespace


// ---- names -------------------------------------------------------------------------------
void Code_Variable_Init(int32_t globalCount, int32_t instanceCount) {
  // Fresh tables, not resized ones, so old names and `used` go too. Locals, run-time names and the
  // layout flag are not touched here.
  g_names.globals = NameTable{};
  g_names.instances = NameTable{};
  g_names.globals.Resize(globalCount > 0 ? globalCount : 0);
  g_names.instances.Resize(instanceCount > 0 ? instanceCount : 0);
  g_names.instanceEntries.clear();
  g_names.instanceFirst.clear();
  g_names.instanceFirst.reserve(128);
  ++g_VariableNamesEpoch;
}

// Counts Code_Variable_Init calls, so a cache keyed by the name tables sees a reload. Kept
// apart from g_names, whose reset must not clear it.
uint32_t g_VariableNamesEpoch = 0;

// The id is built from the slot even when nothing was stored: kind -5 with slot 12 gives 100012.
// The lookup kind ignores `slot` and defines nothing.
int32_t Code_Variable_Define(const char* name, int32_t kind, int32_t slot) {
  if (!name) name = "";
  switch (kind) {
    case VARIABLE_KIND_GLOBAL:
      // The slot comes from the game data: outside the table sized at load it names nothing.
      if (slot >= 0 && slot < int32_t(g_names.globals.names.size())) g_names.globals.Set(slot, name);
      break;
    case VARIABLE_KIND_INSTANCE:
      if (slot >= 0 && slot < int32_t(g_names.instances.names.size())) g_names.instances.Set(slot, name);
      // Mapped even when the slot lies outside the table; the name functions then find it by
      // searching instanceEntries.
      MapInstance(name, slot);
      break;
    case VARIABLE_KIND_LOOKUP: {
      // Globals come before instance names, and builtins last, the reverse of
      // Code_Variable_FindScoped, which tries builtins first. An unknown name ends as -1.
      int32_t g = Code_Variable_FindGlobal(name);
      if (g >= 0) return VARIABLE_ID_SLOT_BASE + g;
      int32_t i = InstanceMapFind(name);
      if (i >= 0) return VARIABLE_ID_SLOT_BASE + i;
      return Variable_BuiltIn_Find(name);
    }
    default:
      break;
  }
  return VARIABLE_ID_SLOT_BASE + slot;
}

void Code_Variable_LoadLocals(const char* codeName, int32_t count, const char* const* names) {
  LocalTable t;
  t.codeName = codeName ? codeName : "";
  // A missing name still takes its place as "", because later names would otherwise shift to the
  // wrong slot.
  for (int32_t i = 0; i < count; ++i) t.names.emplace_back(names && names[i] ? names[i] : "");
  g_names.locals.push_back(std::move(t));
}

// Builtins take precedence. Otherwise the first new name gets 100000, the next 100001, and a
// repeated name gets its earlier id again.
int32_t Code_Variable_Find(const char* name) {
  if (!name) name = "";
  int32_t row = Variable_BuiltIn_Find(name);
  if (row >= 0) return row;
  auto& list = g_names.runtimeNames;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == name) return VARIABLE_ID_SLOT_BASE + int32_t(i);
  list.emplace_back(name);
  return VARIABLE_ID_SLOT_BASE + int32_t(list.size() - 1);
}

namespace {

// Answers a bare slot, without VARIABLE_ID_SLOT_BASE. With `add` false it changes nothing and
// gives -1 for an unknown name.
int32_t SlotOf(VXObjectBase* object, const char* name, bool add) {
  if (!name) return -1;
  // The global object uses the global name table only while the collector is off; with it on, its
  // members share the instance names like those of other objects.
  const bool globalNames = object && object == g_InstanceStorage.globalObject() && !GcOn();
  if (globalNames) {
    int32_t slot = Code_Variable_FindGlobal(name);
    if (slot >= 0 || !add) return slot;
    NameTable& t = g_names.globals;
    // The first unnamed slot is reused before the table grows: with slots 0 and 2 named, a new
    // name takes slot 1.
    for (int32_t i = 0; i < int32_t(t.names.size()); ++i) {
      if (!t.named[size_t(i)]) {
        t.Set(i, name);
        return i;
      }
    }
    slot = int32_t(t.names.size());
    t.Set(slot, name);
    return slot;
  }
  int32_t slot = InstanceMapFind(name);
  if (slot >= 0 || !add) return slot;
  // Instance names go after the highest defined slot and do not fill gaps: with used 5 the new
  // name takes slot 5 and used becomes 6.
  slot = g_names.instances.used;
  g_names.instances.Set(slot, name);
  MapInstance(name, slot);
  return slot;
}

}  // namespace

int32_t Code_Variable_FindSlot(VXObjectBase* object, const char* name) { return SlotOf(object, name, true); }
int32_t Code_Variable_LookupSlot(VXObjectBase* object, const char* name) { return SlotOf(object, name, false); }

int32_t Code_Variable_FindGlobal(const char* name) { return name ? g_names.globals.Find(name) : -1; }

int32_t Code_Variable_FindInstance(const char* name) { return name ? InstanceMapFind(name) : -1; }

int32_t Code_Variable_FindScoped(const char* name, int32_t scope, const char* runningCode) {
  if (!name) return -1;
  const int32_t row = Variable_BuiltIn_Find(name);
  if (row >= 0) return row;
  if (scope == 3 || scope == 1) {
    const int32_t slot = InstanceMapFind(name);
    if (slot >= 0) return VARIABLE_ID_SLOT_BASE + slot;
  }
  if (scope == 3 || scope == 0) {
    const int32_t slot = g_names.globals.Find(name);
    if (slot >= 0) return VARIABLE_ID_SLOT_BASE + slot;
  }
  // Locals are searched last, and only when the running code has a non-empty name to find its
  // table by.
  if ((scope == 3 || scope == 2) && runningCode && *runningCode) {
    if (const LocalTable* t = FindLocals(runningCode)) {
      for (size_t i = 0; i < t->names.size(); ++i)
        if (t->names[i] == name) return VARIABLE_ID_SLOT_BASE + static_cast<int32_t>(i);
    }
  }
  return -1;
}

int32_t Code_Variable_GlobalCount() { return int32_t(g_names.globals.names.size()); }
int32_t Code_Variable_InstanceCount() { return int32_t(g_names.instances.names.size()); }

const char* Code_Variable_GetName(const char* contextCodeName, int32_t kind, int32_t id) {
  if (id < VARIABLE_ID_SLOT_BASE) return Variable_BuiltIn_GetName(id);
  const int32_t slot = id - VARIABLE_ID_SLOT_BASE;
  // In this layout an id is a position in runtimeNames, so kind and context make no difference.
  if (!g_names.newLayout) {
    return slot < int32_t(g_names.runtimeNames.size()) ? g_names.runtimeNames[size_t(slot)].c_str()
                                                        : kUnknownVariable;
  }
  if (kind == VARIABLE_KIND_GLOBAL) {
    // Compared with `used`, not the table size: a gap below `used` gives null, a slot past it the
    // unknown text.
    return slot < g_names.globals.used ? g_names.globals.At(slot) : kUnknownVariable;
  }
  if (kind == VARIABLE_KIND_LOCAL || kind == -12) {
    const LocalTable* t = FindLocals(contextCodeName);
    // With the collector on, a script may be passed by its own name while its locals are filed
    // under the prefixed one, so a failed search is repeated with "twl_Script_" in front.
    if (!t && GcOn() && contextCodeName) {
      int32_t script = g_LoadedGame.scriptFind(contextCodeName);
      const char* scriptName = script >= 0 ? g_LoadedGame.scriptName(script) : nullptr;
      if (scriptName) t = FindLocals((std::string("twl_Script_") + scriptName).c_str());
    }
    if (t && slot < int32_t(t->names.size())) return t->names[size_t(slot)].c_str();
    return kUnknownVariable;
  }
  if (kind == VARIABLE_KIND_INSTANCE || kind == -9 || kind == -11 || kind > VARIABLE_ID_SLOT_BASE) {
    if (slot < g_names.instances.used) return g_names.instances.At(slot);
    const auto& entries = g_names.instanceEntries;
    // Walks from the newest entry, so a slot mapped under two names reads as the later one.
    for (size_t i = entries.size(); i-- > 0;)
      if (entries[i].second == slot) return entries[i].first.c_str();
    return kUnknownVariable;
  }
  return kUnknownVariable;
}

// Takes a bare slot, not an id, and answers null where Code_Variable_GetName would give the
// unknown text.
const char* Code_Variable_SlotName(int32_t slot) {
  if (slot >= 0 && slot < g_names.instances.used) return g_names.instances.At(slot);
  const auto& entries = g_names.instanceEntries;
  for (size_t i = entries.size(); i-- > 0;)
    if (entries[i].second == slot) return entries[i].first.c_str();
  return nullptr;
}

void Code_Variable_SetNewLayout(bool newLayout) { g_names.newLayout = newLayout; }

void Code_Variable_Free() {
  // The layout flag is carried across the reset; the names alone are forgotten.
  const bool layout = g_names.newLayout;
  g_names = VariableNames{};
  g_names.newLayout = layout;
}

// ---- builtin variables -----------------------------------------------------------------------
void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter) {
  BuiltinVariables& b = g_builtins;
  // A row's index is its variable id, so a full table drops the addition and leaves existing ids
  // as they are.
  if (b.count >= VARIABLE_BUILTIN_MAX) {
    const char* text = "INTERNAL ERROR: Adding too many variables";
    g_ShellHooks.messageBox(text);
    return;
  }
  BuiltinVariableRow& row = b.rows[b.count];
  String_Free(row.name);
  row.name = String_Duplicate(name ? name : "");
  row.getter = getter;
  row.setter = setter;
  // Variable_SetValue tests this flag alone before calling the setter, so it must agree with the
  // setter being present.
  row.settable = setter != nullptr;
  // Must come after the name is duplicated: the key views the row's own copy, not the caller's
  // text.
  b.byName.emplace(std::string_view(row.name), b.count);  // a repeated name keeps its first row
  ++b.count;
}

int32_t Variable_BuiltIn_Find(const char* name) {
  if (!name) return -1;
  auto it = g_builtins.byName.find(std::string_view(name));
  return it == g_builtins.byName.end() ? -1 : it->second;
}

const char* Variable_BuiltIn_GetName(int32_t row) {
  if (row < 0 || row >= g_builtins.count) return "<unknown built-in variable>";
  return g_builtins.rows[row].name;
}

int32_t Variable_BuiltIn_Count() { return g_builtins.count; }

// With 40 rows added before the call, rows 0 to 39 count as instance variables and row 40 onwards
// as global ones.
void Variable_BuiltIn_MarkInstanceRows() { g_builtins.instanceMark = g_builtins.count; }
int32_t Variable_BuiltIn_InstanceMark() { return g_builtins.instanceMark; }

const BuiltinVariableRow* Variable_BuiltIn_Row(int32_t row) {
  return row >= 0 && row < g_builtins.count ? &g_builtins.rows[row] : nullptr;
}

void Variable_BuiltIn_Free() {
  // Cleared before the names are freed, because its keys point into them.
  g_builtins.byName.clear();
  for (BuiltinVariableRow& row : g_builtins.rows) {
    String_Free(row.name);
    row = BuiltinVariableRow{};
  }
  g_builtins.count = 0;
  g_builtins.instanceMark = 0;
  // Zeroes the marks but keeps the table's size, so Variable_Global_IsSet answers false for each
  // id.
  std::fill(g_marks.globalSet.begin(), g_marks.globalSet.end(), 0);
}

// ---- one instance's variables ------------------------------------------------------------------
bool Variable_GetValue(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* result) {
  // The old content is released first, so `result` must already be a valid value, and a failed
  // read leaves it unset.
  RValue_Free(result);
  RValue_MakeUnset(result);
  if (id < VARIABLE_ID_SLOT_BASE) {
    const BuiltinVariableRow* row = Variable_BuiltIn_Row(id);
    return row && row->getter ? row->getter(instance, arrayIndex, result) : false;
  }
  // Reading passes false, so asking for a missing variable does not add a map cell.
  RValue* slot = InstanceSlot(instance, id - VARIABLE_ID_SLOT_BASE, false);
  if (!slot) return false;
  return RValue_GetIndexed(result, slot, arrayIndex);
}

bool Variable_SetValue(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* value) {
  if (id < VARIABLE_ID_SLOT_BASE) {
    const BuiltinVariableRow* row = Variable_BuiltIn_Row(id);
    return row && row->settable ? row->setter(instance, arrayIndex, value) : false;
  }
  // Writing may create the map cell. When the instance has no such slot the value is not stored,
  // and the answer is still true.
  if (RValue* slot = InstanceSlot(instance, id - VARIABLE_ID_SLOT_BASE, true))
    RValue_SetIndexed(slot, value, arrayIndex);
  return true;
}

RValue* Variable_InstanceSlot(CInstance* instance, int32_t slot, bool create) {
  return InstanceSlot(instance, slot, create);
}

// ---- globals ----------------------------------------------------------------------------------------
void Variable_Global_Init() { g_marks.globalSet.assign(VARIABLE_GLOBAL_SET_TABLE, 0); }

// Both ends are checked because the table's size can change: a loaded save brings its own length,
// possibly 0.
bool Variable_Global_IsSet(int32_t id) {
  const int32_t slot = id - VARIABLE_ID_SLOT_BASE;
  return slot >= 0 && slot < int32_t(g_marks.globalSet.size()) && g_marks.globalSet[size_t(slot)] != 0;
}

bool Variable_Global_GetValue(int32_t id, int32_t arrayIndex, RValue* result) {
  const int32_t slotId = id - VARIABLE_ID_SLOT_BASE;
  // Unlike Variable_GetValue, nothing clears `result` first. For a slot out of range the caller's
  // content stays, and it decides whether the function lookup below runs.
  if (RValue* slot = GlobalSlot(slotId)) RValue_GetIndexed(result, slot, arrayIndex);
  if (result->Kind() == VALUE_UNSET) {
    // An unset global named like a builtin function reads as that function.
    if (const char* name = Code_Variable_GetName(nullptr, VARIABLE_KIND_GLOBAL, id)) g_ScriptObjects.builtinMethod(result, name);
  }
  return true;
}

bool Variable_Global_SetValue(int32_t id, RValue* value, int32_t arrayIndex) {
  RValue* slot = GlobalSlot(id - VARIABLE_ID_SLOT_BASE);
  if (!slot) return false;
  VXObjectBase* global = g_InstanceStorage.globalObject();
  // Rooted for the length of the store. The missing-slot exit lies above this line, so each push
  // meets its pop.
  g_Collector.rootPush(global);
  // Flags and kind are read before the store, which may overwrite both.
  const uint32_t flags = slot->flags;
  const bool wasUnset = slot->Kind() == VALUE_UNSET;
  RValue_SetIndexed(slot, value, arrayIndex);
  // The first write to an unset slot gives it the full slot flags; later writes put back the flags
  // it had.
  slot->flags = wasUnset ? RVALUE_FLAG_SLOT_ALL : flags;
  g_Collector.rootPop();
  return true;
}

int32_t Variable_Global_SlotCount() { return GlobalCount(); }

// Writes the slot count, that many values, the mark count, then one 32-bit integer per mark.
// Variable_Global_DeSerialise reads the same order, so the two must change together.
void Variable_Global_Serialise(IValueBuffer* buffer) {
  const int32_t count = GlobalCount();
  buffer->WriteInt32(count);
  for (int32_t i = 0; i < count; ++i) {
    RValue* slot = GlobalSlot(i);
    RValue unset;
    RValue_MakeUnset(&unset);
    // A slot without a cell is written as unset, keeping the number of values equal to the count
    // already written.
    RValue_Serialise(slot ? slot : &unset, buffer);
  }
  buffer->WriteInt32(int32_t(g_marks.globalSet.size()));
  for (uint8_t b : g_marks.globalSet) buffer->WriteInt32(b);
}

// Works directly on the live globals: a false answer partway leaves the slots read so far with
// their new values.
bool Variable_Global_DeSerialise(IValueBuffer* buffer) {
  int32_t count;
  if (!buffer->ReadInt32(&count)) return false;
  const int32_t gameCount = GlobalCount();
  if (count != gameCount) Error_Fatal("Save game format has changed");
  for (int32_t i = 0; i < gameCount; ++i) {
    RValue* slot = GlobalSlot(i);
    if (!slot || !RValue_DeSerialise(slot, buffer)) return false;
  }
  int32_t n;
  if (!buffer->ReadInt32(&n) || n < 0) return false;
  // Each mark takes 4 bytes, so 40 bytes left allow at most 10. Checking before the table is sized
  // keeps a damaged count from causing a huge allocation.
  if (size_t(n) > buffer->BytesLeft() / 4) return false;
  if (n == 0) {
    g_marks.globalSet.clear();
    g_marks.globalSet.shrink_to_fit();
    return true;
  }
  g_marks.globalSet.assign(size_t(n), 0);
  for (int32_t i = 0; i < n; ++i) {
    int32_t b;
    if (!buffer->ReadInt32(&b)) return false;
    // Any positive number becomes 1; zero and negatives become 0.
    g_marks.globalSet[size_t(i)] = b > 0 ? 1 : 0;
  }
  return true;
}
