// Instruction decoding: operand sizes, the handler table, the pre-decode with its fast
// paths and checks.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/builtin_quick.h"
#include "core/builtins.h"
#include "core/instance.h"
#include "core/robin_hood.h"
#include "core/variables.h"
#include "gamedata/bytecode_format.h"
#include "gamedata/code.h"
#include "gamedata/game_data.h"
#include "gamedata/script.h"
#include "vm/vm_debug.h"
#include "vm/vm_internal.h"
#include "vm/vm_verify.h"

namespace {

constexpr uint32_t kSlotPush = 0, kSlotPushLocal = 1, kSlotPushGlobal = 2, kSlotPushBuiltin = 3;
constexpr uint32_t kSlotPop = 5, kSlotConv = 7, kSlotMul = 8, kSlotAdd = 12, kSlotSub = 13, kSlotSet = 21,
                   kSlotCall = 25;
constexpr int32_t kTargetGlobal = -5, kTargetBuiltin = -6, kTargetLocal = -7, kTargetLocalOrSelf = -8, kTargetValue = -9,
                  kTargetArgument = -13;

bool IsBranchSlot(uint32_t slot) { return slot == 22 || slot == 23 || slot == 24 || slot == 26 || slot == 27; }

std::string Where(int32_t offset, const char* what) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "bytecode damaged at offset %d: %s", offset, what);
  return buffer;
}

// Where the verifier saw the run stop, the handler stops it too; should the two ever
// disagree, the code after that point (which no verified path reaches) must not run on a
// stack the verifier never typed.
uint8_t* DoUnverified(uint32_t, uint8_t* sp, const uint8_t*, VMExec* vm) {
  VM_Error("%s: %s", VM_UnitName(vm), Where(vm->currentOffset, "reached code no path from the entry runs").c_str());
  return sp;
}

