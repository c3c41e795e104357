// Variable names and identifiers, the builtin variable registry, reading and writing one
// instance's variable, and the global variables with their save-game form.
//
// Identifiers: 0..9999 a builtin variable (its row), 100000 + slot a global, instance or
// local slot, -1 not found. Objects and their slots belong to the object layer, which
// fills the core's instance storage (core/instance_storage.h); until it does, instances have no
// slot variables.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;
class VXObjectBase;
class IValueBuffer;

constexpr int32_t VARIABLE_ID_SLOT_BASE = 100000;
constexpr int32_t VARIABLE_BUILTIN_MAX = 500;
constexpr int32_t VARIABLE_GLOBAL_SET_TABLE = 10000;

// Variable kinds as the game data names them.
constexpr int32_t VARIABLE_KIND_INSTANCE = -1;
constexpr int32_t VARIABLE_KIND_GLOBAL = -5;
constexpr int32_t VARIABLE_KIND_LOOKUP = -6;
constexpr int32_t VARIABLE_KIND_LOCAL = -7;

// ---- names -------------------------------------------------------------------------------
void Code_Variable_Init(int32_t globalCount, int32_t instanceCount);
// Called per variable of the game data; returns 100000 + slot (kind -6: the looked-up id).
int32_t Code_Variable_Define(const char* name, int32_t kind, int32_t slot);
// One code unit's local names ("twl_Script_<name>" for a script), from the game data.
void Code_Variable_LoadLocals(const char* codeName, int32_t count, const char* const* names);
// A builtin row, else 100000 + the run-time name entry (added when new).
int32_t Code_Variable_Find(const char* name);
int32_t Code_Variable_FindSlot(VXObjectBase* object, const char* name);    // adds when new
int32_t Code_Variable_LookupSlot(VXObjectBase* object, const char* name);  // -1 when absent
// Changes whenever the name table is made anew (a name's slot holds until then). A plain
// global: call sites check it on every cached lookup.
extern uint32_t g_VariableNamesEpoch;
inline uint32_t Code_Variable_NamesEpoch() { return g_VariableNamesEpoch; }
// The member name of a slot id as Code_Variable_FindSlot gave it; null when unnamed.
const char* Code_Variable_SlotName(int32_t slot);
int32_t Code_Variable_FindGlobal(const char* name);
// The sizes of the global and instance name tables: as Code_Variable_Init made them,
// grown by names added since.
int32_t Code_Variable_GlobalCount();
int32_t Code_Variable_InstanceCount();
int32_t Code_Variable_FindInstance(const char* name);
// A name as a debugger's expression means it: a builtin row first; then by scope (0 global,
// 1 instance, 2 the locals of `runningCode`, 3 all: instance, global, local) 100000 + the
// slot; -1 when unknown.
int32_t Code_Variable_FindScoped(const char* name, int32_t scope, const char* runningCode);
// May be null for a slot inside a table that was never named.
const char* Code_Variable_GetName(const char* contextCodeName, int32_t kind, int32_t id);
void Code_Variable_SetNewLayout(bool newLayout);  // game data format 15 or later
void Code_Variable_Free();                         // forgets every name (game change, tests)

// ---- builtin variables -----------------------------------------------------------------------
// arrayIndex is the access's subscript, or ARRAY_INDEX_NONE.
typedef bool (*BuiltinVariableGetter)(CInstance* self, int32_t arrayIndex, RValue* result);
typedef bool (*BuiltinVariableSetter)(CInstance* self, int32_t arrayIndex, RValue* value);

struct BuiltinVariableRow {
  char* name;
  BuiltinVariableGetter getter;
  BuiltinVariableSetter setter;  // null: read-only
  bool settable;
};

void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter);
int32_t Variable_BuiltIn_Find(const char* name);           // row or -1
const char* Variable_BuiltIn_GetName(int32_t row);         // "<unknown built-in variable>" outside
int32_t Variable_BuiltIn_Count();
// The rows added so far are the instance variables, the rows added after them global ones.
void Variable_BuiltIn_MarkInstanceRows();
// The number of instance rows; 0 until marked (and after Variable_BuiltIn_Free).
int32_t Variable_BuiltIn_InstanceMark();
const BuiltinVariableRow* Variable_BuiltIn_Row(int32_t row);  // null outside
void Variable_BuiltIn_Free();

// ---- one instance's variables ------------------------------------------------------------------
bool Variable_GetValue(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* result);
bool Variable_SetValue(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* value);

// The value cell of one slot of an instance (slot array or map; `create` makes a map
// cell on first use); null when the instance has no such slot.
RValue* Variable_InstanceSlot(CInstance* instance, int32_t slot, bool create);

// ---- globals ----------------------------------------------------------------------------------------
void Variable_Global_Init();
bool Variable_Global_IsSet(int32_t id);
bool Variable_Global_GetValue(int32_t id, int32_t arrayIndex, RValue* result);
bool Variable_Global_SetValue(int32_t id, RValue* value, int32_t arrayIndex);
// The global slots the saved globals block must match.
int32_t Variable_Global_SlotCount();
void Variable_Global_Serialise(IValueBuffer* buffer);
bool Variable_Global_DeSerialise(IValueBuffer* buffer);
