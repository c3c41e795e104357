// Fuzzes the interpreter: code blocks go into a real data file, through the loader, the
// verifier and the pre-decode, and those that are accepted run.
//
// The first input byte picks the form of the block:
//   even: a well-formed instruction stream, each instruction picked by the next bytes from
//         a table of real instructions (stack shapes still arbitrary, so the verifier sees
//         both shapes it accepts and shapes it refuses);
//   odd:  the rest of the input as raw bytecode words.
// A block that could branch backwards is checked but not run (a loop that never ends is
// a correct program). Script 0 is the block itself, so calls to it recurse.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "core/variables.h"
#include "datafile/assembler.h"
#include "datafile/writer.h"
#include "gamedata/chunk_reader.h"
#include "gamedata/code.h"
#include "gamedata/code_table.h"
#include "gamedata/game_data.h"
#include "gamedata/script.h"
#include "support/core_contracts.h"
#include "vm/vm.h"

namespace {

constexpr int kGlobals = 8;
constexpr int kSlots = 8;
RValue g_globals[kGlobals];
RValue g_selfSlots[kSlots];
VXObjectBase* g_Self = nullptr;

void F_FuzzSum(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  double sum = 0;
  for (int i = 0; i < argc; ++i) sum += VXGR(arg, i);
  RValue_Free(&Result);
  RValue_MakeReal(&Result, sum);
}

void F_FuzzText(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  RValue_Free(&Result);
  RValue_SetString(&Result, "fuzz");
}

void IgnoreExit(int) { Error_ResetState(); }

void Setup() {
  for (RValue& g : g_globals) RValue_MakeUnset(&g);
  for (RValue& s : g_selfSlots) RValue_MakeUnset(&s);
  // The running self: a plain object whose slot array is g_selfSlots, read by the
  // interpreter directly and handed out by the instance rows. It lives for the process.
  g_Self = new VXObjectBase(kSlots, VALUE_UNSET);
  g_Self->slots = g_selfSlots;
  CoreContracts h = CoreContracts::Live();
  h.instances.slotCount = [](CInstance* i) { return i ? kSlots : 0; };
  h.instances.slotArray = [](CInstance* i) { return i ? g_selfSlots : nullptr; };
  h.instances.globalCount = [] { return kGlobals; };
  h.instances.globalSlot = [](int32_t slot) { return &g_globals[slot]; };
  h.shell.exitProcess = &IgnoreExit;  // a fatal script error ends the run, not the fuzzer
  h.Install();
  g_Error.headless = true;  // reports go to the console, never to a dialog
  Variable_Global_Init();
  Function_AddExtra("fuzz_sum", F_FuzzSum, -1);
  Function_AddExtra("fuzz_text", F_FuzzText, 0);
  VM_RegisterBuiltins();
  // Runaway recursion (a block that calls itself) is the commonest program here; at the
  // game's 64 MB limit each such input takes seconds under the sanitizers.
  VM_SetStackLimit(256 * 1024);
}

// Everything one run loaded; the builtins stay registered.
void Reset() {
  Script_Free();
  GameData_Free();
  Code_TableFree();
  ChunkLoader_Clear();
  g_CodeRun.nativeCode = false;
  g_CodeRun.gameCodeTable = nullptr;
  g_CodeRun.execution = true;
}

// Instructions of the well-formed form; N is a small number from the input, L a label
// ahead of the instruction (branches only go forwards).
const char* const kInstructions[] = {
    "push.i.i N", "push.d N",      "push.l N",       "push.b true",     "push.s \"t\"",   "push.v self.N",
    "push.v global.N", "push.v local.N", "push.v stack.N", "push.i.i -1", "push.i.i -9",
    "pop.v.v global.N", "pop.v.v self.N", "pop.v.i local.N", "pop.v.v stack.N", "popz.v", "popz.i",
    "popz.d", "conv.i.v", "conv.d.v", "conv.v.d", "conv.v.i", "conv.i.d", "conv.d.i", "conv.s.v",
    "add.i.i", "add.v.v", "add.d.d", "sub.v.v", "mul.v.v", "div.d.d", "set.v.v lt", "set.d.d eq",
    "dup.v 0", "dup.i 0", "dup.v 1", "call.i fuzz_sum N", "call.i fuzz_text 0", "call.i 100000 N",
    "ret.v", "exit.i", "bt L", "bf L", "b L", "push.v global.N[]", "pop.v.v global.N[]",
    "popenv exit", "pushenv L",
};
constexpr size_t kInstructionCount = sizeof(kInstructions) / sizeof(kInstructions[0]);

std::string WellFormedText(const uint8_t* data, size_t size) {
  std::vector<std::string> lines;
  for (size_t i = 0; i + 1 < size && lines.size() < 256; i += 2) {
    std::string line = kInstructions[data[i] % kInstructionCount];
    const int n = data[i + 1] % 8;
    const size_t label = lines.size() + 1 + size_t(n);
    for (size_t at = line.find('N'); at != std::string::npos; at = line.find('N'))
      line.replace(at, 1, std::to_string(n));
    if (!line.empty() && line.back() == 'L') line += std::to_string(label);
    lines.push_back(line);
  }
  std::string text;
  for (size_t i = 0; i <= lines.size() + 8; ++i) {
    text += "L" + std::to_string(i) + ":\n";
    if (i < lines.size()) text += lines[i] + "\n";
  }
  return text + "exit.i\n";
}

// Whether some word of the block reads as a branch that goes backwards (or to itself).
// The interpreter dispatches on the low five bits of the opcode byte, so every opcode
// with a branch's slot (b, bt, bf, pushenv, popenv) branches, whatever its high bits.
bool MayLoop(const std::vector<uint8_t>& code) {
  for (size_t at = 0; at + 4 <= code.size(); at += 4) {
    uint32_t word;
    std::memcpy(&word, code.data() + at, 4);
    const uint32_t slot = (word >> 24) & 0x1f;
    if (slot < 22 || slot > 27 || slot == 25) continue;  // 25 is the call
    const int32_t offset = static_cast<int32_t>(word << 9) >> 9;
    if (offset <= 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (Setup(), true);
  (void)ready;
  if (size < 1) return 0;
  Reset();
  datafile::DataFileWriter w;
  std::vector<uint8_t> code;
  if ((data[0] & 1) == 0) {
    datafile::Assembler a = datafile::AssemblerFor(w);
    a.functions = [](const std::string& name) {
      int32_t id = -1;
      return Function_Find(name.c_str(), &id) ? id : -1;
    };
    std::string error;
    if (!a.Assemble(WellFormedText(data + 1, size - 1), &code, &error)) code.clear();
  } else {
    code.assign(data + 1, data + 1 + ((size - 1) & ~size_t(3)));
  }
  if (code.empty()) return 0;
  const int index = w.addCode("gml_Script_fuzz", code, 4, 2);
  w.addScript("fuzz", static_cast<uint32_t>(index));
  std::string error;
  if (GameData_LoadImage(w.build(), "", &error) && GameData_SecondPass() && Script_Prepare() &&
      !MayLoop(code)) {
    CCode unit(0, 0);
    RValue result;
    RValue_MakeUnset(&result);
    VM_ExecuteCode(&unit, Instance_SelfOf(g_Self), Instance_SelfOf(g_Self), &result);
    RValue_Free(&result);
    Error_ResetState();
    VM_ReleaseDecode(unit.code);
  }
  for (int i = 0; i < Script_Count(); ++i)
    if (CScript* s = Script_Data(i); s && s->code) VM_ReleaseDecode(s->code->code);
  for (RValue& g : g_globals) RValue_Free(&g), RValue_MakeUnset(&g);
  for (RValue& s : g_selfSlots) RValue_Free(&s), RValue_MakeUnset(&s);
  Reset();
  return 0;
}