// The form the loop runs in place for an instruction whose handler is one of the common
// ones (see VMFastOp); the handler stays as the way when the shortcut does not apply.
void SetFastForm(VMDecoded* d, const int32_t* map) {
  const uint32_t word = d->word, slot = VM_Opcode(word) & 0x1f;
  const uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
  const VMHandler h = d->handler;
  uint8_t fast = kFastNone;
  int32_t aux = 0;
  auto pair = [&](uint8_t vv, uint8_t iv, uint8_t vi) {
    if (t1 == VMT_VAR && t2 == VMT_VAR) return vv;
    if (t1 == VMT_INT && t2 == VMT_VAR) return iv;
    if (t1 == VMT_VAR && t2 == VMT_INT) return vi;
    return static_cast<uint8_t>(kFastNone);
  };
  if (h == DoPushI) {
    fast = kFastPushI;
    aux = VM_Immediate(word);
  } else if (h == Push && t1 == VMT_INT && (word & 0x40000000u)) {
    fast = kFastPushI;
    aux = LoadI(d->operand);
  } else if ((h == DoPushBuiltinVar && (LoadU(d->operand) & 0x80000000u)) || (h == DoPushBuiltin && d->operand)) {
    // argument0 .. argument15 read as builtin variables: straight from the argument array.
    const int32_t id = static_cast<int32_t>(LoadU(d->operand) & 0x0fffffffu);
    const int32_t n = VM_ArgumentRow(id);
    if (n >= 0) {
      fast = kFastPushBuiltinArg;
      aux = n;
      const int32_t target = VM_Immediate(word);
      // push.b asks no instance: the running call's argument as it is.
      d->from = h == DoPushBuiltin ? kFromArgument : target == TARGET_OTHER ? kFromOtherArgument : kFromSelfArgument;
    } else if (h == DoPushBuiltinVar) {
      fast = kFastPushBuiltinRow;
      d->target = const_cast<BuiltinVariableRow*>(Variable_BuiltIn_Row(id));
      d->sub = VM_Immediate(word) == TARGET_OTHER ? 1 : 0;
    }
  } else if (h == DoPushBuiltinVar && !(LoadU(d->operand) & 0x80000000u) &&
             VM_IsArgumentArrayRow(static_cast<int32_t>(LoadU(d->operand) & 0x0fffffffu))) {
    // argument[n] (the index on the stack): the argument array read in place.
    fast = kFastPushBuiltinArgIndexed;
    d->from = VM_Immediate(word) == TARGET_OTHER ? kFromOtherArgument : kFromSelfArgument;
  } else if (((h == Push && slot == kSlotPush) || (h == Pop && slot == kSlotPop && t2 == VMT_VAR)) && t1 == VMT_VAR &&
             (word & 0x40000000u) &&
             (LoadU(d->operand) & 0xf0000000u) == 0x20000000u &&
             static_cast<int32_t>(LoadU(d->operand) & 0x0fffffffu) >= VARIABLE_ID_SLOT_BASE &&
             (VM_Immediate(word) == TARGET_SELF || VM_Immediate(word) == TARGET_OTHER ||
              VM_Immediate(word) == kTargetGlobal)) {
    // An element of an instance variable of self or other or of a global, the index on the
    // stack, no stack target (a write that does not clear the deletable flag).
    fast = h == Push ? kFastPushVarElement : kFastPopVarElement;
    aux = static_cast<int32_t>(LoadU(d->operand) & 0x0fffffffu) - VARIABLE_ID_SLOT_BASE;
    d->sub = VM_Immediate(word) == kTargetGlobal ? 2 : VM_Immediate(word) == TARGET_OTHER ? 1 : 0;
  } else if (slot == kSlotPop && h != Pop && t1 == VMT_VAR && t2 == VMT_VAR && (word & 0x40000000u) &&
             (LoadU(d->operand) & 0xe0000000u) == 0xa0000000u &&
             static_cast<int32_t>(LoadU(d->operand) & 0x0fffffffu) < Variable_BuiltIn_Count() &&
             (VM_Immediate(word) == TARGET_SELF || VM_Immediate(word) == TARGET_OTHER ||
              VM_Immediate(word) == kTargetBuiltin || VM_Immediate(word) == kTargetLocalOrSelf)) {
    // pop.v.v of a builtin variable of self or other (the pre-decode's own pick).
    fast = kFastPopBuiltinRow;
    d->target = const_cast<BuiltinVariableRow*>(Variable_BuiltIn_Row(static_cast<int32_t>(LoadU(d->operand) & 0x0fffffffu)));
    d->sub = static_cast<uint8_t>((VM_Immediate(word) == TARGET_OTHER ? 1 : 0) | ((LoadU(d->operand) & 0x10000000u) ? 2 : 0));
  } else if (slot == kSlotPush && h != Push && t1 == VMT_VAR && (word & 0x40000000u) &&
             (LoadU(d->operand) & 0xe0000000u) == 0xa0000000u) {
    // A direct push without index or stack target (the pre-decode's own pick): an
    // argument's low byte or a local's slot.
    const int32_t id = static_cast<int32_t>(LoadU(d->operand) & 0x0fffffffu);
    if (VM_Immediate(word) == kTargetArgument) {
      fast = kFastPushArg;
      aux = id & 0xff;
    } else if (VM_Immediate(word) == kTargetLocal && id >= VARIABLE_ID_SLOT_BASE) {
      fast = kFastPushLocal;
      aux = id - VARIABLE_ID_SLOT_BASE;
    } else if ((VM_Immediate(word) == TARGET_SELF || VM_Immediate(word) == TARGET_OTHER) &&
               id >= VARIABLE_ID_SLOT_BASE) {
      fast = kFastPushOwn;
      aux = id - VARIABLE_ID_SLOT_BASE;
      d->sub = VM_Immediate(word) == TARGET_OTHER ? 1 : 0;
    } else if (VM_Immediate(word) == kTargetValue && id >= VARIABLE_ID_SLOT_BASE) {
      fast = kFastPushMember;
      aux = id - VARIABLE_ID_SLOT_BASE;
    }
  } else if (slot == kSlotPop && h != Pop && t1 == VMT_VAR && t2 == VMT_VAR && (word & 0x40000000u) &&
             (LoadU(d->operand) & 0xe0000000u) == 0xa0000000u &&
             (VM_Immediate(word) == TARGET_SELF || VM_Immediate(word) == TARGET_OTHER) &&
             static_cast<int32_t>(LoadU(d->operand) & 0x0fffffffu) >= VARIABLE_ID_SLOT_BASE) {
    // pop.v.v self.x / other.x (the pre-decode's own pick).
    fast = kFastPopOwn;
    aux = static_cast<int32_t>(LoadU(d->operand) & 0x0fffffffu) - VARIABLE_ID_SLOT_BASE;
    d->sub = static_cast<uint8_t>((VM_Immediate(word) == TARGET_OTHER ? 1 : 0) | ((LoadU(d->operand) & 0x10000000u) ? 2 : 0));
  } else if (h == DoPopLocal) {
    const uint32_t bits = LoadU(d->operand);
    const int32_t id = static_cast<int32_t>(bits & 0x0fffffffu);
    if ((bits & 0xa0000000u) == 0xa0000000u && id >= VARIABLE_ID_SLOT_BASE) {
      fast = kFastPopLocal;
      aux = id - VARIABLE_ID_SLOT_BASE;
    } else if ((bits & 0xe0000000u) == 0x20000000u && id >= VARIABLE_ID_SLOT_BASE) {
      fast = kFastPopLocalElement;  // an index on the stack, no stack target
      aux = id - VARIABLE_ID_SLOT_BASE;
    }
  } else if (h == DoConvIntToVar) {
    fast = kFastConvIV;
  } else if (slot == kSlotConv && t1 == VMT_VAR && t2 == VMT_INT && (word & 0x0f00u) == 0 && h != DoConv) {
    fast = kFastConvVI;
  } else if (slot == kSlotConv && t1 == VMT_STRING && t2 == VMT_VAR && (word & 0x0f00u) == 0 && h != DoConv) {
    fast = kFastConvSV;
  } else if (slot == kSlotPush && t1 == VMT_STRING && (word & 0x40000000u) && h != Push) {
    fast = kFastPushText;
  } else if (slot == kSlotSet && h != DoSet) {
    aux = static_cast<int32_t>((word >> 8) & 0xf);
    fast = pair(kFastCmpVV, kFastCmpIV, kFastCmpVI);
  } else if ((slot == kSlotAdd || slot == kSlotSub || slot == kSlotMul) && h != g_VMSlotHandlers[slot] &&
             t1 == VMT_INT && t2 == VMT_INT) {
    fast = static_cast<uint8_t>(kFastAddII + (slot == kSlotAdd ? 0 : slot == kSlotSub ? 1 : 2));
  } else if (h == DoPushLocalElement) {
    fast = kFastPushLocalElement;
    aux = static_cast<int32_t>(LoadU(d->operand) & 0x0fffffffu) - VARIABLE_ID_SLOT_BASE;
  } else if ((slot == kSlotAdd || slot == kSlotSub || slot == kSlotMul) && h != g_VMSlotHandlers[slot] &&
             !(t1 == VMT_STRING || t2 == VMT_STRING)) {
    const int op = slot == kSlotAdd ? 0 : slot == kSlotSub ? 1 : 2;
    fast = pair(static_cast<uint8_t>(kFastAddVV + op), static_cast<uint8_t>(kFastAddIV + op),
                static_cast<uint8_t>(kFastAddVI + op));
  } else if (h == DoB || h == DoBT || h == DoBF) {
    const int32_t target = d->at + VM_BranchWords(word) * 4;
    fast = h == DoB ? kFastB : h == DoBT ? kFastBT : kFastBF;
    aux = map[target / 4] - map[d->at / 4];
  } else if (h == DoPopEnv && ((word >> 16) & 0xff) != 0xf0) {
    const int32_t target = d->at + VM_BranchWords(word) * 4;
    fast = kFastPopEnv;
    aux = map[target / 4] - map[d->at / 4];
  } else if (h == DoCallUnit) {
    // A unit entered at its start that makes no locals: the loop's own call.
    const CCode* unit = static_cast<const CCode*>(d->target);
    if (unit->parentOffset == 0 && unit->code->locals <= 0 && !(unit->argumentFlags & 4) && VM_Immediate(word) >= 0) {
      fast = kFastCallUnit;
      aux = VM_Immediate(word);
    }
  } else if (h == DoRet && t1 == VMT_VAR) {
    fast = kFastRetV;
  } else if (h == DoCallBuiltin && VM_Immediate(word) >= 0) {
    fast = kFastCallBuiltin;
    aux = VM_Immediate(word);
    d->extra[0] = LoadI(d->operand);
    // The quick form of the function bound now (a call finds it again once the builtin
    // rows have changed since). The form is asked of the row itself: while the profiler
    // records, the stamp names none, yet the call is one that has a form.
    d->extra[1] = static_cast<int32_t>(Function_QuickStamp(d->extra[0]));
    if (Function_QuickFormPlaceOf(d->extra[0]) > 0) fast = kFastCallQuick;
  } else if (h == DoPopNull && VM_Opcode(word) != 0xff && t1 == VMT_VAR) {
    fast = kFastPopzV;
  } else if (h == DoCall && t1 == VMT_VAR && VM_Immediate(word) >= 0) {
    fast = kFastCallValue;
    aux = VM_Immediate(word);
  }
  d->fast = fast;
  d->aux = aux;
}

