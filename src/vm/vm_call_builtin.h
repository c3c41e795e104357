// A builtin called from bytecode, shared by the call handlers and the loop's own call form:
// the arguments laid out as the builtin reads them, the builtin's name on the stack trace,
// the collector's barrier container cleared for the call, the result in the arguments'
// place.
#pragma once
#include <cstddef>
#include <cstring>

#include "core/builtin_quick.h"
#include "core/builtins.h"
#include "core/collector.h"
#include "core/error.h"
#include "core/profiler.h"
#include "vm/vm_internal.h"


// Native code reads arguments as RValue arrays, which need 8-byte alignment; the stack is
// only 4-byte granular. Arguments at an odd word move down by 4 bytes; `pad` remembers it.
inline uint8_t* VM_AlignArgs(uint8_t* sp, int argc, int* pad) {
  *pad = 0;
  if (reinterpret_cast<uintptr_t>(sp) & 7) {
    std::memmove(sp - 4, sp, 16 * static_cast<size_t>(argc));
    sp -= 4;
    *pad = 4;
  }
  return sp;
}

inline void VM_FreeArgs(uint8_t* at, int argc) {
  // The kind word alone tells whether a value holds anything; only those are loaded whole.
  for (int i = 0; i < argc; ++i) {
    RValue kindOnly;
    kindOnly.kind = LoadU(at + 16 * i + offsetof(RValue, kind));
    if (RValue_HoldsRef(&kindOnly)) {
      RValue v = LoadV(at + 16 * i);
      RValue_FreeSlow(&v);
    }
  }
}

// Replaces argc arguments at sp (moved down by pad) with the result.
inline uint8_t* VM_ReplaceArgs(uint8_t* sp, int argc, const RValue& result, int pad = 0) {
  VM_FreeArgs(sp, argc);
  sp += 16 * argc + pad;
  sp -= 16;
  StoreV(sp, result);
  return sp;
}

// True when none of the argc values at p holds anything to release (numbers, ints, bools,
// undefined: the common arguments). The usual counts are spelled out, one predictable
// branch a value and no loop.
[[gnu::always_inline]] inline bool VM_HoldsNoRefAt(const uint8_t* p) {
  return ((LoadU(p + offsetof(RValue, kind)) - 1u) & RVALUE_KIND_MASK) >= 4u;
}
[[gnu::always_inline]] inline bool VM_ArgsHoldNoRef(const uint8_t* p, int argc) {
  switch (argc) {
    case 0: return true;
    case 1: return VM_HoldsNoRefAt(p);
    case 2: return VM_HoldsNoRefAt(p) && VM_HoldsNoRefAt(p + 16);
    case 3: return VM_HoldsNoRefAt(p) && VM_HoldsNoRefAt(p + 16) && VM_HoldsNoRefAt(p + 32);
    default:
      for (int i = 0; i < argc; ++i)
        if (!VM_HoldsNoRefAt(p + 16 * i)) return false;
      return true;
  }
}

// The stamp (core/builtin_quick.h) of quick call entry `d` (extra[1]) found again for the
// builtin rows as they are now, and kept. It is the one word of a decoded entry the loop
// writes: the same value whichever thread finds it, stored in one piece.
[[gnu::noinline, gnu::cold]] inline uint32_t VM_RefreshQuickStamp(const VMDecoded* d) {
  const uint32_t stamp = Function_QuickStamp(d->extra[0]);
  __atomic_store_n(const_cast<int32_t*>(&d->extra[1]), static_cast<int32_t>(stamp), __ATOMIC_RELAXED);
  return stamp;
}

// The stamp of quick call entry `d`, found again when the builtin rows have changed.
[[gnu::always_inline]] inline uint32_t VM_QuickStamp(const VMDecoded* d) {
  const uint32_t stamp = static_cast<uint32_t>(__atomic_load_n(&d->extra[1], __ATOMIC_RELAXED));
  return __builtin_expect(Function_StampIsCurrent(stamp), 1) ? stamp : VM_RefreshQuickStamp(d);
}

