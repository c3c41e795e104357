// Branches, calls (builtins, scripts, extension functions, function values), returns and
// with-statements.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/builtins.h"
#include "core/collector.h"
#include "core/profiler.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/script_objects.h"
#include "core/variables.h"
#include "gamedata/code.h"
#include "gamedata/code_table.h"
#include "gamedata/script.h"
#include "vm/vm_call_builtin.h"
#include "vm/vm_internal.h"
#include "vm/vm_services.h"

void VM_CallExtension(int32_t index, RValue* result, int argc, RValue* args);

namespace {

int32_t BranchTarget(uint32_t word, const VMExec* vm) { return vm->currentOffset + VM_BranchWords(word) * 4; }

// Every executed branch counts; long loops keep the window answering without a test per
// instruction.
void CountBranch() {
  if ((++g_VM.branchCount & 4095u) == 0) VM_GetServices().messagePump();
}

void Branch(uint32_t word, VMExec* vm) { VM_Jump(vm, BranchTarget(word, vm)); }

bool ArgsFit(const uint8_t* sp, int argc, const VMExec* vm) {
  if (argc < 0 || sp + int64_t{16} * argc > VM_StackBase(vm)) {
    VM_Error("Execution Error - call with more arguments than the stack holds");
    return false;
  }
  return true;
}

void FreeArgs(uint8_t* at, int argc) { VM_FreeArgs(at, argc); }

uint8_t* AlignArgs(uint8_t* sp, int argc, int* pad) { return VM_AlignArgs(sp, argc, pad); }

uint8_t* ReplaceArgs(uint8_t* sp, int argc, const RValue& result, int pad = 0) {
  return VM_ReplaceArgs(sp, argc, result, pad);
}

uint8_t* CallBuiltinRow(int32_t id, int argc, uint8_t* sp, VMExec* vm) {
  const BuiltinFunctionRow* row = Function_Row(id);
  if (!row || !row->function) {
    RValue result;
    RValue_MakeReal(&result, 0.0);
    return ReplaceArgs(sp, argc, result);
  }
  return VM_CallBuiltinRow(row, id, argc, sp, vm);
}

uint8_t* CallScriptIndex(int32_t index, int argc, uint8_t* sp, VMExec* vm) {
  CScript* s = Script_Data(index);
  if (s && !s->code && s->nativeRow && s->nativeRow->script) {
    // A script compiled to native code: called like a builtin.
    int pad;
    sp = AlignArgs(sp, argc, &pad);
    // The argument pointers live on the C stack for the usual counts; only a call with
    // more arguments than that takes a block for them.
    constexpr int kOnStack = 16;
    RValue* onStack[kOnStack];
    std::vector<RValue*> many;
    RValue** pointers = onStack;
    if (argc > kOnStack) {
      many.resize(static_cast<size_t>(argc));
      pointers = many.data();
    }
    for (int i = 0; i < argc; ++i) pointers[i] = reinterpret_cast<RValue*>(sp + 16 * i);
    RValue result;
    RValue_MakeUndefined(&result);
    s->nativeRow->script(vm->self, vm->other, result, argc, argc ? pointers : nullptr);
    g_VM.current = vm;
    return ReplaceArgs(sp, argc, result, pad);
  }
  return VM_CallScript(s ? s->code : nullptr, argc, sp, vm, nullptr);
}

// script_execute of a method value: argument 0 is the function, the others its arguments;
// the result replaces all of them. A script that returns nothing gives 0, as by index.
uint8_t* CallMethodValue(int argc, uint8_t* sp, VMExec* vm) {
  int pad;
  sp = AlignArgs(sp, argc, &pad);
  RValue result;
  RValue_MakeReal(&result, 0.0);
  RValue* args = reinterpret_cast<RValue*>(sp);
  g_ScriptObjects.call(reinterpret_cast<VXObjectBase*>(vm->self), &result, &args[0], argc - 1,
                                        args + 1);
  g_VM.current = vm;
  return ReplaceArgs(sp, argc, result, pad);
}

}  // namespace

// ---- branches -------------------------------------------------------------------------------------
uint8_t* DoB(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* vm) {
  CountBranch();
  Branch(word, vm);
  return sp;
}