// Makes d the start of a run (see VMFastOp) when it and the entries after it (`left` of
// them up to the block's end, d included) have the single forms of one. Every entry keeps
// its own form: a branch into the run's middle, or the run's value not being a number,
// runs them one by one.
void FuseRun(VMDecoded* d, int32_t left) {
  if (d[0].fast == kFastPushI && d[1].fast == kFastPushBuiltinArgIndexed) {
    d->from = d[1].from;
    d->fast = kFastPushIArgument;
    // The read and what follows it fused as a read of argumentN would be: the run's fields
    // go in the second entry, whose own form (the index on the stack) stays for a branch
    // into it; this entry starts the run. Its handler stays push.i's, so whatever the run
    // does not take pushes the index and goes on at the read as it stands.
    if (d->aux >= 0 && d->aux < 16 && left >= 3) {
      VMDecoded read = d[1];
      d[1].fast = kFastPushBuiltinArg;
      d[1].aux = d->aux;
      FuseRun(d + 1, left - 1);
      const uint8_t run = d[1].fast;
      if (run == kFastReturnSlot) {
        // Reads its slot from its own entry and goes nowhere after: no second entry.
        d->fast = kFastReturnSlot;
        d->sub = 0;
        d[1] = read;
      } else if (run == kFastSlotIntArith || run == kFastSlotIntBranch || run == kFastSlotToInt) {
        d->fast = run == kFastSlotIntArith ? kFastArgIntArith : run == kFastSlotIntBranch ? kFastArgIntBranch : kFastArgToInt;
        d[1].fast = read.fast;
      } else {
        d[1] = read;
      }
    }
    return;
  }
  if (d[0].fast == kFastCallQuick && d[1].fast == kFastPopzV) {
    d->sub = 1;  // a quick form's result goes at once
    return;
  }
  if (d[0].fast == kFastPushText && d[1].handler == DoSet && VM_Type1(d[1].word) == VMT_STRING &&
      VM_Type2(d[1].word) == VMT_VAR) {
    const int32_t kind = static_cast<int32_t>((d[1].word >> 8) & 0xf);
    if (kind >= 1 && kind <= 6) {
      d->aux = kind;
      d->fast = kFastTextCompare;
    }
    return;
  }
  if ((d[0].fast == kFastAddVV || d[0].fast == kFastSubVV || d[0].fast == kFastMulVV) && d[1].fast == kFastRetV) {
    d->aux = d[0].fast - kFastAddVV;
    d->fast = kFastArithReturn;
    return;
  }
  if ((d[0].fast == kFastAddVV || d[0].fast == kFastSubVV || d[0].fast == kFastMulVV) && d[1].fast == kFastPopLocal) {
    d->sub = static_cast<uint8_t>(d[0].fast - kFastAddVV);
    d->fast = kFastArithToLocal;
    return;
  }
  if (d[0].fast == kFastPushBuiltinRow && left >= 4 && d[1].fast == kFastPushI &&
      (d[2].fast == kFastAddIV || d[2].fast == kFastSubIV || d[2].fast == kFastMulIV) &&
      d[3].fast == kFastPopBuiltinRow) {
    d->fast = kFastRowArith;
    const auto* read = static_cast<const BuiltinVariableRow*>(d[0].target);
    const auto* write = static_cast<const BuiltinVariableRow*>(d[3].target);
    if (read && write && write->settable) {
      const int from = Instance_AxisOfGetter(read->getter), to = Instance_AxisOfSetter(write->setter);
      if ((from | to) >= 0) {
        d->sub = static_cast<uint8_t>((d[0].sub & 1) | (d[3].sub & 1) << 1 | (d[2].fast - kFastAddIV) << 2 | from << 4 |
                                      to << 5);
        d->aux = d[1].aux;
        d->fast = kFastCoordArith;
      }
    }
    return;
  }
  if (d[0].fast == kFastPushOwn && left >= 4 && d[3].fast == kFastPopOwn && d[3].aux == d[0].aux &&
      (d[3].sub & 1) == (d[0].sub & 1)) {
    const uint8_t op = d[2].fast;
    if (d[1].fast == kFastPushI && (op == kFastAddIV || op == kFastSubIV || op == kFastMulIV)) {
      d->sub = static_cast<uint8_t>((d[0].sub & 1) | (op - kFastAddIV) << 1);
      d->extra[0] = d[1].aux;
      d->fast = kFastOwnArith;
    } else if (d[1].fast == kFastPushOwn && (op == kFastAddVV || op == kFastSubVV || op == kFastMulVV)) {
      d->sub = static_cast<uint8_t>((d[0].sub & 1) | (op - kFastAddVV) << 1 | 8 | (d[1].sub & 1) << 4);
      d->extra[0] = d[1].aux;
      d->fast = kFastOwnArith;
    }
    return;
  }
  if (d[0].fast == kFastPushOwn && left >= 3 && d[1].fast == kFastPushOwn && (d[1].sub & 1) == (d[0].sub & 1) &&
      (d[2].fast == kFastAddVV || d[2].fast == kFastSubVV || d[2].fast == kFastMulVV)) {
    d->sub = static_cast<uint8_t>((d[0].sub & 1) | (d[2].fast - kFastAddVV) << 1);
    d->fast = kFastOwnPairArith;
    return;
  }
  if (d[0].fast != kFastPushArg && d[0].fast != kFastPushLocal && d[0].fast != kFastPushBuiltinArg) return;
  if (d[0].fast == kFastPushLocal && left >= 4 && d[1].fast == kFastPushLocal && d[1].aux == d[0].aux &&
      d[2].fast == kFastPushMember && d[3].fast == kFastCallValue) {
    d->fast = kFastCallMethod;
    return;
  }
  if (d[0].fast == kFastPushLocal && d[1].fast == kFastPushMember) {
    d->fast = kFastPushLocalMember;
    if (left >= 3 && (d[2].fast == kFastAddVV || d[2].fast == kFastSubVV || d[2].fast == kFastMulVV)) {
      d->sub = static_cast<uint8_t>(d[2].fast - kFastAddVV);
      d->fast = kFastLocalMemberArith;
    }
    return;
  }
  if (left >= 3 && d[0].fast == kFastPushLocal && d[1].fast == kFastPushLocal && d[2].fast == kFastCallQuick &&
      d[2].aux >= 2) {
    d->fast = kFastLocalsCallQuick;
    // The higher of the two slots, which one test of the locals covers.
    d->extra[0] = std::max(d[0].aux, d[1].aux);
    return;
  }
  if (d[0].fast == kFastPushLocal) d->from = kFromLocal;
  if (d[1].fast == kFastRetV) {
    d->sub = 0;
    d->fast = kFastReturnSlot;
    return;
  }
  auto slotRead = [](const VMDecoded& e) {
    return e.fast == kFastPushArg || e.fast == kFastPushLocal || e.fast == kFastPushBuiltinArg;
  };
  if (left >= 7 && d[1].fast == kFastConvVI && d[2].fast == kFastPushI && d[3].fast == kFastMulII && slotRead(d[4]) &&
      d[5].fast == kFastConvVI && d[6].fast == kFastAddII) {
    if (d[4].fast == kFastPushLocal) d[4].from = kFromLocal;
    d->fast = kFastSlotIndex;
    if (left >= 8 && d[7].fast == kFastPushLocalElement) d->sub = kIndexThenRead;
    if (left >= 8 && d[7].fast == kFastPopLocalElement) d->sub = kIndexThenWrite;
    // Row and column both from locals, the element of a local, rows of the array's own
    // stride: the highest of the three locals, which one test of the locals covers.
    d->extra[0] = -1;
    if (d->sub && d[0].from == kFromLocal && d[4].from == kFromLocal && d[2].aux == ARRAY_ROW_STRIDE)
      d->extra[0] = std::max(d[0].aux, std::max(d[4].aux, d[7].aux));
    // A read whose element is then added to, taken from or multiplied with the value under
    // it into a local (entries 8 and 9, fused as kFastArithToLocal once their turn comes).
    if (d->sub == kIndexThenRead && left >= 10 &&
        (d[8].fast == kFastAddVV || d[8].fast == kFastSubVV || d[8].fast == kFastMulVV) && d[9].fast == kFastPopLocal)
      d->sub |= kIndexThenArith;
    return;
  }
  if (d[1].fast == kFastConvVI) {
    d->fast = kFastSlotToInt;
    return;
  }
  if (left >= 3 && (d[1].fast == kFastPushArg || d[1].fast == kFastPushLocal || d[1].fast == kFastPushBuiltinArg) &&
      (d[2].fast == kFastAddVV || d[2].fast == kFastSubVV || d[2].fast == kFastMulVV)) {
    // The second read: the next entry's slot, from where its own form reads it.
    if (d[1].fast == kFastPushLocal) d[1].from = kFromLocal;
    d->sub = static_cast<uint8_t>((d[2].fast - kFastAddVV) << 1);
    d->fast = kFastSlotSlotArith;
    // Two locals: the higher slot, which one test of the locals covers.
    d->extra[0] = d[0].from == kFromLocal && d[1].from == kFromLocal ? std::max(d[0].aux, d[1].aux) : -1;
    return;
  }
  if (left < 4 || d[1].fast != kFastPushI) return;
  const uint8_t op = d[2].fast;
  if (op == kFastAddIV || op == kFastSubIV || op == kFastMulIV) {
    d->sub = static_cast<uint8_t>((op - kFastAddIV) << 1);
    d->extra[0] = d[1].aux;
    // v - k is v + -k to the last bit, so the run adds; but not for 0 (-0 - 0 is -0, and
    // -0 + 0 is +0) nor for the one int without a negation.
    if (op == kFastSubIV && d[1].aux != 0 && d[1].aux != INT32_MIN) {
      d->sub = 0;
      d->extra[0] = -d[1].aux;
    }
    d->fast = kFastSlotIntArith;
    if (d[3].fast == kFastCallUnit) d->sub |= 8;
    if (d[3].fast == kFastPopLocal) {
      d->extra[1] = d[3].aux;
      d->fast = kFastSlotIntArithToLocal;
    }
  } else if (op == kFastCmpIV && (d[3].fast == kFastBT || d[3].fast == kFastBF)) {
    d->sub = static_cast<uint8_t>(d[2].aux << 1 | (d[3].fast == kFastBT ? 16 : 0));
    d->extra[0] = d[1].aux;
    d->extra[1] = d[3].aux + 3;  // from the run's first entry
    d->fast = kFastSlotIntBranch;
  }
}