// The quick form row (core/builtin_quick.h) of the builtin quick call entry `d` calls: its
// quick form and its forms for two and three plain numbers, each null when it has none now.
[[gnu::always_inline]] inline const BuiltinQuickRow& VM_QuickRow(const VMDecoded* d) {
  return g_BuiltinQuickRows[Function_StampPlace(VM_QuickStamp(d))];
}

// The quick form of the builtin quick call entry `d` calls (extra[0] its id, extra[1] its
// stamp) on the argc values at sp, when the values lie 8-byte aligned: the result in the
// arguments' place. Null, with nothing changed, when the call takes the full way (a builtin
// that has no quick form now, an id outside the table, which the full way reports, or the
// profiler recording, which counts every builtin call: its stamps name no form).
// The first `plain` arguments are known to hold nothing to release.
[[gnu::always_inline]] inline uint8_t* VM_CallQuickForm(const VMDecoded* d, int argc, uint8_t* sp, int plain = 0) {
  if (reinterpret_cast<uintptr_t>(sp) & 7) return nullptr;
  const BuiltinQuickForm quick = VM_QuickRow(d).quick;
  // No argument left to ask (a call of the plain ones alone) is the common case.
  if (argc == plain || VM_ArgsHoldNoRef(sp + 16 * plain, argc - plain)) {
    // Nothing to release: the result goes straight into the cell the call leaves, the last
    // argument's (a quick form writes its result only after its last read of the arguments).
    uint8_t* last = sp + 16 * (argc - 1);
    return __builtin_expect(quick(reinterpret_cast<RValue*>(last), argc, reinterpret_cast<RValue*>(sp)), 1) ? last
                                                                                                            : nullptr;
  }
  RValue result;
  if (!quick(&result, argc, reinterpret_cast<RValue*>(sp))) return nullptr;
  return VM_ReplaceArgs(sp, argc, result);
}

// Calls builtin `row` (identifier id, a function set) on the argc values at sp. A write
// barrier inside the builtin charges no container of the caller's: the collector's root is
// null for the call (pushed only when the barriers would charge one now).
inline uint8_t* VM_CallBuiltinRow(const BuiltinFunctionRow* row, int32_t id, int argc, uint8_t* sp, VMExec* vm) {
  RValue result;
  RValue_MakeReal(&result, 0.0);
  int pad;
  sp = VM_AlignArgs(sp, argc, &pad);
  StackTraceNode node{g_StackTraceHead, row->name, -1};
  g_StackTraceHead = &node;
  const BuiltinFunctionRow* savedRow = Function_SetCurrent(row);
  const BuiltinFunctionRow* savedVM = g_VM.currentBuiltin;
  g_VM.currentBuiltin = row;
  const bool rooted = g_CollectorBarrierTarget != nullptr;
  if (rooted) g_Collector.rootPush(nullptr);
  if (__builtin_expect(g_Profiler.active, 0)) {
    ProfileScope section(PROFILE_BUILTIN, id);
    row->function(result, vm->self, vm->other, argc, reinterpret_cast<RValue*>(sp));
  } else {
    row->function(result, vm->self, vm->other, argc, reinterpret_cast<RValue*>(sp));
  }
  if (rooted) g_Collector.rootPop();
  g_VM.currentBuiltin = savedVM;
  Function_SetCurrent(savedRow);
  g_VM.current = vm;
  TempString_ResetIfTaken();
  g_StackTraceHead = node.previous;
  if (__builtin_expect(vm->stopped, 0)) {
    // The run ends here: the arguments go now (nothing else knows where they moved).
    RValue_Free(&result);
    VM_FreeArgs(sp, argc);
    return sp + 16 * argc + pad;
  }
  return VM_ReplaceArgs(sp, argc, result, pad);
}