uint8_t* DoBT(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* vm) {
  CountBranch();
  if (LoadI(sp) != 0) Branch(word, vm);
  return sp + 4;
}

uint8_t* DoBF(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* vm) {
  CountBranch();
  if (LoadI(sp) == 0) Branch(word, vm);
  return sp + 4;
}

// ---- calls ----------------------------------------------------------------------------------------
uint8_t* DoCallBuiltin(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  const int argc = VM_Immediate(word);
  if (!ArgsFit(sp, argc, vm)) return sp;
  return CallBuiltinRow(LoadI(operand), argc, sp, vm);
}

uint8_t* DoCallScript(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  const int argc = VM_Immediate(word);
  if (!ArgsFit(sp, argc, vm)) return sp;
  return CallScriptIndex(LoadI(operand) - FUNCTION_ID_SCRIPT_BASE, argc, sp, vm);
}

uint8_t* DoCallUnit(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* vm) {
  const int argc = VM_Immediate(word);
  if (!ArgsFit(sp, argc, vm)) return sp;
  // The running instruction's entry holds the unit the pre-decode found.
  CCode* code = static_cast<CCode*>(vm->next[-1].target);
  return VM_CallScript(code, argc, sp, vm, nullptr);
}

uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  int argc = VM_Immediate(word);
  if (!ArgsFit(sp, argc, vm)) return sp;
  const uint32_t t = VM_Type1(word);
  if (t == VMT_INT) {
    const int32_t id = LoadI(operand);
    if (id < FUNCTION_ID_SCRIPT_BASE) return CallBuiltinRow(id, argc, sp, vm);
    if (id == FUNCTION_ID_SCRIPT_EXECUTE) {
      if (argc < 1) {
        VM_Error("call to non-existent script\n");
        return sp;
      }
      // Argument 0 names the script; the others are its arguments. In a game with script
      // objects it may be a method value instead, called with the current self.
      RValue first = LoadV(sp);
      if (first.Kind() == VALUE_OBJECT && first.obj && g_Collector.enabled() &&
          g_ScriptObjects.isFunction(first.obj))
        return CallMethodValue(argc, sp, vm);
      const int32_t index = VXGI32(&first, 0);
      FreeArgs(sp, 1);
      return CallScriptIndex(index, argc - 1, sp + 16, vm);
    }
    if (id < FUNCTION_ID_EXTENSION_BASE) return CallScriptIndex(id - FUNCTION_ID_SCRIPT_BASE, argc, sp, vm);
    RValue result;
    RValue_MakeReal(&result, 0.0);
    int pad;
    sp = AlignArgs(sp, argc, &pad);
    VM_CallExtension(id - FUNCTION_ID_EXTENSION_BASE, &result, argc, reinterpret_cast<RValue*>(sp));
    g_VM.current = vm;
    return ReplaceArgs(sp, argc, result, pad);
  }
  if (t == VMT_VAR) {
    if (sp + 32 > VM_StackBase(vm) || !ArgsFit(sp + 32, argc, vm)) return sp;
    RValue fn = LoadV(sp), selfValue = LoadV(sp + 16);
    sp += 32;
    const uint32_t k = fn.Kind();
    VXObjectBase* given = selfValue.Kind() == VALUE_OBJECT ? selfValue.obj : nullptr;
    if (k == VALUE_OBJECT && g_ScriptObjects.isFunction(fn.obj)) {
      // A bytecode body runs as a call on this stack, like a script's.
      if (uint8_t* frame = VM_CallFunctionValue(fn.obj, given, argc, sp, vm)) {
        RValue_Free(&fn);
        RValue_Free(&selfValue);
        return frame;
      }
    }
    int pad;
    sp = AlignArgs(sp, argc, &pad);
    if (k == VALUE_OBJECT && g_ScriptObjects.isFunction(fn.obj)) {
      // The runtime calls it: a bound self replaces the given one, a script body runs
      // in a context of its own with locals whose scope is the one the function captured.
      RValue result;
      RValue_MakeUndefined(&result);
      g_ScriptObjects.call(given, &result, &fn, argc, reinterpret_cast<RValue*>(sp));
      g_VM.current = vm;
      RValue_Free(&fn);
      RValue_Free(&selfValue);
      return ReplaceArgs(sp, argc, result, pad);
    }
    RValue_Free(&fn);
    RValue_Free(&selfValue);
    FreeArgs(sp, argc);
    VM_ThrowError(k == VALUE_UNSET ? "ReferenceError" : "TypeError",
                  k == VALUE_UNSET ? "Invalid callv target" : "Invalid callv target #2");
    return sp + 16 * argc + pad;
  }
  VM_Error("DoCall :: Execution Engine type error");
  return sp;
}

