// The interpreter's side of remote debugging: the breakpoint table, the step request, the
// per-instruction check of the run loop and the read-only walk of the call frames.
#include "vm/vm_debug.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/builtins.h"
#include "core/error.h"
#include "gamedata/code.h"
#include "vm/vm_internal.h"
#include "vm/vm_services.h"

namespace {

struct Breakpoint {
  const uint8_t* code;
  int32_t offset;
  std::vector<uint8_t> condition;
};

// Where a run stands for stepping: the source and line when the context has both, else the
// code bytes and the instruction offset (a game without debug symbols steps by instruction).
struct Position {
  const void* where = nullptr;
  int32_t line = -1;
};

struct StepState {
  int32_t kind = kVMStepNone;
  Position target;
  int32_t depth = 0;
};

// The debugger's state: one instance, g_Debug.
struct VMDebugState {
  std::vector<Breakpoint> breakpoints;  // in the order they were set
  StepState step;                       // the step asked for, if any
  int32_t pollCount = 0;                // checks since the link was last served
  // While an expression runs, its run is the debugger's own: no breakpoint, step or poll.
  bool evaluating = false;
  const std::vector<std::string>* strings = nullptr;  // the running expression's strings (VM_DebugString)
};
VMDebugState g_Debug;

constexpr int32_t kPollEvery = 20000;
constexpr int64_t kPollMicros = 500000;
constexpr int kMaxCallers = 100;

Position PositionOf(const VMExec* vm) {
  if (const char* source = VM_UnitSource(vm)) {
    if (const VMLineEntry* e = VM_FindLineEntry(VM_UnitLines(vm), vm->currentOffset))
      return {source, VM_LineFromDirective(e, source, nullptr)};
  }
  return {VM_UnitCode(vm), vm->currentOffset};
}

bool ValidOffset(VMBuffer* block, int32_t offset) {
  if (!block || !block->code || offset < 0 || offset >= block->size || (offset & 3)) return false;
  if (!block->offsetMap && !VM_PreDecode(block)) return false;
  return static_cast<const int32_t*>(block->offsetMap)[offset / 4] >= 0;
}

}  // namespace

bool VM_AddBreakpoint(VMBuffer* block, int32_t offset, const std::vector<uint8_t>& condition) {
  if (!ValidOffset(block, offset)) return false;
  if (VM_FindBreakpoint(block->code, offset)) return true;
  if (static_cast<int>(g_Debug.breakpoints.size()) >= kVMBreakpointRows) return false;
  g_Debug.breakpoints.push_back({block->code, offset, condition});
  return true;
}

bool VM_RemoveBreakpoint(const VMBuffer* block, int32_t offset) {
  if (!block) return false;
  auto it = std::find_if(g_Debug.breakpoints.begin(), g_Debug.breakpoints.end(),
                         [&](const Breakpoint& b) { return b.code == block->code && b.offset == offset; });
  if (it == g_Debug.breakpoints.end()) return false;
  g_Debug.breakpoints.erase(it);
  return true;
}

void VM_ClearBreakpoints() { g_Debug.breakpoints.clear(); }
int VM_BreakpointCount() { return static_cast<int>(g_Debug.breakpoints.size()); }

const std::vector<uint8_t>* VM_FindBreakpoint(const uint8_t* code, int32_t offset) {
  for (const Breakpoint& b : g_Debug.breakpoints)
    if (b.code == code && b.offset == offset) return &b.condition;
  return nullptr;
}

void VM_ResetBreakpoints() {
  g_Debug.breakpoints.clear();
  g_Debug.pollCount = 0;
}

// ---- stepping -----------------------------------------------------------------------------
int32_t VM_DebugDepth() {
  int32_t depth = 0;
  for (const VMExec* vm = g_VM.current; vm; vm = vm->enclosing) depth += vm->callDepth + 1;
  return depth;
}

void VM_RequestStep(int32_t kind) {
  g_Debug.step = StepState{};
  if (g_VM.current) {
    g_Debug.step.target = PositionOf(g_VM.current);
    g_Debug.step.depth = VM_DebugDepth();
  }
  g_Debug.step.kind = kind;
}

void VM_CancelStep() { g_Debug.step.kind = kVMStepNone; }
void VM_ClearStepTarget() { g_Debug.step.target = Position{}; }
int32_t VM_StepKind() { return g_Debug.step.kind; }