// Whether entry e, and the handler it falls back to, leaves the running call's locals
// alone and calls nothing from this level: pushes and pops of constants, arguments,
// instance variables and members, number and text operations, branches and returns.
// (A member's accessor, or an operand's conversion, runs in a context of its own.)
bool KeepsOffLocals(const VMDecoded& e) {
  switch (e.fast) {
    case kFastPushI: case kFastPushArg: case kFastConvIV: case kFastConvVI: case kFastPushText: case kFastConvSV:
    case kFastAddVV: case kFastSubVV: case kFastMulVV: case kFastAddIV: case kFastSubIV: case kFastMulIV:
    case kFastAddVI: case kFastSubVI: case kFastMulVI: case kFastCmpVV: case kFastCmpIV: case kFastCmpVI:
    case kFastB: case kFastBT: case kFastBF: case kFastRetV: case kFastPushBuiltinArg: case kFastPushBuiltinArgIndexed:
    case kFastPushIArgument: case kFastArgIntBranch: case kFastArgIntArith: case kFastArgToInt:
    case kFastAddII: case kFastSubII: case kFastMulII: case kFastPushOwn: case kFastPopOwn: case kFastArithReturn:
    case kFastPopzV: case kFastTextCompare: case kFastOwnArith: case kFastPushMember: case kFastOwnPairArith:
      return true;
    case kFastReturnSlot: case kFastSlotIntBranch: case kFastSlotToInt:
      return e.from != kFromLocal;
    default:
      return false;
  }
}

}  // namespace