// ---- returns --------------------------------------------------------------------------------------
uint8_t* DoRet(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* vm) {
  const uint32_t t = VM_Type1(word);
  RValue v;
  if (t == VMT_VAR) {
    v = LoadV(sp);
    sp += 16;
  } else {
    RValue_MakeUndefined(&v);
    if (t != VMT_ENUM && VM_TypeSize(t) > 0) sp = VM_PopTyped(&v, t, sp);
  }
  if (vm->callDepth == 0) {
    // The run's result, as a whole value whatever the item's type.
    vm->next = VM_Decoded(vm) + VM_EndIndex(vm);
    sp -= 16;
    StoreV(sp, v);
    return sp;
  }
  // Whatever else the call left on its stack goes with it; the caller always reads a
  // call's result as a value.
  if (sp != vm->frame) VM_ReleaseLevel(vm->unit, vm->currentOffset, vm->frame, sp, false);
  uint8_t* above = VM_PopFrame(sp, vm);
  above -= 16;
  StoreV(above, v);
  return above;
}

uint8_t* DoExit(uint32_t, uint8_t* sp, const uint8_t*, VMExec* vm) {
  if (vm->callDepth == 0) {
    vm->next = VM_Decoded(vm) + VM_EndIndex(vm);
    return sp;
  }
  if (sp != vm->frame) VM_ReleaseLevel(vm->unit, vm->currentOffset, vm->frame, sp, false);
  return VM_PushZero(VM_PopFrame(sp, vm));
}

// ---- with-statements ------------------------------------------------------------------------------
namespace {

uint8_t* PushWithItem(uint8_t* sp, VMExec* vm, const WithIterator& it) {
  VM_OpenWithFrame(vm, it);
  sp -= kWithItemSize;
  StoreI(sp, static_cast<int32_t>(kWithMarker));
  StoreI(sp + 4, vm->withDepth - 1);
  return sp;
}

}  // namespace

uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* vm) {
  if (word & 0x00800000u) {
    RValue v = LoadV(sp);
    sp += 16;
    if (v.Kind() != VALUE_OBJECT || !v.obj) {
      RValue_Free(&v);
      VM_Error("FOo");
      return sp;
    }
    // A struct: one pass with the struct as self and the old self as other.
    WithIterator it;
    it.savedSelf = vm->self;
    it.savedOther = vm->other;
    vm->other = vm->self;
    vm->self = Instance_SelfOf(v.obj);
    return PushWithItem(sp, vm, it);
  }
  const int32_t target = LoadI(sp);
  sp += 4;
  if (target == -5) {
    VM_Error("Cannot use global in with statement");
    return sp;
  }
  if (target == -7) {
    VM_Error("Cannot use local in with statement");
    return sp;
  }
  WithIterator it;
  it.savedSelf = vm->self;
  it.savedOther = vm->other;
  int32_t count = 0;
  if (target != -4 && target >= -7) count = WithIterator_Begin(&it, &vm->self, &vm->other, target);
  sp = PushWithItem(sp, vm, it);
  if (count <= 0) Branch(word, vm);
  return sp;
}

uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* vm) {
  const bool early = ((word >> 16) & 0xff) == 0xf0;
  if (sp + kWithItemSize > VM_StackBase(vm) || LoadU(sp) != kWithMarker ||
      vm->withDepth == 0 || LoadI(sp + 4) != vm->withDepth - 1) {
    VM_Error("popenv :: Execution Error - no with-statement to leave");
    return sp;
  }
  WithIterator& it = vm->withFrames.back().it;
  if (!early && WithIterator_Next(&it, &vm->self)) {
    Branch(word, vm);
    return sp;
  }
  WithIterator_End(&it, &vm->self, &vm->other);
  VM_CloseWithFrames(vm, vm->withDepth - 1);
  return sp + kWithItemSize;
}