// Before each instruction while a debugger is attached: keeps the link served through long
// runs, and answers whether the run stops here (a breakpoint, a break word, or a step that
// is complete).
bool VM_DebugCheck(VMExec* vm, uint32_t word) {
  if (g_Debug.evaluating) return false;
  if (++g_Debug.pollCount > kPollEvery) {
    g_Debug.pollCount = 0;
    VM_GetServices().debuggerService(kPollMicros);
  }
  if (g_Debug.step.kind >= 0) {
    const Position here = PositionOf(vm);
    if (here.where != g_Debug.step.target.where || here.line != g_Debug.step.target.line) {
      const int32_t depth = VM_DebugDepth();
      bool done = false;
      switch (g_Debug.step.kind) {
        case kVMStepInto: done = true; break;
        case kVMStepOut:
          done = depth < g_Debug.step.depth ||
                 (depth == g_Debug.step.depth && here.where != g_Debug.step.target.where);
          break;
        default: done = depth <= g_Debug.step.depth; break;
      }
      if (done) {
        g_Debug.step.kind = kVMStepNone;
        return true;
      }
    }
  }
  // A break word compiled into the code (immediate 0) stops like a breakpoint.
  if (VM_Opcode(word) == 0xff && VM_Immediate(word) == 0) return true;
  if (g_Debug.breakpoints.empty()) return false;
  const std::vector<uint8_t>* bp = VM_FindBreakpoint(VM_UnitCode(vm), vm->currentOffset);
  return bp && VM_GetServices().debuggerCondition(*bp);
}

// ---- frames -------------------------------------------------------------------------------------
std::vector<VMDebugFrame> VM_DebugFrames() {
  std::vector<VMDebugFrame> out;
  for (const VMExec* vm = g_VM.current; vm; vm = vm->enclosing) {
    if (!vm->page) continue;
    VMDebugFrame f;
    f.unit = vm->unit;
    f.code = VM_UnitCode(vm);
    f.pc = vm->currentOffset;
    f.self = vm->self;
    f.other = vm->other;
    f.args = vm->args;
    f.argCount = vm->argCount;
    f.locals = vm->locals;
    f.contextStart = true;
    out.push_back(f);
    const uint8_t* at = vm->frame;
    for (int n = 0; at && n < std::min(vm->callDepth, kMaxCallers); ++n) {
      VMCallFrame rec;
      std::memcpy(&rec, at, sizeof rec);
      if (!rec.unit) break;
      VMDebugFrame c;
      c.unit = rec.unit;
      c.code = rec.unit->code->code;
      c.pc = rec.returnTo->at;
      c.self = rec.self;
      c.other = rec.other;
      c.args = rec.args;
      c.argCount = c.args ? rec.argCount : 0;
      c.locals = rec.locals;
      out.push_back(c);
      at = rec.frame;
    }
  }
  return out;
}

// ---- expressions ----------------------------------------------------------------------------
int32_t VM_DebugStringCount() { return g_Debug.strings ? static_cast<int32_t>(g_Debug.strings->size()) : 0; }

const char* VM_DebugString(int32_t index) {
  if (index < 0 || index >= VM_DebugStringCount()) return nullptr;
  return (*g_Debug.strings)[static_cast<size_t>(index)].c_str();
}

namespace {

constexpr uint32_t kSlotStore = 5, kSlotCall = 25;

// Reads only: no store into a variable, no call but of a builtin that changes nothing (a
// script, a method or an extension function may do anything).
bool ChangesNothing(const VMBuffer& b, VMPureBuiltin pure) {
  for (int32_t at = 0; at < b.size;) {
    const uint32_t word = LoadU(b.code + at);
    const uint32_t slot = VM_Opcode(word) & 0x1f;
    if (slot == kSlotStore) return false;
    if (slot == kSlotCall) {
      if (VM_Type1(word) != VMT_INT || VM_ExecOperandSize(word) != 4) return false;
      const int32_t id = LoadI(b.code + at + 4);
      if (id < 0 || id >= FUNCTION_ID_SCRIPT_BASE || !pure || !pure(id)) return false;
    }
    at += 4 + VM_ExecOperandSize(word);
  }
  return true;
}

}  // namespace

bool VM_RunExpression(const std::vector<uint8_t>& code, const std::vector<std::string>& strings, VMPureBuiltin pure,
                      CInstance* idle, RValue* result) {
  if (g_Debug.evaluating || code.empty()) return false;
  const std::vector<uint8_t> bytes = code;  // outlives the unit below
  std::unique_ptr<CCode> unit(new CCode(-1, 0));
  unit->name = "watch";
  unit->code = new VMBuffer();
  unit->code->size = static_cast<int32_t>(bytes.size());
  unit->code->code = bytes.data();
  const std::vector<std::string>* savedStrings = g_Debug.strings;
  g_Debug.strings = &strings;
  bool ok = VM_PreDecode(unit->code) && ChangesNothing(*unit->code, pure);
  if (ok) {
    const ErrorState savedError = g_Error;
    g_Error.quiet = true;
    g_Error.errorFlag = false;
    g_Error.dialogsEnabled = false;
    g_Debug.evaluating = true;
    VMExec* current = g_VM.current;
    CInstance* self = current ? current->self : idle;
    CInstance* other = current ? current->other : idle;
    VM_ExecuteCode(unit.get(), self, other, result, current ? current->locals : nullptr);
    ok = !g_Error.errorFlag;
    g_Debug.evaluating = false;
    g_Error.quiet = savedError.quiet;
    g_Error.errorFlag = savedError.errorFlag;
    g_Error.dialogsEnabled = savedError.dialogsEnabled;
  }
  g_Debug.strings = savedStrings;
  return ok;
}
