// Instruction decoding: operand sizes, the handler table, the pre-decode with its fast
// paths and checks.
#include <cstring>
#include <string>

#include "core/builtins.h"
#include "gamedata/bytecode_format.h"
#include "gamedata/code.h"
#include "gamedata/game_data.h"
#include "gamedata/script.h"
#include "vm/vm_debug.h"
#include "vm/vm_internal.h"
#include "vm/vm_verify.h"

namespace {

constexpr uint32_t kSlotPush = 0, kSlotPushLocal = 1, kSlotPushGlobal = 2, kSlotPushBuiltin = 3;
constexpr uint32_t kSlotPop = 5, kSlotConv = 7, kSlotSet = 21, kSlotCall = 25;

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
  VM_Error("%s: %s", vm->name, Where(vm->currentOffset, "reached code no path from the entry runs").c_str());
  return sp;
}

}  // namespace

const VMHandler g_VMSlotHandlers[32] = {
    Push,    DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushI, Pop,    DoDup,     DoConv,
    DoMul,   DoDiv,       DoRem,        DoMod,         DoAdd,   DoSub,  DoAnd,     DoOr,
    DoXor,   DoNeg,       DoNot,        DoShl,         DoShr,   DoSet,  DoB,       DoBT,
    DoBF,    DoCall,      DoPushEnv,    DoPopEnv,      DoRet,   DoExit, DoPopNull, DoPopNull,
};

int32_t VM_OperandSize(uint32_t word) { return Bytecode_OperandSize(word); }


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
  handlers[count] = VMDecoded{nullptr, code + size, 0, size, nullptr};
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
    if (slot == kSlotPop && t1 == VMT_VAR && VM_Type2(word) == VMT_VAR && extra && VM_Immediate(word) == -7) {
      h = DoPopLocal;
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
    handlers[index] = VMDecoded{h, operand, word, at, target};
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
    if (!(facts[i] & kVerifyStackTarget)) continue;
    if (h == Push) h = PushStackTarget;
    if (h == Pop) h = PopStackTarget;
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
