// Instance targets (self, other, all, an object with its descendants, an instance id),
// reading and writing a variable of every instance a target names, the scope chain of
// nested script objects, and the with-statement iterator.
//
// Rooms, objects and instances belong to other layers; they describe their lists through
// the core's contracts (core/instance_storage.h, core/object_table.h). Until they do, no target names any instance.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;
class VXObjectBase;

constexpr int32_t TARGET_SELF = -1;
constexpr int32_t TARGET_OTHER = -2;
constexpr int32_t TARGET_ALL = -3;
constexpr int32_t TARGET_WITH_SELF = -6;
constexpr int32_t TARGET_INSTANCE_BASE = 100000;  // ids from here; 0..99999 object indices

// Instance flags the targets look at: a live instance has neither.
constexpr uint32_t INSTANCE_FLAG_DESTROYED = 0x1;
constexpr uint32_t INSTANCE_FLAG_DEACTIVATED = 0x2;

// g_AccessError.noInstance (core/rvalue.h) is set when the last target access named no
// usable instance.

// The first live instance a target names (all, an object with its descendants, pending
// lists included, or an instance id); null when none. Makes no list: `obj.x` reads it.
CInstance* Target_First(int32_t target);

bool Variable_GetValueForTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* result);
// The same, raising "Variable Index [...] out of range", "Unable to find any instance for
// object index ..." or "Variable Get ..." on failure.
bool Variable_GetValueForTargetChecked(int32_t target, int32_t id, int32_t arrayIndex, RValue* result);
bool Variable_SetValueForTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* value);
bool Variable_GetSlotForTarget(int32_t target, int32_t slot, int32_t arrayIndex, RValue* result);
bool Variable_SetSlotForTarget(int32_t target, int32_t slot, int32_t arrayIndex, RValue* value);
const char* Variable_TargetObjectName(int32_t target);

// The scope chain (the bytecode interpreter's nested script objects), by variable id.
bool Variable_Scope_Get(int32_t id, int32_t arrayIndex, RValue* result);
void Variable_Scope_Set(int32_t id, RValue* value, int32_t arrayIndex);
bool Variable_Scope_Delete(int32_t id, int32_t arrayIndex);

// One with-statement: Begin before the body, Next before each further run, End after.
// The body runs for the last instance first, then backwards to the first.
struct WithIterator {
  CInstance* savedSelf = nullptr;
  CInstance* savedOther = nullptr;
  CInstance** instances = nullptr;  // [null, first, ..., next-to-last]; null (and the cursor) when none
  CInstance** cursor = nullptr;     // one past the next instance to hand out
};
// Answers the instance count: 0 none, -1 an unknown target (-4, -5, -7).
int32_t WithIterator_Begin(WithIterator* it, CInstance** self, CInstance** other, int32_t target);
// Inline: the interpreter asks once per instance a with-statement passes.
inline bool WithIterator_Next(WithIterator* it, CInstance** self) {
  // Without a list the cursor is null as well: the one test answers both ends.
  if (it->cursor == it->instances) return false;
  --it->cursor;
  if (!*it->cursor) return false;  // the leading null ends the walk
  *self = *it->cursor;
  return true;
}
void WithIterator_End(WithIterator* it, CInstance** self, CInstance** other);