const VMHandler g_VMSlotHandlers[32] = {
    Push,    DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushI, Pop,    DoDup,     DoConv,
    DoMul,   DoDiv,       DoRem,        DoMod,         DoAdd,   DoSub,  DoAnd,     DoOr,
    DoXor,   DoNeg,       DoNot,        DoShl,         DoShr,   DoSet,  DoB,       DoBT,
    DoBF,    DoCall,      DoPushEnv,    DoPopEnv,      DoRet,   DoExit, DoPopNull, DoPopNull,
};

int32_t VM_OperandSize(uint32_t word) { return Bytecode_OperandSize(word); }

void VM_SetPlainDecode(bool on) { g_VM.plainDecode = on; }


bool VM_PreDecode(VMBuffer* buffer, std::string* error) {
  if (buffer->handlers) return true;
  const int32_t size = buffer->size;
  const uint8_t* code = buffer->code;
  auto refuse = [&](int32_t at, const char* what) {
    if (error) *error = Where(at, what);
    return false;
  };
  if (size <= 0 || !code) return refuse(0, "no code");
  if (size % 4 != 0) return refuse(size & ~3, "the block does not end on a whole word");

  // Pass 1: instruction starts, with every operand inside the block.
  const int32_t words = size / 4;
  int32_t* map = reinterpret_cast<int32_t*>(VMMem_Alloc(sizeof(int32_t) * size_t(words + 1)));
  for (int32_t i = 0; i <= words; ++i) map[i] = -1;
  int32_t count = 0;
  for (int32_t at = 0; at < size;) {
    const uint32_t word = LoadU(code + at);
    const int32_t length = 4 + VM_ExecOperandSize(word);
    if (length > size - at) {
      VMMem_Free(map);
      return refuse(at, "operand runs past the end");
    }
    map[at / 4] = count++;
    at += length;
  }
  map[words] = count;  // a return at depth 0 reads the end's entry

  // Pass 2: operands and targets, then the handlers.
  VMDecoded* handlers = reinterpret_cast<VMDecoded*>(VMMem_Alloc(sizeof(VMDecoded) * size_t(count + 1)));
  handlers[count] = VMDecoded{nullptr, code + size, {nullptr}, 0, size, 0, kFastNone, 0, kFromArgument};
  const int32_t strings = GameData_StringCount();
  const int32_t builtins = Function_Count();
  int32_t index = 0;
  for (int32_t at = 0; at < size; ++index) {
    const uint32_t word = LoadU(code + at);
    const uint32_t opcode = VM_Opcode(word);
    const uint32_t slot = opcode & 0x1f;
    const uint32_t t1 = VM_Type1(word);
    const bool extra = (word & 0x40000000u) != 0;
    const int32_t operandSize = VM_ExecOperandSize(word);
    const uint8_t* operand = code + at + 4;
    const char* bad = nullptr;

    // "popenv exit" (type field 0xf0) leaves a with-statement early and branches nowhere.
    if (IsBranchSlot(slot) && !(slot == 27 && ((word >> 16) & 0xff) == 0xf0)) {
      const int64_t target = int64_t{at} + int64_t{VM_BranchWords(word)} * 4;
      if (target < 0 || target > size || (target < size && map[target / 4] < 0))
        bad = "branch target is not an instruction";
    }
    if (slot == kSlotPush && extra && (t1 == VMT_STRING || t1 == VMT_DEBUG_STRING)) {
      const int32_t s = LoadI(operand);
      // A ".ds" operand names a string of the debugger expression being run.
      if (s < 0 || s >= (t1 == VMT_DEBUG_STRING ? VM_DebugStringCount() : strings))
        bad = "string index outside the string table";
    }
    if ((slot == kSlotPushLocal || slot == kSlotPushGlobal || slot == kSlotPushBuiltin) && operandSize < 4)
      bad = "variable access without a variable reference";
    if (slot == kSlotPop && extra && (t1 == VMT_INT || t1 == VMT_VAR) && operandSize < 4)
      bad = "variable access without a variable reference";
    if (slot == kSlotCall && t1 == VMT_INT) {
      if (operandSize != 4) {
        bad = "call without a function id";
      } else {
        const int32_t id = LoadI(operand);
        if (id < 0 || (id < FUNCTION_ID_SCRIPT_BASE && id >= builtins)) bad = "call of an unknown builtin";
      }
    }
    if (bad) {
      VMMem_Free(map);
      VMMem_Free(handlers);
      return refuse(at, bad);
    }

    VMHandler h = g_VMSlotHandlers[slot];
    void* target = nullptr;
    if (g_VM.plainDecode) {
      // Each instruction's general handler alone (tests compare the direct forms with it).
    } else if (slot == kSlotPop && t1 == VMT_VAR && VM_Type2(word) == VMT_VAR && extra && VM_Immediate(word) == -7) {
      h = DoPopLocal;
    } else if (VMHandler pop = slot == kSlotPop && extra ? VM_DirectPopHandler(word, operand) : nullptr) {
      h = pop;
    } else if (VMHandler conv = slot == kSlotConv ? VM_TypedConvHandler(word) : nullptr) {
      h = conv;
    } else if (VMHandler direct = slot == kSlotPush && extra ? VM_DirectPushHandler(word, operand) : nullptr) {
      h = direct;
    } else if (VMHandler typed = slot == kSlotSet ? VM_TypedCompareHandler(word) : VM_TypedArithHandler(word)) {
      h = typed;
    } else if (slot == kSlotCall && t1 == VMT_INT) {
      const int32_t id = LoadI(operand);
      if (id < FUNCTION_ID_SCRIPT_BASE) {
        h = DoCallBuiltin;
      } else if (id < FUNCTION_ID_EXTENSION_BASE && id != FUNCTION_ID_SCRIPT_EXECUTE) {
        h = DoCallScript;
        // A script with bytecode is called without looking it up each time.
        const CScript* s = Script_Data(id - FUNCTION_ID_SCRIPT_BASE);
        if (s && s->code && s->code->code && s->code->code->size > 0) {
          h = DoCallUnit;
          target = s->code;
        }
      }
    }
    handlers[index] = VMDecoded{h, operand, {target}, word, at, 0, kFastNone, 0, kFromArgument};
    at += 4 + operandSize;
  }

  // Every path from the entry: what each instruction pops, something pushed.
  VMVerifyResult verified = VM_Verify(code, size, buffer->entry);
  if (!verified.ok) {
    VMMem_Free(map);
    VMMem_Free(handlers);
    return refuse(verified.offset, verified.reason);
  }
  uint8_t* facts = VMMem_Alloc(static_cast<size_t>(count) + 1);
  std::memcpy(facts, verified.facts.data(), static_cast<size_t>(count));
  facts[count] = 0;
  for (int32_t i = 0; i < count; ++i) {
    VMHandler& h = handlers[i].handler;
    if (!(facts[i] & kVerifyReached)) h = DoUnverified;
    if (facts[i] & kVerifyStackTarget) {
      if (h == Push) h = PushStackTarget;
      if (h == Pop) h = PopStackTarget;
    }
    // Where the run can end, the loop must know which instruction ended it (the result
    // depends on it): only a return, which checks that it is inside a call, stays fast.
    if (!g_VM.plainDecode) SetFastForm(&handlers[i], map);
    if ((facts[i] & kVerifyEndsRun) && handlers[i].fast != kFastRetV) handlers[i].fast = kFastNone;
    if (!(facts[i] & kVerifyReached)) handlers[i].fast = kFastNone;
  }
  for (int32_t i = 0; i + 1 < count && !g_VM.plainDecode; ++i) FuseRun(&handlers[i], count - i);
  // A loop's step whose branch goes back to the loop's test of the local it wrote (the
  // test's run fused by now, wherever it lies).
  for (int32_t i = 0; i + 4 < count && !g_VM.plainDecode; ++i) {
    VMDecoded* step = &handlers[i];
    if (step->fast != kFastSlotIntArithToLocal || step[4].fast != kFastB) continue;
    const int64_t at = int64_t{i} + 4 + step[4].aux;
    if (at < 0 || at + 4 > count) continue;
    const VMDecoded& head = handlers[at];
    if (head.fast != kFastSlotIntBranch || head.from != kFromLocal || head.aux != step->extra[1]) continue;
    step->sub |= kStepThenTest;
    // The usual loop, i = i + k while i < n: the step's read and write are one local, the
    // head's test `less than` then bf.
    if (step->from == kFromLocal && step->aux == step->extra[1] && (step->sub & 6) == 0 && (head.sub & 0x1e) == 2) {
      step->fast = kFastLocalStepTest;
      step->extra[1] = static_cast<int32_t>(at - i);
    }
  }
  // A test of a slot whose way on returns that slot, or whose branch goes to arithmetic
  // on it (the runs fused by now).
  for (int32_t i = 0; i + 4 < count && !g_VM.plainDecode; ++i) {
    VMDecoded* test = &handlers[i];
    // A test of argument[n] has its fields in the read's entry (see kFastArgIntBranch).
    if (test->fast == kFastArgIntBranch && i + 5 < count) {
      ++test;
      ++i;
    } else if (test->fast != kFastSlotIntBranch) {
      continue;
    }
    auto sameSlot = [&](const VMDecoded& e) { return e.from == test->from && e.aux == test->aux; };
    // The run after the test, started by its own entry or by an argument[n] pair's.
    auto startsRun = [&](const VMDecoded& e, uint8_t run) {
      return e.fast == run || (run == kFastSlotIntArith && e.fast == kFastArgIntArith);
    };
    if (startsRun(handlers[i + 4], kFastReturnSlot) && sameSlot(handlers[i + 4])) test->sub |= kBranchThenReturn;
    const int64_t at = int64_t{i} + test->extra[1];
    if (at >= 0 && at + 4 <= count && startsRun(handlers[at], kFastSlotIntArith) && sameSlot(handlers[at])) {
      test->sub |= kBranchThenArith;
      // The pair's fields are in its read's entry (reading the same argument: no local).
      if (handlers[at].fast == kFastArgIntArith) ++test->extra[1];
    }
  }
  bool noLocals = !g_VM.plainDecode;
  for (int32_t i = 0; i < count && noLocals; ++i)
    if ((facts[i] & kVerifyReached) && !KeepsOffLocals(handlers[i])) noLocals = false;
  handlers[count].sub = noLocals ? kBlockNoLocals : 0;
  // Member reads and function-value calls each get a cache record, after the entries in
  // the same block.
  auto cached = [](const VMDecoded& e) {
    return e.fast == kFastPushMember || e.fast == kFastPushOwn || e.fast == kFastOwnPairArith || e.fast == kFastCallValue;
  };
  auto recordSize = [](const VMDecoded& e) {
    return e.fast == kFastCallValue ? sizeof(VMCallSite) : sizeof(RobinHoodCellCache);
  };
  static_assert(sizeof(VMCallSite) % 8 == 0 && sizeof(RobinHoodCellCache) % 8 == 0, "records stay 8-byte aligned");
  size_t recordBytes = 0;
  for (int32_t i = 0; i < count; ++i)
    if (cached(handlers[i])) recordBytes += recordSize(handlers[i]);
  if (recordBytes > 0) {
    const size_t entryBytes = sizeof(VMDecoded) * size_t(count + 1);
    uint8_t* block = VMMem_Alloc(entryBytes + recordBytes);
    std::memcpy(block, handlers, entryBytes);
    VMMem_Free(handlers);
    handlers = reinterpret_cast<VMDecoded*>(block);
    uint8_t* record = block + entryBytes;
    std::memset(record, 0, recordBytes);
    for (int32_t i = 0; i < count; ++i)
      if (cached(handlers[i])) {
        handlers[i].target = record;
        record += recordSize(handlers[i]);
      }
  }
  // Text constants: one shared record per push.s, by the instruction's word offset (an
  // empty text pushes the null string, as it always has).
  RefString** constants = nullptr;
  for (int32_t at = 0; at < size;) {
    const uint32_t word = LoadU(code + at);
    if ((VM_Opcode(word) & 0x1f) == kSlotPush && VM_Type1(word) == VMT_STRING && (word & 0x40000000u)) {
      if (!constants) {
        constants = reinterpret_cast<RefString**>(VMMem_Alloc(sizeof(RefString*) * size_t(words)));
        for (int32_t i = 0; i < words; ++i) constants[i] = nullptr;
      }
      const char* text = GameData_String(LoadI(code + at + 4));
      if (text && *text) constants[at / 4] = RefString_InitCopy(text);
    }
    at += 4 + VM_ExecOperandSize(word);
  }
  buffer->maxStack = verified.maxStack;
  buffer->instructions = count;
  buffer->handlers = handlers;
  buffer->offsetMap = map;
  buffer->facts = facts;
  buffer->constants = constants;
  buffer->releaseDecode = VM_ReleaseDecode;
  return true;
}

void VM_ReleaseDecode(VMBuffer* buffer) {
  if (!buffer) return;
  VMMem_Free(buffer->handlers);
  VMMem_Free(buffer->offsetMap);
  VMMem_Free(buffer->facts);
  if (RefString** constants = static_cast<RefString**>(buffer->constants)) {
    for (int32_t i = 0; i < buffer->size / 4; ++i)
      if (constants[i]) RefString_Release(constants[i]);
    VMMem_Free(constants);
  }
  buffer->constants = nullptr;
  buffer->handlers = nullptr;
  buffer->offsetMap = nullptr;
  buffer->facts = nullptr;
}
