#include "kit/vars.h"

#include <set>
#include <utility>

#include "core/console.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/targets.h"
#include "core/variables.h"
#include "scene/instance_commands.h"
#include "scene/object.h"

// Own variables get slots 0, 1, ... in list order; builtin ones come with -1 and are
// bound to their rows. The loader defines own variable i at slot i and then binds every
// name, so own names must all come before the builtin ones in the list it gets.
namespace {
enum OwnVariableIndex : int32_t {
#define GAME_VAR(name) kOwn_##name,
#define GAME_BUILTIN_VAR(name)
#include "kit/var_list.h"
#undef GAME_VAR
#undef GAME_BUILTIN_VAR
  kOwnCount
};
}  // namespace

#define GAME_VAR(name) GameVarRef v_##name{#name, kOwn_##name};
#define GAME_BUILTIN_VAR(name) GameVarRef v_##name{#name, -1};
#include "kit/var_list.h"
#undef GAME_VAR
#undef GAME_BUILTIN_VAR

namespace kit {

namespace {

GameVarRef* const kVariables[] = {
#define GAME_VAR(name) &v_##name,
#define GAME_BUILTIN_VAR(name)
#include "kit/var_list.h"
#undef GAME_VAR
#undef GAME_BUILTIN_VAR
#define GAME_VAR(name)
#define GAME_BUILTIN_VAR(name) &v_##name,
#include "kit/var_list.h"
#undef GAME_VAR
#undef GAME_BUILTIN_VAR
    nullptr,
};

bool IsOwn(const GameVarRef& v) { return v.slot >= VARIABLE_ID_SLOT_BASE; }

// Where a failed access writes, so the caller's code can go on in quiet mode.
Ref Scratch() {
  static RValue scratch;
  RValue_SetUndefined(&scratch);
  return Ref(&scratch);
}

}  // namespace

GameVarRef* const* VariableList() { return kVariables; }
int32_t OwnVariableCount() { return kOwnCount; }

#ifdef NDEBUG
bool g_reportUnsetReads = false;
#else
bool g_reportUnsetReads = true;
#endif

void ReportUnsetRead(const GameVarRef& v, const CInstance* owner) {
  // Once per object and variable: a read in a Step would otherwise fill the console.
  static std::set<std::pair<int32_t, int32_t>> reported;
  const int32_t object = owner ? owner->objectIndex : -5;
  if (!reported.insert({object, v.slot}).second) return;
  const char* name = owner ? Object_Name(object) : "global";
  OutputConsole->Output("Variable %s.%s not set before reading it (read as 0).\n", name ? name : "?", v.name);
}

Ref var(CInstance* inst, const GameVarRef& v) {
  if (!IsOwn(v)) {
    Error_Fatal("%s is not one of the game's own variables (bound: %d)", v.name, v.slot);
    return Scratch();
  }
  if (!inst) {
    Error_Fatal("Unable to find any instance for variable %s", v.name);
    return Scratch();
  }
  if (RValue* cell = Variable_InstanceSlot(inst, v.slot - VARIABLE_ID_SLOT_BASE, true)) return Ref(cell, &v, inst);
  return Scratch();
}

Ref global(const GameVarRef& v) {
  if (IsOwn(v)) {
    if (CInstance* g = GlobalObject()) {
      if (RValue* cell = g->SlotPtr(v.slot - VARIABLE_ID_SLOT_BASE)) return Ref(cell, &v, nullptr);
    }
  }
  Error_Fatal("global variable %s is not bound", v.name);
  return Scratch();
}

Value get(CInstance* inst, const GameVarRef& v, int32_t index) {
  Value out;
  if (!inst) {
    Error_Fatal("Unable to find any instance for variable %s", v.name);
    return out;
  }
  Variable_GetValue(inst, v.slot, index, &out);
  // An own variable never written reads as undefined, as a cell made for it would.
  if (out.Kind() == VALUE_UNSET) RValue_MakeUndefined(&out);
  return out;
}

void set(CInstance* inst, const GameVarRef& v, const Value& value, int32_t index) {
  if (!inst) {
    Error_Fatal("Unable to find any instance for variable %s", v.name);
    return;
  }
  Variable_SetValue(inst, v.slot, index, const_cast<Value*>(&value));
}

Value get_on(int32_t target, const GameVarRef& v, int32_t index) {
  Value out;
  if (IsOwn(v)) {
    // A game variable of a target without instances reads as 0 (the runner's own code would
    // stop on it; a debug build says so).
    if (!Variable_GetValueForTarget(target, v.slot, index, &out)) {
      RValue_SetReal(&out, 0.0);
      if (g_reportUnsetReads) {
        static std::set<std::pair<int32_t, int32_t>> reported;
        if (reported.insert({target, v.slot}).second) {
          const char* name = target >= 0 && target < 100000 ? Object_Name(target) : "?";
          OutputConsole->Output("Variable %s.%s read with no instance to read it from (read as 0).\n", name, v.name);
        }
      }
    }
  } else {
    Variable_GetValueForTargetChecked(target, v.slot, index, &out);
  }
  if (out.Kind() == VALUE_UNSET) RValue_MakeUndefined(&out);
  return out;
}

void set_on(int32_t target, const GameVarRef& v, const Value& value, int32_t index) {
  // A game variable written to a target without instances goes nowhere; a builtin one is
  // the runtime's error.
  if (IsOwn(v) && Instance_Count(target) == 0) return;
  Variable_SetValueForTarget(target, v.slot, index, const_cast<Value*>(&value));
}

}  // namespace kit
