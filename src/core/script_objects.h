// The script-object runtime (structs, methods, accessors) as values and variables need
// it. The script-object runtime fills it (ScriptObjects_Install).
//
// A missing entry: no value is a function or an accessor, and the questions leave their
// result as it is (each default is noted beside its row). Some rows sit on the value
// paths: read the global (a load), not a copy.
#pragma once
#include <cstdint>

struct RValue;
class VXObjectBase;

struct ScriptObjects {
  bool (*isFunction)(VXObjectBase* object);  // false (its kind name is then "method")
  bool (*isCallable)(const RValue* value);   // false
  // The named property (own or inherited) into result; result left as it is.
  void (*getProperty)(VXObjectBase* object, RValue* result, const char* name);
  // Calls fn with self: 1 when fn is not a function object, else the call's status.
  int (*call)(VXObjectBase* self, RValue* result, RValue* fn, int argc, RValue* args);
  void (*toNumber)(RValue* result, const RValue* source);  // result left as it is: NaN
  RValue* (*findSlot)(VXObjectBase* object, int32_t slot);  // null when absent
  RValue* (*getSlot)(VXObjectBase* object, int32_t slot);   // created when absent; null
  bool (*isAccessor)(const RValue* value);  // false
  void (*callGetter)(VXObjectBase* self, RValue* result, RValue* accessor);
  void (*callSetter)(VXObjectBase* self, RValue* value, RValue* accessorSlot);
  // result := a method object bound to the builtin function named `name` (not a script
  // or extension function); result left as it is when there is none.
  void (*builtinMethod)(RValue* result, const char* name);
  // The loaded game asks for the built-in objects (header flag 0x8000).
  void (*initBuiltins)();
  // The loaded game's resources as the "resource" object (same condition, after the
  // last chunk).
  void (*initResources)();
  // A new room instance of a collected game: its accessor members, one for every
  // builtin variable the builtins object does not carry; nothing.
  void (*addInstanceMembers)(VXObjectBase* instance);
  // The runtime's own findSlot, whose cells the interpreter reads in place while it is
  // the one installed; null.
  RValue* (*plainFindSlot)(VXObjectBase* object, int32_t slot);
};

extern ScriptObjects g_ScriptObjects;  // the live contract

// What sends the interpreter's in-place member reads the general way, as one byte so the
// common read tests it once: the collector's barrier has a target (the read's skipped
// copies would charge it; Collector_SetBarrierTarget keeps the bit), or the installed
// findSlot is not the runtime's own (ScriptObjects_Set keeps the bit).
constexpr uint8_t kMemberReadsBarrier = 1;
constexpr uint8_t kMemberReadsForeignSlots = 2;
extern uint8_t g_MemberReadGuard;
const ScriptObjects& ScriptObjects_Default();
void ScriptObjects_Set(const ScriptObjects& objects);
