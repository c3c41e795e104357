// The run: execution contexts, the value stack and its growth, bytecode calls and
// returns, the main loop and the interpreter's runtime error.
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "core/collector.h"
#include "core/console.h"
#include "core/profiler.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/instance_storage.h"
#include "core/robin_hood.h"
#include "core/run_state.h"
#include "core/running_code.h"
#include "core/script_objects.h"
#include "core/shell_hooks.h"
#include "core/variables.h"
#include "core/rvalue.h"
#include "data/math_core.h"
#include "ext/extension.h"
#include "gamedata/code.h"
#include "gamedata/code_chunks.h"
#include "gamedata/game_data.h"
#include "gamedata/gamedata_services.h"
#include "gamedata/script.h"
#include "scriptobj/js_object.h"
#include "scriptobj/scriptobj_services.h"
#include "vm/vm_call_builtin.h"
#include "vm/vm_internal.h"
#include "vm/vm_services.h"
#include "vm/vm_state.h"
#include "vm/vm_string_items.h"
#include "vm/vm_verify.h"

namespace {

constexpr int32_t kPageSize = 32768;
constexpr int32_t kGrowBy = 16384;
constexpr int32_t kLowWater = 1024;
// A value stack larger than this is runaway recursion, not a program.
constexpr int32_t kMaxStack = 64 * 1024 * 1024;
constexpr int32_t kFrameSize = static_cast<int32_t>(sizeof(VMCallFrame));
static_assert(sizeof(VMCallFrame) % 8 == 0, "frame records keep the stack's 8-byte steps");

// An id without a function leaves the result the number 0 that the call made it.
void CallPackageFunction(int32_t index, RValue* result, int argc, RValue* args) {
  Extension_Call(index, argc, args, result);
}

constexpr VMState StartState() {
  VMState s;
  s.stackLimit = kMaxStack;
  s.extensionCall = CallPackageFunction;
  return s;
}
}  // namespace

constinit VMState g_VM = StartState();

namespace {

VMCallFrame* FrameAt(uint8_t* at) { return reinterpret_cast<VMCallFrame*>(at); }

const char* CodeName(const CCode* code) { return code->name.c_str(); }

// The entry offset of a unit that shares its parent's block; checked against the block.
bool EntryOffset(const CCode* code, int32_t* out) {
  const int32_t at = code->parentOffset;
  const VMBuffer* b = code->code;
  const int32_t* map = static_cast<const int32_t*>(b->offsetMap);
  if (at < 0 || at >= b->size || (at & 3) || map[at / 4] < 0) return false;
  *out = at;
  return true;
}

// Points the context at `code`'s decoded block, at instruction `index`.
inline void SetContext(VMExec* vm, CCode* code, int32_t index) {
  vm->unit = code;
  vm->next = static_cast<const VMDecoded*>(code->code->handlers) + index;
}

// The caller's state moved as it is, in 16-byte steps: a block move the compiler may
// otherwise make a string instruction, which costs more than the call around it.
static_assert(sizeof(VMCallerState) == 56, "the caller's state moves as three 16-byte steps and one 8-byte step");
__attribute__((always_inline)) inline void MoveCallerState(VMCallerState* to, const VMCallerState* from) {
  uint8_t* t = reinterpret_cast<uint8_t*>(to);
  const uint8_t* f = reinterpret_cast<const uint8_t*>(from);
  std::memcpy(t, f, 16);
  std::memcpy(t + 16, f + 16, 16);
  std::memcpy(t + 32, f + 32, 16);
  std::memcpy(t + 48, f + 48, 8);
}

// Writes the record of a call whose argc arguments start at `args` (8-byte aligned, `pad`
// bytes below where the caller pushed them) just below them, and makes them the running
// call's, without locals yet. Returns the record's address.
__attribute__((always_inline)) inline uint8_t* OpenCall(VMExec* vm, uint8_t* args, int argc, const VMDecoded* returnTo, int pad) {
  uint8_t* frame = args - kFrameSize;
  VMCallFrame* f = FrameAt(frame);
  MoveCallerState(f, vm);
  f->tryRecord = nullptr;
  f->returnTo = returnTo;
  f->withDepth = vm->withDepth;
  f->argsPad = pad;
  vm->frame = frame;
  vm->callDepth++;
  vm->args = reinterpret_cast<RValue*>(args);
  vm->argCount = argc;
  vm->locals = nullptr;
  vm->localsOwned = 1;
  return frame;
}

// The context's stack page, and the floor quick calls test their room against.
void SetPage(VMExec* vm, uint8_t* page) {
  vm->page = page;
  vm->callFloor = page + kLowWater + kFrameSize;
}

const int32_t* OffsetMap(const VMExec* vm) { return static_cast<const int32_t*>(vm->unit->code->offsetMap); }

// Switches the context to `code`'s block at its entry, decoding it first if needed. False
// (error raised) for a block the pre-decode refused.
bool EnterCodeSlow(VMExec* vm, CCode* code) {
  VMBuffer* b = code->code;
  if (!b->handlers) {
    std::string why;
    if (!VM_PreDecode(b, &why)) {
      VM_Error("%s: %s", CodeName(code), why.c_str());
      return false;
    }
  }
  int32_t entry = 0;
  if (!EntryOffset(code, &entry)) {
    VM_Error("%s: entry offset %d outside its code", CodeName(code), code->parentOffset);
    return false;
  }
  SetContext(vm, code, static_cast<int32_t*>(b->offsetMap)[entry / 4]);
  return true;
}

inline bool EnterCode(VMExec* vm, CCode* code) {
  if (__builtin_expect(code->code->handlers != nullptr && code->parentOffset == 0, 1)) {
    // A decoded block entered at its start (the usual call): instruction 0 is there.
    SetContext(vm, code, 0);
    return true;
  }
  return EnterCodeSlow(vm, code);
}

void FreeValuesAt(uint8_t* at, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    RValue v = LoadV(at + 16 * i);
    RValue_Free(&v);
    RValue_MakeUndefined(&v);
    StoreV(at + 16 * i, v);
  }
}

void FreeTryRecords(VMTryRecord* r) {
  while (r) {
    VMTryRecord* previous = r->previous;
    delete r;
    r = previous;
  }
}


bool ValidTarget(const VMExec* vm, int32_t offset) {
  return offset >= 0 && offset < vm->unit->code->size && (offset & 3) == 0 && OffsetMap(vm)[offset / 4] >= 0;
}

// Leaves the call on top of a context that is not running an instruction of its own: the
// caller's items under the call's arguments go with it.
void LeaveWaitingCall(VMExec* vm) {
  const VMCallFrame* f = FrameAt(vm->frame);
  CCode* caller = f->unit;
  const int32_t callOffset = f->returnTo ? f->returnTo[-1].at : -1;
  uint8_t* above = VM_PopFrame(nullptr, vm);
  if (caller && callOffset >= 0) VM_ReleaseLevel(caller, callOffset, vm->frame, above, true);
}

// From the running context outward: leave the calls of a context until a frame with a
// try record is on top; that context resumes at its catch (else finally) code, with
// nothing under the exception. Contexts passed over stop. The level whose instruction
// is running when its call is left keeps its items until that instruction is done (the
// loop releases them then); the levels under it release theirs as they are left.
bool FindHandler() {
  for (VMExec* vm = g_VM.current; vm; vm = vm->enclosing) {
    if (!vm->frame || !vm->page) continue;
    if (vm->callDepth > 0 && !FrameAt(vm->frame)->tryRecord && !vm->releasePending) {
      vm->releasePending = true;
      vm->pendingUnit = vm->unit;
      vm->pendingOffset = vm->currentOffset;
      vm->pendingBase = vm->frame;
    }
    while (vm->callDepth > 0 && !FrameAt(vm->frame)->tryRecord) LeaveWaitingCall(vm);
    const VMTryRecord* r = static_cast<const VMTryRecord*>(FrameAt(vm->frame)->tryRecord);
    if (r) {
      const int32_t target = r->catchOffset != -1 ? r->catchOffset : r->finallyOffset;
      if (target != -1 && ValidTarget(vm, target)) {
        g_VM.handler.context = vm;
        g_VM.handler.resume = vm->frame;
        vm->attention = true;
        VM_Jump(vm, target);
        return true;
      }
    }
    VM_StopRun(vm);
  }
  g_VM.handler = VMHandlerTarget{};
  return false;
}

void TryHook(int32_t catchOffset, int32_t finallyOffset) {
  VMExec* vm = g_VM.current;
  if (!vm || !vm->frame) return;
  VMCallFrame* f = FrameAt(vm->frame);
  f->tryRecord = new VMTryRecord{static_cast<VMTryRecord*>(f->tryRecord), catchOffset, finallyOffset};
  f->withDepth = VM_FrameWithDepthHeld(VM_FrameWithDepth(f));
}

void TryUnhook() {
  VMExec* vm = g_VM.current;
  if (!vm || !vm->frame) return;
  VMCallFrame* f = FrameAt(vm->frame);
  VMTryRecord* top = static_cast<VMTryRecord*>(f->tryRecord);
  if (!top) return;
  f->tryRecord = top->previous;
  delete top;
  // The last try gone, a call's frame returns the quick way again (the outermost never).
  if (!f->tryRecord && f->unit) f->withDepth = VM_FrameWithDepth(f);
}

}  // namespace

// ---- locals -------------------------------------------------------------------------------------
namespace {

// A run's or a call's own locals come from the interpreter's spares: a cleared object with
// room for its slots, given back when the run or call ends, so after the first runs making
// them allocates nothing. They stay out of the collector's table until captured; a captured
// one stays with its captor, and one that took on more than slots (a map, a scope, a
// prototype) or entered the table is freed as any object.

VMLocals* RunLocals_Create(int32_t count) {
  for (int i = g_VM.spareLocalsCount - 1; i >= 0; --i) {
    VMLocals* l = g_VM.spareLocals[i];
    if (l->slotCapacity < count) continue;
    g_VM.spareLocals[i] = g_VM.spareLocals[--g_VM.spareLocalsCount];
    l->slotCount = count;
    for (int32_t k = 0; k < count; ++k) RValue_MakeUnset(&l->slots[k]);
    return l;
  }
  return Locals_CreateRunning(count);
}

void RunLocals_Release(VMLocals* l) {
  if (!l || (l->flags & OBJECT_FLAG_CAPTURED)) return;
  if (l->gcIndex >= 0 || l->map || l->scope || l->prototype || (l->slotCapacity > 0 && !l->slots) ||
      g_VM.spareLocalsCount == kVMSpareLocals) {
    VXObjectBase::Free(l, false);
    return;
  }
  for (int32_t k = 0; k < l->slotCount; ++k) {
    RValue_Free(&l->slots[k]);
    RValue_MakeUnset(&l->slots[k]);
  }
  l->flags = OBJECT_FLAG_EXTENSIBLE;
  g_VM.spareLocals[g_VM.spareLocalsCount++] = l;
}

// Ends the running call whose record is on top: its own locals and its arguments are
// released and the caller's unit, self, other, locals and arguments come back from the
// record (the caller's next instruction is left to the caller of this). Returns the address
// just above the callee's arguments.
// A function value's call takes its "Locals" object from the spares, as a run does, with
// the function's captured scope as its own (localsOwned 2): it goes back with the call
// unless a function made inside captured it (it entered the collector's table then), or
// its code keeps it for the collector (it enters the table now).
constexpr int32_t kLocalsOfFunctionCall = 2;

void ReleaseFunctionCallLocals(VMLocals* l, const CCode* code) {
  if (!l || (l->flags & OBJECT_FLAG_CAPTURED)) return;
  if (code && (code->argumentFlags & 3) && g_Collector.enabled()) {
    l->Track();
    return;
  }
  l->scope = nullptr;  // the function's, not the locals' own: the spare starts clear
  RunLocals_Release(l);
}

__attribute__((noinline)) void ReleaseCallArgs(uint8_t* at, uint8_t* end) {
  for (; at < end; at += 16) {
    if (((LoadU(at + 12) - 1u) & RVALUE_KIND_MASK) >= 4u) continue;
    RValue arg = LoadV(at);
    RValue_FreeSlow(&arg);
  }
}

// The call's own locals given back (a quick call has none: the return only tests for them).
__attribute__((noinline)) void ReleaseCallLocals(VMExec* vm) {
  if (!vm->localsOwned) RunLocals_Release(vm->locals);
  else if (vm->localsOwned == kLocalsOfFunctionCall) ReleaseFunctionCallLocals(vm->locals, vm->unit);
}

__attribute__((always_inline)) inline uint8_t* CloseCallInPlace(VMExec* vm) {
  const VMCallFrame* f = FrameAt(vm->frame);
  if (__builtin_expect(vm->locals != nullptr, 0)) ReleaseCallLocals(vm);
  uint8_t* argsStart = vm->frame + kFrameSize;
  uint8_t* argsEnd = argsStart + 16 * vm->argCount;
  // The kind words alone decide; the arguments are released one by one only when one holds
  // a reference (the usual numbers leave the loop's registers alone). A call of one
  // argument, the commonest, tests its one word without the loop.
  auto refKind = [](const uint8_t* at) { return ((LoadU(at + 12) - 1u) & RVALUE_KIND_MASK) < 4u; };
  bool holdsRef;
  if (__builtin_expect(vm->argCount == 1, 1)) {
    holdsRef = refKind(argsStart);
  } else {
    holdsRef = false;
    for (uint8_t* at = argsStart; at < argsEnd; at += 16) holdsRef |= refKind(at);
  }
  if (__builtin_expect(holdsRef, 0)) ReleaseCallArgs(argsStart, argsEnd);
  uint8_t* above = argsEnd + f->argsPad;
  MoveCallerState(vm, f);
  return above;
}

// The return's one copy in the loop takes the body in place; every other caller this.
__attribute__((noinline)) uint8_t* CloseCall(VMExec* vm) { return CloseCallInPlace(vm); }

// The call's "Arguments" object goes into slot 0 of its locals while the collector is on.
void StoreArguments(VMLocals* locals, VXObjectBase* arguments) {
  if (!arguments || !locals || locals->slotCount < 1 || !GameData_GarbageCollector()) return;
  RValue& slot = locals->slots[0];
  RValue_Free(&slot);
  RValue_MakeObjectRef(&slot, arguments);
  slot.flags = 5;
}

// The running locals of every context and of every call a context's frames wait on.
void VisitRunningLocals(void (*visit)(VXObjectBase*, void*), void* data) {
  for (VMExec* vm = g_VM.current; vm; vm = vm->enclosing) {
    if (vm->locals) visit(vm->locals, data);
    if (!vm->page) continue;
    for (uint8_t* at = vm->frame; at;) {
      const VMCallFrame* f = FrameAt(at);
      if (!f->unit) break;
      if (f->locals) visit(f->locals, data);
      at = f->frame;
    }
  }
}

VXObjectBase* CaptureLocals() {
  VMExec* vm = g_VM.current;
  if (!vm || !vm->locals) return nullptr;
  vm->locals->flags |= OBJECT_FLAG_CAPTURED;
  vm->locals->Track();  // it may outlive the run now: the collector decides when it goes
  return vm->locals;
}

}  // namespace

void VM_SetExtensionCall(VMExtensionCall call) { g_VM.extensionCall = call ? call : CallPackageFunction; }

void VM_CallExtension(int32_t index, RValue* result, int argc, RValue* args) {
  g_VM.extensionCall(index, result, argc, args);
}

// ---- errors -------------------------------------------------------------------------------------
void VM_StopRun(VMExec* vm) {
  vm->stopped = true;
  vm->attention = true;
  vm->next = VM_Decoded(vm) ? VM_Decoded(vm) + VM_EndIndex(vm) : nullptr;
}

// ---- the items a level holds ------------------------------------------------------------------
namespace {

bool ShapeAt(const CCode* unit, int32_t offset, VMStackShape* shape) {
  const VMBuffer* b = unit ? unit->code : nullptr;
  return b && b->handlers && offset >= 0 && VM_StackShapeAt(b->code, b->size, b->entry, offset, shape);
}

int64_t BytesOf(const std::vector<uint8_t>& types, size_t count) {
  int64_t n = 0;
  for (size_t k = 0; k < count; ++k) n += VM_ItemBytes(types[k]);
  return n;
}

// Calls visit(item address, type) for the bottom `count` items, the first just under base.
template <class Visit>
void WalkItems(const std::vector<uint8_t>& types, size_t count, uint8_t* base, Visit visit) {
  uint8_t* at = base;
  for (size_t k = 0; k < count; ++k) {
    at -= VM_ItemBytes(types[k]);
    visit(at, types[k]);
  }
}

void ReleaseItem(uint8_t* at, uint8_t type) {
  if (type == VMT_VAR) {
    RValue v = LoadV(at);
    RValue_Free(&v);
    RValue_MakeUndefined(&v);
    StoreV(at, v);
  } else if (type == VMT_STRING) {
    const uint32_t handle = LoadU(at);
    if (handle && VMStrings_Live(handle)) VMStr_Release(handle);
    StoreI(at, 0);
  }
}

}  // namespace

void VM_ReleaseLevel(const CCode* unit, int32_t offset, uint8_t* base, uint8_t* sp, bool waiting) {
  VMStackShape shape;
  if (!base || !sp || sp > base || !ShapeAt(unit, offset, &shape)) return;
  const int64_t have = base - sp;
  // What the instruction left: its items taken, untouched, or its result in their place.
  struct Candidate {
    const std::vector<uint8_t>* types;
    size_t count;
  };
  const Candidate candidates[] = {{&shape.before, shape.kept}, {&shape.before, shape.before.size()},
                                  {&shape.after, shape.after.size()}};
  for (const Candidate& c : candidates) {
    if (BytesOf(*c.types, c.count) != have) continue;
    WalkItems(*c.types, c.count, base, ReleaseItem);
    return;
  }
  if (waiting) return;
  const int64_t after = BytesOf(shape.after, shape.after.size());
  if (after + 16 == have) {
    // A return at the outermost level puts its value back on top of what it left.
    WalkItems(shape.after, shape.after.size(), base, ReleaseItem);
    ReleaseItem(sp, VMT_VAR);
  } else if (!shape.after.empty() && shape.after.back() == VMT_VAR && after - 16 == have) {
    // The run's end took the value on top as its result.
    WalkItems(shape.after, shape.after.size() - 1, base, ReleaseItem);
  }
}

void VM_VisitStackValues(void (*visit)(const RValue* value, void* data), void* data) {
  auto visitValue = [&](const uint8_t* at) {
    const RValue v = LoadV(at);
    const uint32_t k = v.Kind();
    if (k == VALUE_OBJECT || k == VALUE_ACCESSOR || k == VALUE_ARRAY) visit(&v, data);
  };
  for (VMExec* vm = g_VM.current; vm; vm = vm->enclosing) {
    if (!vm->page || !vm->frame || !vm->unit) continue;
    // The running level: what lies under its instruction's own items, and the arguments
    // of a builtin it is calling (moved down a word when they were not 8-byte aligned).
    VMStackShape shape;
    if (ShapeAt(vm->unit, vm->currentOffset, &shape)) {
      WalkItems(shape.before, shape.kept, vm->frame, [&](uint8_t* at, uint8_t type) {
        if (type == VMT_VAR) visitValue(at);
      });
      const VMBuffer* b = vm->unit->code;
      const uint32_t word = vm->currentOffset + 4 <= b->size ? LoadU(b->code + vm->currentOffset) : 0;
      const uint32_t callType = VM_Type1(word);
      if ((VM_Opcode(word) & 0x1f) == 25 && (callType == VMT_INT || callType == VMT_VAR)) {
        const int32_t argc = VM_Immediate(word);
        uint8_t* top = vm->frame - BytesOf(shape.before, shape.before.size());
        if (callType == VMT_VAR) top += 32;  // the function and its self were taken first
        if (reinterpret_cast<uintptr_t>(top) & 7) top -= 4;
        for (int32_t i = 0; i < argc && top + 16 * (i + 1) <= vm->frame; ++i) visitValue(top + 16 * i);
      }
    }
    for (int32_t i = 0; i < vm->argCount && vm->args; ++i) visitValue(reinterpret_cast<uint8_t*>(vm->args) + 16 * i);
    // A struct a method runs on may be held by nothing else while the call lasts.
    auto visitSelf = [&](CInstance* inst) {
      if (!inst) return;
      RValue v;
      v.bits = 0;
      v.obj = reinterpret_cast<VXObjectBase*>(inst);
      v.flags = 0;
      v.kind = VALUE_OBJECT;
      visit(&v, data);
    };
    visitSelf(vm->self);
    visitSelf(vm->other);
    // The levels waiting on a call: what lies under the call's arguments, and their own.
    for (uint8_t* at = vm->frame; at;) {
      const VMCallFrame* f = FrameAt(at);
      if (!f->unit || !f->returnTo) break;
      VMStackShape caller;
      if (ShapeAt(f->unit, f->returnTo[-1].at, &caller)) {
        WalkItems(caller.before, caller.kept, f->frame, [&](uint8_t* item, uint8_t type) {
          if (type == VMT_VAR) visitValue(item);
        });
      }
      for (int32_t i = 0; i < f->argCount && f->args; ++i) visitValue(reinterpret_cast<uint8_t*>(f->args) + 16 * i);
      visitSelf(f->self);
      visitSelf(f->other);
      at = f->frame;
    }
  }
}

const char* VM_UnitName(const VMExec* vm) { return vm->unit ? CodeName(vm->unit) : ""; }
const uint8_t* VM_UnitCode(const VMExec* vm) { return vm->unit ? vm->unit->code->code : nullptr; }
const VMBuffer* VM_UnitLines(const VMExec* vm) { return vm->unit ? vm->unit->lineTable : nullptr; }
const char* VM_UnitSource(const VMExec* vm) { return vm->unit ? vm->unit->source : nullptr; }
int32_t VM_EndIndex(const VMExec* vm) { return vm->unit ? vm->unit->code->instructions : 0; }

void VM_Error(const char* fmt, ...) {
  g_Error.errorFlag = true;
  VMExec* vm = g_VM.current;
  // The code stops whatever happens next: what a handler leaves after an error is not
  // a program state worth running on.
  if (vm) VM_StopRun(vm);
  if (g_Error.quiet) return;
  char text[1024];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  Error_Report(text, true);
  if (g_Error.childOfGameChange) {
    g_ShellHooks.requestGameEnd();
    return;
  }
  g_ShellHooks.exitProcess(-1);
}

void VM_ThrowError(const char* kind, const char* message) {
  JS_ThrowNamedError(kind, message);
  // Uncaught (the report was made, or only recorded in quiet mode): this code stops.
  if (!g_JSThrow.handlerActive && g_VM.current) {
    g_Error.errorFlag = true;
    VM_StopRun(g_VM.current);
  }
}

void VM_Shutdown() {}

bool VM_IsRunning() { return g_VM.current != nullptr; }
void VM_SetStackLimit(int32_t bytes) { g_VM.stackLimit = std::clamp(bytes, kPageSize, kMaxStack); }
const char* VM_CurrentCodeName() { return g_VM.current ? VM_UnitName(g_VM.current) : ""; }

void VM_CloseWithFrames(VMExec* vm, int32_t depth) {
  for (size_t i = static_cast<size_t>(depth); i < vm->withFrames.size(); ++i) std::free(vm->withFrames[i].it.instances);
  vm->withFrames.resize(static_cast<size_t>(depth));
  vm->withDepth = depth;
}

// ---- the stack ----------------------------------------------------------------------------------
uint8_t* VM_GrowStack(uint8_t* sp, VMExec* vm, size_t bytes) {
  const int64_t room = sp - vm->page;
  const int64_t wanted = static_cast<int64_t>(std::min<size_t>(bytes, kMaxStack)) + kLowWater;
  if (room >= wanted) return sp;
  // The page doubles (at least, and whole growth steps): deep recursion copies the stack
  // a few dozen times on its way to the limit, not once per 16 KB.
  int64_t growBy = (wanted - room + kGrowBy - 1) / kGrowBy * kGrowBy;
  growBy = std::max<int64_t>(growBy, vm->stackSize);
  if (vm->stackSize + growBy > g_VM.stackLimit) growBy = (wanted - room + kGrowBy - 1) / kGrowBy * kGrowBy;
  if (vm->stackSize + growBy > g_VM.stackLimit) {
    VM_Error("Stack overflow detected - %s", VM_UnitName(vm));
    VM_StopRun(vm);
    return sp;
  }
  const int32_t newSize = static_cast<int32_t>(vm->stackSize + growBy);
  const size_t shift = static_cast<size_t>(growBy);
  uint8_t* fresh = VMMem_Alloc(static_cast<size_t>(newSize));
  std::memcpy(fresh + shift, vm->page, static_cast<size_t>(vm->stackSize));
  const ptrdiff_t delta = (fresh + shift) - vm->page;
  uint8_t* old = vm->page;
  auto inside = [&](const void* p) {
    return p && static_cast<const uint8_t*>(p) >= old && static_cast<const uint8_t*>(p) <= old + vm->stackSize;
  };
  auto moved = [&](auto* p) {
    return inside(p) ? reinterpret_cast<decltype(p)>(reinterpret_cast<uint8_t*>(p) + delta) : p;
  };
  vm->args = moved(vm->args);
  vm->frame = moved(vm->frame);
  for (uint8_t* at = vm->frame; at;) {
    VMCallFrame* f = FrameAt(at);
    f->frame = moved(f->frame);
    f->args = moved(f->args);
    at = f->frame;
  }
  sp += delta;
  const int32_t oldSize = vm->stackSize;
  SetPage(vm, fresh);
  vm->stackSize = newSize;
  VMPage_Free(old, oldSize);
  return sp;
}

void VM_Jump(VMExec* vm, int32_t target) { vm->next = VM_Decoded(vm) + OffsetMap(vm)[target / 4]; }

// ---- calls --------------------------------------------------------------------------------------
uint8_t* VM_CallScript(CCode* code, int argc, uint8_t* sp, VMExec* vm, VMLocals* locals) {
  if (!code) {
    VM_Error("call to non-existent script\n");
    return sp;
  }
  if (!code->code || code->code->size <= 0) {
    // Nothing to run: the 0 result takes the arguments' place, as a return would leave it.
    if (argc < 0) argc = 0;
    FreeValuesAt(sp, argc);
    return VM_PushZero(sp + 16 * static_cast<ptrdiff_t>(argc));
  }
  if (g_Options.trace) DebugConsole->Output("script call = %s\n", CodeName(code));

  if (sp - vm->page < kLowWater) {
    sp = VM_GrowStack(sp, vm);
    if (vm->stopped) return sp;
  }
  // The argument array is read as RValues by builtins: keep it 8-byte aligned.
  int32_t pad = 0;
  if (reinterpret_cast<uintptr_t>(sp) & 7) {
    std::memmove(sp - 4, sp, 16 * static_cast<size_t>(argc));
    sp -= 4;
    pad = 4;
  }
  // sp is 8-byte aligned here and the record a multiple of 8: it is written in place.
  const bool fromBytecode = vm->unit != nullptr;
  uint8_t* frame = OpenCall(vm, sp, argc, vm->next, pad);
  if (!EnterCode(vm, code)) return frame;
  // The one test of the stack's room for this block: none of its pushes can pass it.
  if (frame - vm->page < code->code->maxStack + kLowWater) {
    frame = VM_GrowStack(frame, vm, static_cast<size_t>(code->code->maxStack));
    if (vm->stopped) return frame;
  }
  if (code->argumentFlags & 4) {
    vm->locals = nullptr;
    vm->localsOwned = 1;
  } else if (locals) {
    vm->locals = locals;
    vm->localsOwned = 1;
  } else if (code->code->locals > 0) {
    vm->locals = RunLocals_Create(code->code->locals);
    vm->localsOwned = 0;
  }
  // A call from bytecode opens the callee's section (the outermost unit has its own,
  // around Code_Execute); it closes when its frame is popped.
  if (g_Profiler.active && fromBytecode) Profiler_Push(PROFILE_CODE, code->index);
  return frame;
}

uint8_t* VM_CallFunctionValue(VXObjectBase* function, VXObjectBase* self, int argc, uint8_t* sp, VMExec* vm,
                              VMCallSite* site) {
  JSScriptCall c;
  if (!JS_ScriptCallOf(static_cast<CScriptRef*>(function), &c, site ? &site->length : nullptr)) return nullptr;
  if (site) {
    site->function = function;
    site->code = c.code;
    site->boundSelf = c.boundSelf;
    site->scope = c.scope;
    site->opensQuickly = c.code->parentOffset == 0 && !(c.code->argumentFlags & 5);
  }
  const int depth = vm->callDepth;
  int total = argc;
  if (c.declared > argc) {
    // The arguments it declares and was not given are undefined: they go after the given
    // ones, which move down into the room the function and its self left.
    const int extra = c.declared - argc;
    sp = VM_GrowStack(sp, vm, static_cast<size_t>(16 * extra));
    if (vm->stopped) {
      FreeValuesAt(sp, argc);
      return sp + 16 * argc;
    }
    std::memmove(sp - 16 * extra, sp, 16 * static_cast<size_t>(argc));
    sp -= 16 * extra;
    for (int i = argc; i < c.declared; ++i) {
      RValue u;
      RValue_MakeUndefined(&u);
      StoreV(sp + 16 * i, u);
    }
    total = c.declared;
  }
  uint8_t* frame;
  const VMBuffer* b = c.code->code;
  const bool usual = b->handlers && c.code->parentOffset == 0 && !(c.code->argumentFlags & 4) &&
                     !(reinterpret_cast<uintptr_t>(sp) & 7) && !g_CallWatch &&
                     sp - vm->callFloor >= b->maxStack;
  // A body that never reads or writes a local nor calls out (the pre-decode's finding)
  // and makes no "Arguments" object runs without a locals object: nothing in it could see
  // one, nor capture it.
  VMLocals* locals = nullptr;
  if (!usual || (c.code->argumentFlags & 1) ||
      !(static_cast<const VMDecoded*>(b->handlers)[b->instructions].sub & kBlockNoLocals)) {
    locals = RunLocals_Create(std::max(Code_GameLocalCount(), c.code->code->locals));
    locals->scope = c.scope;
  }
  if (usual) {
    // The usual call (a decoded block entered at its start, the arguments on the 8-byte
    // step, room for the block): opened as VM_CallScript opens it, without its other cases.
    frame = OpenCall(vm, sp, total, vm->next, 0);
    SetContext(vm, c.code, 0);
    vm->locals = locals;
  } else {
    frame = VM_CallScript(c.code, total, sp, vm, locals);
  }
  if (vm->callDepth == depth) {
    // Refused before a call opened: the arguments go with the run.
    ReleaseFunctionCallLocals(locals, nullptr);
    if (vm->stopped) {
      FreeValuesAt(frame, total);
      return frame + 16 * total;
    }
    return frame;
  }
  if (vm->locals != locals) {
    ReleaseFunctionCallLocals(locals, nullptr);
    return frame;
  }
  vm->localsOwned = kLocalsOfFunctionCall;
  CInstance* runAs = Instance_SelfOf(c.boundSelf ? c.boundSelf : self);
  vm->self = runAs;
  vm->other = runAs;
  if (c.code->argumentFlags & 1) {
    RValue arguments;
    RValue_MakeUndefined(&arguments);
    JS_CreateArguments(&arguments, static_cast<CScriptRef*>(function), total, vm->args, false);
    if (arguments.Kind() == VALUE_OBJECT) StoreArguments(locals, arguments.obj);
    RValue_Free(&arguments);
  }
  return frame;
}

uint8_t* VM_PopFrame(uint8_t* sp, VMExec* vm) {
  (void)sp;
  if (vm->callDepth > 0) vm->callDepth--;
  const VMCallFrame* f = FrameAt(vm->frame);
  uint8_t* argsStart = vm->frame + kFrameSize;
  if (!f->unit) return argsStart;
  if (g_Profiler.active) Profiler_Pop();
  if (f->tryRecord) FreeTryRecords(static_cast<VMTryRecord*>(f->tryRecord));
  // With-statements the callee left open end here; self and other come from the record.
  if (const int32_t depth = VM_FrameWithDepth(f); depth < vm->withDepth) VM_CloseWithFrames(vm, depth);
  const VMDecoded* returnTo = f->returnTo;
  uint8_t* above = CloseCall(vm);
  vm->next = vm->stopped ? VM_Decoded(vm) + vm->unit->code->instructions : returnTo;
  return above;
}

// ---- the main loop ------------------------------------------------------------------------------
namespace {

bool EndsWithValue(const VMExec* vm) {
  const uint8_t* facts = static_cast<const uint8_t*>(vm->unit->code->facts);
  const int32_t index = OffsetMap(vm)[vm->currentOffset / 4];
  return facts && index >= 0 && (facts[index] & kVerifyEndValue);
}

// After an instruction that threw or stopped the run: the items of the level it ran in go
// when that level ends here (a stop, or a catch in it) or when a throw took the level
// off; the stack then starts at the base of the level that goes on. A call that opened a
// level and then failed leaves its caller to the unwinding, which releases it.
uint8_t* AfterThrowOrStop(VMExec* vm, uint8_t* sp, int32_t offset, int32_t depth) {
  if (vm->releasePending) {
    vm->releasePending = false;
    VM_ReleaseLevel(vm->pendingUnit, vm->pendingOffset, vm->pendingBase, sp, false);
    return vm->frame;
  }
  const bool endsHere = vm->stopped || vm == g_VM.handler.context;
  if (vm->callDepth != depth || !endsHere) return sp;
  VM_ReleaseLevel(vm->unit, offset, vm->frame, sp, false);
  return vm->frame;
}

// ---- the forms the loop runs in place -----------------------------------------------------
inline double Apply(int op, double a, double b) { return op == 0 ? a + b : op == 1 ? a - b : a * b; }
// A slot-and-int run's arithmetic (sub bits 1-2), where the decode made most subtractions
// additions: the addition is tested first, in line.
inline double ApplyInt(uint8_t sub, double v, int32_t k) {
  const int op = (sub >> 1) & 3;
  if (__builtin_expect(op == 0, 1)) return v + k;
  return Apply(op, v, k);
}

// The instance an argument read as a builtin variable is asked through: self (`which` 0)
// or other (1). The two lie side by side in the context, so one indexed load picks it
// instead of a test and a select (the read is on every call's way).
static_assert(offsetof(VMCallerState, other) == offsetof(VMCallerState, self) + sizeof(CInstance*),
              "other lies just after self");
// `which` is given as `n - bias` with n zero-extended, so the subtraction folds into the
// load's displacement.
inline const CInstance* AskedInstance(size_t n, size_t bias, const VMExec* vm) {
  const char* base = reinterpret_cast<const char*>(static_cast<const VMCallerState*>(vm)) + offsetof(VMCallerState, self);
  CInstance* inst;
  std::memcpy(&inst, base - sizeof(CInstance*) * bias + sizeof(CInstance*) * n, sizeof inst);
  return inst;
}
// A push entry's `from` asks other for kFromOtherArgument alone, self otherwise (push.b's
// kFromArgument included): its low bit says which.
static_assert((kFromArgument & 1) == 0 && (kFromSelfArgument & 1) == 0 && (kFromOtherArgument & 1) == 1,
              "the low bit of `from` picks other");

// Argument n of the current argument array as the builtin variable argumentN reads it,
// asked through the instance `from` names; false where the general read must decide (a
// struct as that instance, an argument the call did not pass). While a context runs, the
// builtin variables read its own `args` and `argCount` (VM_ExecuteCode makes them the
// code run's argument source), so this reads the same cells.
inline bool BuiltinArgument(uint8_t from, int32_t n, const VMExec* vm, const RValue** out) {
  const CInstance* inst = AskedInstance(from & 1u, 0, vm);
  if (inst && VM_IsStruct(inst)) return false;
  // One unsigned test: a number below 0 is past every count.
  if (static_cast<uint32_t>(n) >= static_cast<uint32_t>(vm->argCount)) return false;
  *out = &vm->args[n];
  return true;
}

// The value of slot aux a push or a run (see VMFastOp) reads, from where `from` says; false
// when the call has no such argument or local.
inline bool RunSlot(const VMDecoded* d, const VMExec* vm, const RValue** out) {
  const uint8_t from = d->from;
  if (from == kFromLocal) {
    const VMLocals* l = vm->locals;
    if (!l || d->aux >= l->slotCount) return false;
    *out = &l->slots[d->aux];
    return true;
  }
  // An argument, as it is or as the builtin variable reads it (BuiltinArgument): the
  // instance asked through is tested in line, and the cell read by one path for all three.
  if (from != kFromArgument) {
    // Here `from` is kFromSelfArgument or kFromOtherArgument.
    const CInstance* inst = AskedInstance(from, kFromSelfArgument, vm);
    if (inst && VM_IsStruct(inst)) return false;
  }
  if (d->aux >= vm->argCount) return false;
  *out = &vm->args[d->aux];
  return true;
}

// An instance's cell of instance variable `slot` where it already has one: in its slot
// array, or in its variable map (not a struct's members); null otherwise.
inline RValue* OwnCellOf(CInstance* inst, int32_t slot) {
  VXObjectBase* o = reinterpret_cast<VXObjectBase*>(inst);
  if (!o) return nullptr;
  if (o->slots) return slot < o->slotCount ? &o->slots[slot] : nullptr;
  if (!o->map || VM_IsStruct(inst)) return nullptr;
  return static_cast<RValue*>(o->map->FindInt(slot));
}

// The cell of the instance variable (of self or other) or global a kFastPushVarElement or
// kFastPopVarElement entry names, where there is one; null for no instance, a struct or a
// variable without a cell.
inline RValue* VarCell(const VMDecoded* d, const VMExec* vm) {
  if (d->sub & 2) {
    const InstanceStorage& instances = g_InstanceStorage;
    return d->aux < instances.globalCount() ? instances.globalSlot(d->aux) : nullptr;
  }
  return OwnCellOf((d->sub & 1) ? vm->other : vm->self, d->aux);
}

// The set element at `index` of the array a cell holds, where the array has an owner and
// the element is there (as OwnLocalElement reads a local's); null for anything else.
inline const RValue* ElementAt(const RValue* cell, int32_t index) {
  if (!cell || cell->Kind() != VALUE_ARRAY || !cell->arr || index < 0) return nullptr;
  const RefArray* a = cell->arr;
  const int32_t row = index / ARRAY_ROW_STRIDE, column = index % ARRAY_ROW_STRIDE;
  if (!__atomic_load_n(&a->owner, __ATOMIC_RELAXED) || row >= a->rowCount || column >= a->rows[row].length) return nullptr;
  const RValue* e = &a->rows[row].items[column];
  return e->Kind() == VALUE_UNSET ? nullptr : e;
}

// A cell's bits as a value, read as its two 8-byte halves: a whole-value assignment is one
// 16-byte move through a temporary whose halves the stack item's writes then wait on.
inline RValue BitsOf(const RValue* cell) { return LoadV(reinterpret_cast<const uint8_t*>(cell)); }

// RValue_Copy's copy as a value: a value that holds no reference is its bits.
inline RValue CopyOf(const RValue* cell) {
  const uint32_t k = cell->Kind();
  if (k == VALUE_STRING || k == VALUE_ARRAY || k == VALUE_OBJECT || k == VALUE_PTR) {
    RValue copy;
    RValue_CopySlow(&copy, cell);
    return copy;
  }
  return BitsOf(cell);
}

// A copy of a member's (or a local's) value; an object value needs no more than its bits
// while the collector's barrier has no target (as RValue_Copy decides).
inline RValue CopyOfMember(const RValue* cell) {
  // A plain number, the usual member, is its bits: no kind tests past this one.
  if (__builtin_expect(cell->kind == VALUE_NUMBER, 1)) return BitsOf(cell);
  const uint32_t k = cell->Kind();
  if (k == VALUE_STRING || k == VALUE_ARRAY || k == VALUE_PTR || (k == VALUE_OBJECT && g_CollectorBarrierTarget)) {
    RValue copy;
    RValue_CopySlow(&copy, cell);
    return copy;
  }
  return BitsOf(cell);
}

// A member of an object as game code reads it, from the object's own cell, when that is a
// set value that is no array nor accessor pair; null otherwise (an inherited or missing
// member, an array, an accessor, or member reads that are not the script-object runtime's:
// the general read decides).
// The entry's cache answers while the object's map has the stamp of the one it found the
// cell in: no other map ever has that stamp, so it is the same map, and no key of it lost
// or changed its cell since.
// For a caller that tested g_MemberReadGuard whole; PlainOwnMember tests its own bit.
__attribute__((always_inline)) inline const RValue* CachedOwnMember(VXObjectBase* o, int32_t slot, RobinHoodCellCache* cache) {
  const RobinHoodMap* m = o->map;
  const RValue* cell;
  if (!o->slots && m && m->Stamp() == cache->stamp) {
    cell = cache->cell;
  } else {
    RValue* found = JS_OwnSlot(o, slot);
    if (!found) return nullptr;
    if (!o->slots) *cache = RobinHoodCellCache{m, m->Stamp(), found, 0};
    cell = found;
  }
  if (__builtin_expect(cell->kind == VALUE_NUMBER, 1)) return cell;
  const uint32_t k = cell->Kind();
  if (k == VALUE_UNSET || k == VALUE_ARRAY) return nullptr;
  if (k == VALUE_OBJECT && cell->obj && cell->obj->objectKind == OBJECT_KIND_ACCESSOR) return nullptr;
  return cell;
}

__attribute__((always_inline)) inline const RValue* PlainOwnMember(VXObjectBase* o, int32_t slot, RobinHoodCellCache* cache) {
  if (g_MemberReadGuard & kMemberReadsForeignSlots) return nullptr;
  return CachedOwnMember(o, slot, cache);
}

// An instance's cell of instance variable `slot` as OwnCellOf finds it, for an instance
// the caller knows is no struct: a variable map's cell through the entry's cache, which
// answers while the map has the stamp it was found under (as CachedOwnMember's does; a
// struct's member read through the same entry leaves the same cell there).
__attribute__((always_inline)) inline RValue* OwnCellCached(VXObjectBase* o, int32_t slot, RobinHoodCellCache* cache) {
  if (o->slots) return slot < o->slotCount ? &o->slots[slot] : nullptr;
  RobinHoodMap* m = o->map;
  if (!m) return nullptr;
  if (m->Stamp() == cache->stamp) return cache->cell;
  RValue* cell = static_cast<RValue*>(m->FindInt(slot));
  if (cell) *cache = RobinHoodCellCache{m, m->Stamp(), cell, 0};
  return cell;
}

// A builtin row's getter on `inst`, with the context a failed read reports from set as
// the general read sets it. False when the getter refused.
inline bool ReadBuiltinRow(const VMDecoded* d, VMExec* vm, CInstance* inst, const BuiltinVariableRow* row, RValue* r) {
  vm->next = d + 1;
  vm->currentOffset = d->at;
  g_AccessError.noInstance = false;
  g_AccessError.index.set = false;
  RValue_MakeUnset(r);
  return row->getter(inst, ARRAY_INDEX_NONE, r);
}

// The number a run starts from, when its argument or local holds a plain number.
inline bool RunNumber(const VMDecoded* d, const VMExec* vm, double* out) {
  const RValue* v;
  if (!RunSlot(d, vm, &v) || v->kind != VALUE_NUMBER) return false;
  *out = v->real;
  return true;
}

// As RunNumber, with a local tried first: the forms that index and store into locals read
// their loop's locals far more often than arguments.
inline bool RunLocalNumber(const VMDecoded* d, const VMExec* vm, double* out) {
  if (d->from == kFromLocal) {
    const VMLocals* l = vm->locals;
    if (!l || d->aux >= l->slotCount || l->slots[d->aux].kind != VALUE_NUMBER) return false;
    *out = l->slots[d->aux].real;
    return true;
  }
  return RunNumber(d, vm, out);
}

// Whether a kFastSlotIntBranch's test of a number against an int goes on past its branch
// (the branch is not taken): the test holds, or fails for a bt (sub bits 1-3 the
// comparison, bit 4 bt). `less than` with bf, the usual loop's and recursion's test, is
// told by one test of the bits, without the comparison table.
inline bool TestGoesOn(uint8_t sub, double diff) {
  if (__builtin_expect((sub & 0x1e) == 2, 1)) return diff < -MathEpsilon;
  return VM_ByDifference((sub >> 1) & 7, diff, MathEpsilon) != ((sub & 16) != 0);
}

// The set element at `row`, `column` (both >= 0) of an array local `slot` holds where the
// array is the local's own and the element is there; null for anything the general read
// must decide.
inline const RValue* OwnLocalElementAt(const VMExec* vm, int32_t slot, int32_t row, int32_t column) {
  const VMLocals* l = vm->locals;
  if (!l || slot >= l->slotCount) return nullptr;
  const RValue* s = &l->slots[slot];
  if (s->Kind() != VALUE_ARRAY || !s->arr) return nullptr;
  const RefArray* a = s->arr;
  if (!__atomic_load_n(&a->owner, __ATOMIC_RELAXED) || row >= a->rowCount || column >= a->rows[row].length) return nullptr;
  const RValue* e = &a->rows[row].items[column];
  return e->Kind() == VALUE_UNSET ? nullptr : e;
}

// As OwnLocalElementAt, the element addressed by its index (row * stride + column).
inline const RValue* OwnLocalElement(const VMExec* vm, int32_t slot, int32_t index) {
  if (index < 0) return nullptr;
  return OwnLocalElementAt(vm, slot, index / ARRAY_ROW_STRIDE, index % ARRAY_ROW_STRIDE);
}

// The cell a text or scalar `value` moves into as element `index` of array local `slot`
// (see RValue_ElementToStore); null for anything the general store must decide.
inline RValue* OwnLocalElementToStore(VMExec* vm, int32_t slot, int32_t index, const RValue& value) {
  VMLocals* l = vm->locals;
  if (!l || slot >= l->slotCount) return nullptr;
  const uint32_t k = value.Kind();
  if (k == VALUE_ARRAY || k == VALUE_OBJECT || k == VALUE_PTR) return nullptr;
  return RValue_ElementToStore(&l->slots[slot], index);
}

// A call of a bytecode unit at its start that makes no locals (the pre-decode checked the
// unit), from the loop: the record and the context as VM_CallScript leaves them. False
// (nothing changed) when the call needs the general way: a block not decoded yet, too
// little stack, arguments off the 8-byte step, the profiler or the trace on.
__attribute__((always_inline)) inline bool QuickCall(CCode* code, int argc, uint8_t*& sp, const VMDecoded* returnTo, VMExec* vm) {
  const VMBuffer* b = code->code;
  // g_CallWatch: the profiler or the trace, both in one test.
  if (!b->handlers || (reinterpret_cast<uintptr_t>(sp) & 7) || g_CallWatch) return false;
  // The verifier proved the arguments are on the stack; the record and the block's items
  // go below them (one subtraction from the floor the context keeps).
  if (sp - vm->callFloor < b->maxStack) return false;
  uint8_t* frame = sp - kFrameSize;
  OpenCall(vm, sp, argc, returnTo, 0);
  // The loop goes on from the callee's first entry itself: the context's `next` is set
  // when something leaves the loop, so only the running code is recorded here.
  vm->unit = code;
  sp = frame;
  return true;
}

// A call.v of the function its entry's record names (see VMCallSite), which declares no
// more arguments than it is given, of a block that runs as QuickCall's do and makes no
// "Arguments" object: opened here as VM_CallFunctionValue opens it, without the look-up.
// False (nothing changed) for anything else.
__attribute__((always_inline)) inline bool QuickCallValue(VXObjectBase* function, VXObjectBase* given, int argc, uint8_t* sp, const VMDecoded* returnTo,
                           const VMCallSite* site, VMExec* vm) {
  // A map's stamp is its own (no other map ever has it) and a map stays with the object it
  // was made for, so the stamp alone says this is the map the length was found in. The
  // length reader fills the record only for an object without a hook on its own
  // properties, and an object's hook is fixed when it is made: the stamp answers for that
  // too.
  const RobinHoodMap* m = function->map;
  if (function != site->function || !m || m->Stamp() != site->length.stamp ||
      site->length.epoch != Code_Variable_NamesEpoch() || site->length.cell->Kind() != VALUE_NUMBER ||
      static_cast<int>(site->length.cell->real) > argc)
    return false;
  CCode* code = site->code;
  const VMBuffer* b = code->code;
  if (!site->opensQuickly || !QuickCall(code, argc, sp, returnTo, vm)) return false;
  // A body that keeps off locals (the pre-decode's finding) gets none.
  if (!(static_cast<const VMDecoded*>(b->handlers)[b->instructions].sub & kBlockNoLocals)) {
    VMLocals* locals = RunLocals_Create(std::max(Code_GameLocalCount(), b->locals));
    locals->scope = site->scope;
    vm->locals = locals;
  }
  vm->localsOwned = kLocalsOfFunctionCall;
  CInstance* runAs = Instance_SelfOf(site->boundSelf ? site->boundSelf : given);
  vm->self = runAs;
  vm->other = runAs;
  return true;
}

// ret.v inside a call whose frame has no try record and no with-statement left open
// (QuickReturnOpen): the caller's context back, the value in the arguments' place; answers
// the caller's next instruction (the context's own next is left for the loop to set).
// The run's outermost record (under its arguments, made empty by VM_ExecuteCode) holds its
// depth as a frame with a try record does, so the depth's test also tells a return from the
// outermost code.
inline bool QuickReturnOpen(const VMExec* vm) {
  const VMCallFrame* f = FrameAt(vm->frame);
  // A try record and the outermost record hold their depth as one no context has.
  return f->withDepth == vm->withDepth && !g_Profiler.active;
}

// The loop has one place that runs it (every quick return goes there), so the return's
// body is laid out once.
__attribute__((always_inline)) inline const VMDecoded* QuickReturn(uint8_t*& sp, VMExec* vm, const RValue& v) {
  const VMDecoded* returnTo = FrameAt(vm->frame)->returnTo;
  vm->callDepth--;
  sp = CloseCallInPlace(vm) - 16;
  StoreV(sp, v);
  return returnTo;
}

// Runs instructions until the code ends (or an exception passes this run over). The
// block's room was made when it was entered and the verifier proved that no pop reaches
// past its own items. The common instructions run in place (see VMFastOp), each jumping
// straight to the next one's form; every other one, and a common one whose shortcut does
// not apply, runs its handler with the context's position up to date. The loop with the
// debugger's check runs every instruction through its handler.
template <bool kDebugging>
uint8_t* RunInstructions(VMExec* vm, uint8_t* sp) {
  // In VMFastOp's order.
  static const void* const kForms[] = {
      &&handler,      &&push_i,      &&push_arg,    &&push_local,  &&pop_local,  &&conv_iv,     &&conv_vi,
      &&push_text,    &&conv_sv,
      &&arith_vv,     &&arith_vv,    &&arith_vv,    &&arith_iv,    &&arith_iv,   &&arith_iv,
      &&arith_vi,     &&arith_vi,    &&arith_vi,    &&cmp_vv,      &&cmp_iv,     &&cmp_vi,
      &&branch,       &&branch,      &&branch,      &&call_unit,   &&ret_v,      &&slot_int_arith,
      &&slot_int_arith_to_local,     &&slot_int_branch,   &&return_slot, &&push_builtin_arg,
      &&arith_ii,     &&arith_ii,    &&arith_ii,    &&push_local_element,        &&pop_local_element,
      &&push_own,     &&pop_own,     &&arith_return, &&slot_to_int,   &&slot_slot_arith,
      &&push_builtin_row,            &&pop_builtin_row,             &&pop_env,
      &&call_builtin, &&popz_v,      &&text_compare, &&own_arith,   &&row_arith,   &&slot_index,  &&arith_to_local,
      &&call_quick,   &&push_member, &&call_value,  &&push_local_member,
      &&call_method,  &&own_pair_arith, &&locals_call_quick, &&push_builtin_arg_indexed,
      &&push_i_argument, &&push_var_element, &&pop_var_element, &&arg_int_branch, &&arg_int_arith, &&arg_to_int,
      &&local_step_test, &&local_member_arith, &&coord_arith,
  };
  static_assert(sizeof kForms / sizeof kForms[0] == kFastLast + 1, "a form for every VMFastOp");
#define VM_NEXT()                    \
  do {                               \
    if (kDebugging) goto handler;    \
    goto* kForms[d->fast];           \
  } while (0)

  const VMDecoded* d = vm->next;
  // The number a run read, where one run hands it to the run it jumps to.
  double runNumber = 0;
  // The cell a test reads, where a run hands it to the test.
  const RValue* runCell = nullptr;
  // The value a quick return hands to the caller (quick_return).
  RValue returning;
  // The call depth before the instruction that went out of the loop: a throw or a stop
  // releases this level's items only when the instruction left the depth as it found it.
  int32_t depth = vm->callDepth;
  VM_NEXT();

push_i:
  sp -= 4;
  StoreI(sp, d->aux);
  ++d;
  VM_NEXT();

push_arg: {
  if (d->aux >= vm->argCount) goto handler;
  const RValue* arg = &vm->args[d->aux];
  const uint32_t k = arg->Kind();
  if (k == VALUE_UNSET || k == VALUE_ARRAY) goto handler;
  sp -= 16;
  StoreV(sp, CopyOf(arg));
  ++d;
  VM_NEXT();
}

push_local: {
  const VMLocals* l = vm->locals;
  if (!l || d->aux >= l->slotCount) goto handler;
  const RValue* slot = &l->slots[d->aux];
  if (__builtin_expect(slot->kind == VALUE_NUMBER, 1)) {
    // A plain number, the common local, is its bits: no kind tests past this one.
    sp -= 16;
    StoreV(sp, *slot);
    ++d;
    VM_NEXT();
  }
  const uint32_t k = slot->Kind();
  if (k == VALUE_UNSET || k == VALUE_ARRAY) goto handler;
  sp -= 16;
  StoreV(sp, CopyOfMember(slot));
  ++d;
  VM_NEXT();
}

push_builtin_arg: {
  const RValue* arg;
  if (!BuiltinArgument(d->from, d->aux, vm, &arg)) goto handler;
  const uint32_t k = arg->Kind();
  if (k == VALUE_UNSET || k == VALUE_ARRAY) goto handler;
  sp -= 16;
  StoreV(sp, CopyOf(arg));
  ++d;
  VM_NEXT();
}

push_i_argument: {
  const RValue* arg;
  if (!BuiltinArgument(d->from, d->aux, vm, &arg)) goto push_i;
  const uint32_t k = arg->Kind();
  if (k == VALUE_UNSET || k == VALUE_ARRAY) goto push_i;
  g_AccessError.noInstance = false;
  g_AccessError.index.set = false;
  sp -= 16;
  StoreV(sp, CopyOf(arg));
  d += 2;
  VM_NEXT();
}

// push.i n; push.v argument[] at the head of a run: the run argumentN's entry would make,
// its fields in the read's entry (d[1]). Whatever the run would not take goes to this
// entry's handler, the push.i's, and the read after it runs as it stands.
arg_int_branch:
  ++d;
  if (!RunSlot(d, vm, &runCell) || runCell->kind != VALUE_NUMBER || ((g_VM.branchCount + 1) & 4095u) == 0) {
    --d;
    goto handler;
  }
  goto slot_int_branch_from_cell;

arg_int_arith:
  ++d;
  if (!RunNumber(d, vm, &runNumber)) {
    --d;
    goto handler;
  }
  goto slot_int_arith_from_number;

arg_to_int: {
  double v;
  if (!RunNumber(d + 1, vm, &v)) goto handler;
  sp -= 4;
  StoreI(sp, static_cast<int32_t>(static_cast<uint32_t>(VM_TruncToInt64(v))));
  d += 3;
  VM_NEXT();
}

push_builtin_arg_indexed: {
  // The index is an int the verifier proved is there; an index out of the call's count, a
  // struct as the instance, or an unset or array argument take the handler's way.
  const int32_t n = LoadI(sp);
  const RValue* arg;
  if (!BuiltinArgument(d->from, n, vm, &arg)) goto handler;
  const uint32_t k = arg->Kind();
  if (k == VALUE_UNSET || k == VALUE_ARRAY) goto handler;
  g_AccessError.noInstance = false;
  g_AccessError.index.set = false;
  sp -= 12;
  StoreV(sp, CopyOf(arg));
  ++d;
  VM_NEXT();
}

arith_ii: {
  const uint32_t r = static_cast<uint32_t>(LoadI(sp)), l = static_cast<uint32_t>(LoadI(sp + 4));
  const int op = d->fast - kFastAddII;
  sp += 4;
  StoreI(sp, static_cast<int32_t>(op == 0 ? l + r : op == 1 ? l - r : l * r));
  ++d;
  VM_NEXT();
}

push_local_element: {
  // An element of an array the local owns, there and set: copied out; anything else (no
  // array, out of range, unset) takes the handler's way with its errors.
  const RValue* e = OwnLocalElement(vm, d->aux, LoadI(sp));
  if (!e) goto handler;
  g_AccessError.index.set = false;
  sp -= 12;
  StoreV(sp, CopyOf(e));
  ++d;
  VM_NEXT();
}

pop_local_element: {
  // A text or scalar moves into an element of an array the local owns (its reference goes
  // with it); anything else takes the handler's way.
  const RValue value = LoadV(sp + 4);
  RValue* e = OwnLocalElementToStore(vm, d->aux, LoadI(sp), value);
  if (!e) goto handler;
  g_AccessError.index.set = false;
  *e = value;
  sp += 20;
  ++d;
  VM_NEXT();
}

push_var_element: {
  // An element there and set, of an array the variable's cell holds: copied out.
  const RValue* e = ElementAt(VarCell(d, vm), LoadI(sp));
  if (!e) goto handler;
  g_AccessError.index.set = false;
  sp -= 12;
  StoreV(sp, CopyOf(e));
  ++d;
  VM_NEXT();
}

pop_var_element: {
  // A set text or scalar moves into an element of an array the variable's cell owns (its
  // reference goes with it); anything else takes the handler's way.
  const RValue value = LoadV(sp + 4);
  const uint32_t k = value.Kind();
  if (k == VALUE_UNSET || k == VALUE_ARRAY || k == VALUE_OBJECT || k == VALUE_PTR) goto handler;
  RValue* cell = VarCell(d, vm);
  RValue* e = cell ? RValue_ElementToStore(cell, LoadI(sp)) : nullptr;
  if (!e) goto handler;
  g_AccessError.index.set = false;
  *e = value;
  sp += 20;
  ++d;
  VM_NEXT();
}

push_own: {
  // A set value that is no array, from the instance's slot array or variable map, or a
  // struct's own plain member; no instance, a missing cell, an unset value or an array take
  // the handler's way.
  CInstance* inst = (d->sub & 1) ? vm->other : vm->self;
  VXObjectBase* o = reinterpret_cast<VXObjectBase*>(inst);
  // A struct is told apart once: its member, and an instance's variable-map cell, through
  // the entry's cache.
  if (!o) goto handler;
  RobinHoodCellCache* const cache = static_cast<RobinHoodCellCache*>(d->target);
  const RValue* cell = !o->slots && VM_IsStruct(inst) ? PlainOwnMember(o, d->aux, cache) : OwnCellCached(o, d->aux, cache);
  if (!cell) goto handler;
  if (__builtin_expect(cell->kind == VALUE_NUMBER, 1)) {
    sp -= 16;
    StoreV(sp, BitsOf(cell));
    ++d;
    VM_NEXT();
  }
  const uint32_t k = cell->Kind();
  if (k == VALUE_UNSET || k == VALUE_ARRAY) goto handler;
  sp -= 16;
  StoreV(sp, CopyOf(cell));
  ++d;
  VM_NEXT();
}

pop_own: {
  RValue* cell = OwnCellOf((d->sub & 1) ? vm->other : vm->self, d->aux);
  if (!cell) goto handler;
  RValue value = LoadV(sp);
  if (value.Kind() == VALUE_UNSET) goto handler;
  if (d->sub & 2) value.flags &= ~RVALUE_FLAG_DELETABLE;
  if (!VM_MoveIntoSlot(cell, value)) goto handler;
  g_AccessError.index.set = false;
  sp += 16;
  ++d;
  VM_NEXT();
}

pop_local: {
  VMLocals* l = vm->locals;
  if (!l || d->aux >= l->slotCount) goto handler;
  if (!VM_MoveIntoSlot(&l->slots[d->aux], LoadV(sp))) goto handler;
  sp += 16;
  ++d;
  VM_NEXT();
}

conv_iv:
  sp = VM_StoreNumberValue(sp - 12, LoadI(sp));
  ++d;
  VM_NEXT();

conv_vi:
  if (LoadU(sp + 12) != VALUE_NUMBER) goto handler;
  StoreI(sp + 12, static_cast<int32_t>(static_cast<uint32_t>(VM_TruncToInt64(LoadD(sp)))));
  sp += 12;
  ++d;
  VM_NEXT();

push_text: {
  RefString* const* records = static_cast<RefString* const*>(vm->unit->code->constants);
  if (!records) goto handler;
  sp -= 4;
  StoreI(sp, static_cast<int32_t>(VMStrings_NewBorrowed(records[static_cast<uint32_t>(d->at) >> 2])));
  ++d;
  VM_NEXT();
}

conv_sv: {
  // The value takes the item's reference (a borrowed item gives it one of its own).
  const uint32_t handle = LoadU(sp);
  if (handle && !VMStrings_Live(handle)) goto handler;
  RValue v;
  v.bits = 0;
  v.str = handle ? VMStrings_Take(handle) : nullptr;
  v.flags = 0;
  v.kind = VALUE_STRING;
  sp -= 12;
  StoreV(sp, v);
  ++d;
  VM_NEXT();
}

arith_vv: {
  double r, l;
  if (!VM_PlainNumberAt(sp, &r) || !VM_PlainNumberAt(sp + 16, &l)) goto handler;
  sp = VM_StoreNumberValue(sp + 16, Apply(d->fast - kFastAddVV, l, r));
  ++d;
  VM_NEXT();
}

arith_iv: {
  double l;
  if (!VM_PlainNumberAt(sp + 4, &l)) goto handler;
  sp = VM_StoreNumberValue(sp + 4, Apply(d->fast - kFastAddIV, l, LoadI(sp)));
  ++d;
  VM_NEXT();
}

arith_vi: {
  double r;
  if (!VM_PlainNumberAt(sp, &r)) goto handler;
  sp = VM_StoreNumberValue(sp + 4, Apply(d->fast - kFastAddVI, LoadI(sp + 16), r));
  ++d;
  VM_NEXT();
}

cmp_vv: {
  double r, l;
  if (!VM_PlainNumberAt(sp, &r) || !VM_PlainNumberAt(sp + 16, &l)) goto handler;
  sp += 28;
  StoreI(sp, VM_CompareNumbers(d->aux, l, r, MathEpsilon) ? 1 : 0);
  ++d;
  VM_NEXT();
}

cmp_iv: {
  double l;
  if (!VM_PlainNumberAt(sp + 4, &l)) goto handler;
  const double r = LoadI(sp);
  sp += 16;
  StoreI(sp, VM_CompareNumbers(d->aux, l, r, MathEpsilon) ? 1 : 0);
  ++d;
  VM_NEXT();
}

cmp_vi: {
  double r;
  if (!VM_PlainNumberAt(sp, &r)) goto handler;
  sp += 16;
  StoreI(sp, VM_CompareNumbers(d->aux, LoadI(sp), r, MathEpsilon) ? 1 : 0);
  ++d;
  VM_NEXT();
}

branch: {
  // The 4096th branch goes the handler's way: it lets the window answer.
  if (((g_VM.branchCount + 1) & 4095u) == 0) goto handler;
  ++g_VM.branchCount;
  // Each way jumps on by itself: a branch the processor can guess, not a select the next
  // instruction's fetch has to wait for.
  if (d->fast != kFastB) {
    const bool taken = (LoadI(sp) != 0) == (d->fast == kFastBT);
    sp += 4;
    if (!taken) {
      ++d;
      VM_NEXT();
    }
  }
  d += d->aux;
  VM_NEXT();
}

call_unit:
  if (!QuickCall(static_cast<CCode*>(d->target), d->aux, sp, d + 1, vm))
    goto handler;
  d = VM_Decoded(vm);
  VM_NEXT();

ret_v:
  // In place only when the value is all the call left (else the handler releases the rest).
  if (!QuickReturnOpen(vm) || sp + 16 != vm->frame) goto handler;
  returning = LoadV(sp);
  goto quick_return;

quick_return:
  d = QuickReturn(sp, vm, returning);
  VM_NEXT();

return_slot: {
  const RValue* v;
  if (!RunSlot(d, vm, &v)) goto handler;
  const uint32_t k = v->Kind();
  if (k == VALUE_UNSET || k == VALUE_ARRAY || !QuickReturnOpen(vm) || sp != vm->frame) goto handler;
  returning = k == VALUE_NUMBER ? BitsOf(v) : CopyOf(v);
  goto quick_return;
}

slot_int_arith: {
  if (!RunNumber(d, vm, &runNumber)) goto handler;
slot_int_arith_from_number:
  sp = VM_StoreNumberValue(sp - 16, ApplyInt(d->sub, runNumber, d->extra[0]));
  d += 3;
  if (!kDebugging && (d[-3].sub & 8)) goto call_unit;
  VM_NEXT();
}

slot_to_int: {
  double v;
  if (!RunNumber(d, vm, &v)) goto handler;
  sp -= 4;
  StoreI(sp, static_cast<int32_t>(static_cast<uint32_t>(VM_TruncToInt64(v))));
  d += 2;
  VM_NEXT();
}

slot_slot_arith: {
  double l, r;
  // Two locals (extra[0] the higher slot) holding plain numbers: one test of the locals.
  if (const VMLocals* locals = vm->locals; d->extra[0] >= 0 && locals && d->extra[0] < locals->slotCount &&
                                           locals->slots[d->aux].kind == VALUE_NUMBER &&
                                           locals->slots[d[1].aux].kind == VALUE_NUMBER) {
    l = locals->slots[d->aux].real;
    r = locals->slots[d[1].aux].real;
  } else if (!RunLocalNumber(d, vm, &l) || !RunLocalNumber(d + 1, vm, &r)) {
    goto handler;
  }
  sp = VM_StoreNumberValue(sp - 16, Apply((d->sub >> 1) & 3, l, r));
  d += 3;
  VM_NEXT();
}

push_builtin_row: {
  // The row's getter on self or other (no struct: it has no builtin variables); a failed
  // read, an unset result, an error or an exception finish as the general read does.
  CInstance* inst = (d->sub & 1) ? vm->other : vm->self;
  const BuiltinVariableRow* row = static_cast<const BuiltinVariableRow*>(d->target);
  if (!inst || VM_IsStruct(inst) || !row->getter) goto handler;
  // x and y: the coordinate read in place.
  if (const int axis = Instance_AxisOfGetter(row->getter); axis >= 0) {
    sp = VM_StoreNumberValue(sp - 16, Instance_Coordinate(inst, axis));
    ++d;
    VM_NEXT();
  }
  RValue r;
  const bool ok = ReadBuiltinRow(d, vm, inst, row, &r);
  if (__builtin_expect(!ok || r.Kind() == VALUE_UNSET || vm->attention, 0)) {
    sp = VM_FinishBuiltinRead(d->word, d->operand, vm, ok, r, sp);
    depth = vm->callDepth;
    goto handled;
  }
  sp -= 16;
  StoreV(sp, r);
  ++d;
  VM_NEXT();
}

pop_builtin_row: {
  // The row's setter on self or other with the value (no struct, no unset value); a
  // refused write raises the general store's error.
  CInstance* inst = (d->sub & 1) ? vm->other : vm->self;
  const BuiltinVariableRow* row = static_cast<const BuiltinVariableRow*>(d->target);
  RValue value = LoadV(sp);
  if (!inst || VM_IsStruct(inst) || !row->settable || !row->setter || value.Kind() == VALUE_UNSET) goto handler;
  // A plain number to x or y: written in place.
  if (const int axis = Instance_AxisOfSetter(row->setter); axis >= 0 && value.kind == VALUE_NUMBER) {
    Instance_WriteCoordinate(inst, axis, value.real);
    sp += 16;
    ++d;
    VM_NEXT();
  }
  if (d->sub & 2) value.flags &= ~RVALUE_FLAG_DELETABLE;
  vm->next = d + 1;
  vm->currentOffset = d->at;
  g_AccessError.index.set = false;
  const bool ok = row->setter(inst, ARRAY_INDEX_NONE, &value);
  if (!ok && !vm->stopped) VM_ReportBuiltinWriteFailure(d->word, d->operand, vm);
  RValue_Free(&value);
  sp += 16;
  if (__builtin_expect(vm->attention, 0)) {
    depth = vm->callDepth;
    goto handled;
  }
  ++d;
  VM_NEXT();
}

pop_env: {
  // The with-statement's own item on top: the next instance runs the body again, or the
  // statement ends (self and other back). Anything else takes the handler's way.
  if (sp + kWithItemSize > VM_StackBase(vm) || LoadU(sp) != kWithMarker || vm->withDepth == 0 ||
      LoadI(sp + 4) != vm->withDepth - 1)
    goto handler;
  WithIterator& it = vm->withFrames.back().it;
  if (WithIterator_Next(&it, &vm->self)) {
    // The instance after this one (the list's leading null at the end) is asked for
    // while this one's pass runs: each is a cache line of its own.
    __builtin_prefetch(it.cursor[-1]);
    d += d->aux;
    VM_NEXT();
  }
  WithIterator_End(&it, &vm->self, &vm->other);
  vm->withFrames.pop_back();
  vm->withDepth--;
  sp += kWithItemSize;
  ++d;
  VM_NEXT();
}

call_builtin: {
  // The builtin's row as it is now (registration may move the table); a missing function
  // or arguments the stack does not hold take the handler's way.
  const BuiltinFunctionRow* row = Function_Row(d->extra[0]);
  if (!row || !row->function || sp + int64_t{16} * d->aux > VM_StackBase(vm)) goto handler;
  vm->next = d + 1;
  vm->currentOffset = d->at;
  depth = vm->callDepth;
  sp = VM_CallBuiltinRow(row, d->extra[0], d->aux, sp, vm);
  if (__builtin_expect(vm->attention, 0)) goto handled;
  ++d;
  VM_NEXT();
}

locals_call_quick: {
  // The two pushes without the loop between them and the call (see kFastLocalsCallQuick).
  const VMLocals* l = vm->locals;
  if (!l || d->extra[0] >= l->slotCount) goto push_local;
  const RValue* first = &l->slots[d->aux];
  const RValue* second = &l->slots[d[1].aux];
  // A plain number's kind word is 0: both are plain numbers when the two together are 0.
  static_assert(VALUE_NUMBER == 0, "a plain number's kind word is 0");
  if ((first->kind | second->kind) != VALUE_NUMBER) goto push_local;
  d += 2;
  // A call of the two alone, the common case, with its count known here: the two lie where
  // the stack held values before, and hold nothing to release.
  if (d->aux == 2) {
    // The builtin's form for two numbers takes them from the locals as they lie (the first
    // argument is the last pushed) and writes its result where the call leaves it, when
    // that cell lies 8-byte aligned.
    if (__builtin_expect(!(reinterpret_cast<uintptr_t>(sp) & 7), 1)) {
      if (const BuiltinNumbersForm numbers = VM_QuickRow(d).numbers;
          __builtin_expect(numbers != nullptr, 1) &&
          __builtin_expect(numbers(reinterpret_cast<RValue*>(sp - 16), second->real, first->real), 1)) {
        sp -= 16;
        goto call_quick_done;
      }
    }
    StoreV(sp - 16, *first);
    StoreV(sp - 32, *second);
    sp -= 32;
    if (uint8_t* after = VM_CallQuickForm(d, 2, sp, 2)) {
      sp = after;
      goto call_quick_done;
    }
    goto call_quick_full;
  }
  // A third argument under the two that the stack holds and that is a plain number too:
  // the builtin's form for three numbers, as for two, its result in the third's cell
  // (which holds nothing to release).
  if (__builtin_expect(d->aux == 3, 1) && sp + 16 <= VM_StackBase(vm) &&
      __builtin_expect(!(reinterpret_cast<uintptr_t>(sp) & 7), 1) && LoadU(sp + offsetof(RValue, kind)) == VALUE_NUMBER) {
    if (const BuiltinNumbers3Form numbers3 = VM_QuickRow(d).numbers3;
        __builtin_expect(numbers3 != nullptr, 1) &&
        __builtin_expect(numbers3(reinterpret_cast<RValue*>(sp), second->real, first->real, LoadD(sp)), 1))
      goto call_quick_done;
  }
  StoreV(sp - 16, *first);
  StoreV(sp - 32, *second);
  sp -= 32;
  // The call takes the two (decode made sure) and further arguments under them, which the
  // stack must hold.
  if (sp + int64_t{16} * d->aux > VM_StackBase(vm)) goto handler;
  if (uint8_t* after = VM_CallQuickForm(d, d->aux, sp, 2)) {
    sp = after;
    goto call_quick_done;
  }
  goto call_quick_full;
}

call_quick: {
  // The builtin's quick form when it takes the call (see VM_CallQuickForm), else the call.
  // A row with a quick form has a function: the missing function is tested only on the
  // full way.
  if (sp + int64_t{16} * d->aux > VM_StackBase(vm)) goto handler;
  if (uint8_t* after = VM_CallQuickForm(d, d->aux, sp)) {
    sp = after;
    goto call_quick_done;
  }
  goto call_quick_full;
}

call_quick_done:
  if (d->sub & 1) {
    // The popz.v after the call: a quick form's result is always set, and most often holds
    // nothing (its kind word alone tells).
    if (!VM_HoldsNoRefAt(sp)) {
      RValue v = LoadV(sp);
      RValue_FreeSlow(&v);
    }
    sp += 16;
    ++d;
  }
  ++d;
  VM_NEXT();

call_quick_full: {
  const BuiltinFunctionRow* row = Function_Row(d->extra[0]);
  if (!row || !row->function) goto handler;
  vm->next = d + 1;
  vm->currentOffset = d->at;
  depth = vm->callDepth;
  sp = VM_CallBuiltinRow(row, d->extra[0], d->aux, sp, vm);
  if (__builtin_expect(vm->attention, 0)) goto handled;
  ++d;
  VM_NEXT();
}

popz_v: {
  // A value item (the verifier's proof) that is set goes; an unset one raises its error
  // in the handler.
  RValue v = LoadV(sp);
  if (v.Kind() == VALUE_UNSET) goto handler;
  RValue_Free(&v);
  sp += 16;
  ++d;
  VM_NEXT();
}

text_compare: {
  // The value's text against the constant's (a missing text is the empty one), bytes
  // compared unsigned as the general comparison does; the value goes, the answer stays.
  RefString* const* records = static_cast<RefString* const*>(vm->unit->code->constants);
  RValue v = LoadV(sp);
  if (!records || v.Kind() != VALUE_STRING) goto handler;
  const RefString* k = records[static_cast<uint32_t>(d->at) >> 2];
  const char* a = v.str && v.str->text ? v.str->text : "";
  const char* b = k && k->text ? k->text : "";
  int order = static_cast<int>(static_cast<unsigned char>(a[0])) - static_cast<int>(static_cast<unsigned char>(b[0]));
  if (order == 0 && a[0] != 0) order = std::strcmp(a + 1, b + 1);
  RValue_Free(&v);
  sp += 12;
  StoreI(sp, VM_ByDifference(d->aux, static_cast<double>(order), 0.0) ? 1 : 0);
  d += 2;
  VM_NEXT();
}

row_arith: {
  // The read as push_builtin_row makes it; a plain number then goes through the int
  // arithmetic and straight to the write, which pop_builtin_row's checks guard.
  CInstance* inst = (d->sub & 1) ? vm->other : vm->self;
  const BuiltinVariableRow* row = static_cast<const BuiltinVariableRow*>(d->target);
  if (!inst || VM_IsStruct(inst) || !row->getter) goto handler;
  const VMDecoded* pop = d + 3;
  CInstance* to = (pop->sub & 1) ? vm->other : vm->self;
  const BuiltinVariableRow* target = static_cast<const BuiltinVariableRow*>(pop->target);
  // x or y to x or y: the coordinates read and written in place.
  if (const int from = Instance_AxisOfGetter(row->getter), axis = Instance_AxisOfSetter(target->setter);
      (from | axis) >= 0 && to && (to == inst || !VM_IsStruct(to)) && target->settable) {
    Instance_WriteCoordinate(to, axis, Apply(d[2].fast - kFastAddIV, Instance_Coordinate(inst, from), d[1].aux));
    d = pop + 1;
    VM_NEXT();
  }
  RValue r;
  const bool ok = ReadBuiltinRow(d, vm, inst, row, &r);
  // A plain number read without incident is the one test; anything else sorts itself out.
  if (__builtin_expect(!ok || r.kind != VALUE_NUMBER || vm->attention, 0)) {
    if (!ok || r.Kind() == VALUE_UNSET || vm->attention) {
      sp = VM_FinishBuiltinRead(d->word, d->operand, vm, ok, r, sp);
      depth = vm->callDepth;
      goto handled;
    }
    sp -= 16;
    StoreV(sp, r);
    ++d;
    VM_NEXT();
  }
  RValue value;
  RValue_MakeReal(&value, Apply(d[2].fast - kFastAddIV, r.real, d[1].aux));
  // The instance read from passed the struct test already (the getter changes neither).
  if (!to || (to != inst && VM_IsStruct(to)) || !target->settable || !target->setter) {
    sp -= 16;
    StoreV(sp, value);
    d = pop;
    goto handler;
  }
  vm->next = pop + 1;
  vm->currentOffset = pop->at;
  g_AccessError.index.set = false;
  const bool written = target->setter(to, ARRAY_INDEX_NONE, &value);
  if (!written && !vm->stopped) VM_ReportBuiltinWriteFailure(pop->word, pop->operand, vm);
  if (__builtin_expect(vm->attention, 0)) {
    depth = vm->callDepth;
    goto handled;
  }
  d = pop + 1;
  VM_NEXT();
}

slot_index: {
  // The element read or written at once: row and column in locals holding numbers inside
  // the array's bounds of rows (below 65536) and of the stride, the element entry's local
  // among the same locals (one test of their count, extra[0]), the stride the array's. The
  // numbers are the row and column conv.v.i makes, and no index is made or divided.
  if (const VMLocals* l = vm->locals; d->extra[0] >= 0 && l && d->extra[0] < l->slotCount) {
    const RValue* ra = &l->slots[d->aux];
    const RValue* rb = &l->slots[d[4].aux];
    if (ra->kind == VALUE_NUMBER && rb->kind == VALUE_NUMBER && ra->real >= 0 && ra->real < 65536 && rb->real >= 0 &&
        rb->real < ARRAY_ROW_STRIDE) {
      const int32_t row = static_cast<int32_t>(ra->real), column = static_cast<int32_t>(rb->real);
      RValue* s = &l->slots[d[7].aux];
      RefArray* a = s->Kind() == VALUE_ARRAY ? s->arr : nullptr;
      if (d->sub & kIndexThenRead) {
        if (a && __atomic_load_n(&a->owner, __ATOMIC_RELAXED) && row < a->rowCount && column < a->rows[row].length) {
          const RValue* e = &a->rows[row].items[column];
          // A number into the arithmetic after the read, with the number under it, and the
          // result into its local, as kFastArithToLocal does.
          if ((d->sub & kIndexThenArith) && e->kind == VALUE_NUMBER && LoadU(sp + 12) == VALUE_NUMBER &&
              d[9].aux < l->slotCount) {
            g_AccessError.index.set = false;
            RValue n;
            RValue_MakeReal(&n, Apply(d[8].sub, LoadD(sp), e->real));
            VM_MoveIntoSlot(&l->slots[d[9].aux], n);
            sp += 16;
            d += 10;
            VM_NEXT();
          }
          if (e->Kind() != VALUE_UNSET) {
            g_AccessError.index.set = false;
            sp -= 16;
            StoreV(sp, CopyOf(e));
            d += 8;
            VM_NEXT();
          }
        }
      } else if (a && __atomic_load_n(&a->owner, __ATOMIC_RELAXED) == s && row < a->rowCount) {
        // As RValue_ElementToStore stores: an element there released first, one past the
        // end lengthening the row (growing it when there is no room).
        const RValue value = LoadV(sp);
        const uint32_t k = value.Kind();
        if (k != VALUE_ARRAY && k != VALUE_OBJECT && k != VALUE_PTR) {
          RefArrayRow* r = &a->rows[row];
          if (column < r->length) RValue_Free(&r->items[column]);
          else if (column == r->length && column < r->capacity) r->length = column + 1;
          else RefArrayRow_Grow(r, column + 1);
          g_AccessError.index.set = false;
          r->items[column] = value;
          sp += 16;
          d += 8;
          VM_NEXT();
        }
      }
    }
  }
  // Each int as conv.v.i makes it, the product and sum wrapping as the int forms do.
  double a, b;
  if (!RunLocalNumber(d, vm, &a)) goto handler;
  const int64_t first = VM_TruncToInt64(a);
  const uint32_t product = static_cast<uint32_t>(first) * static_cast<uint32_t>(d[2].aux);
  sp -= 4;
  if (!RunLocalNumber(d + 4, vm, &b)) {
    StoreI(sp, static_cast<int32_t>(product));
    d += 4;
    VM_NEXT();
  }
  const int64_t second = VM_TruncToInt64(b);
  const int32_t index = static_cast<int32_t>(product + static_cast<uint32_t>(second));
  // The element read or written next (the entry after the run) takes the index as it is,
  // when its shortcut applies; else the index goes on the stack for it. A row and a column
  // inside the stride, multiplied by it, are the element's row and column (no wrap below
  // 65536 rows).
  if (d->sub & kIndexThenRead) {
    const bool split = d[2].aux == ARRAY_ROW_STRIDE && static_cast<uint64_t>(first) < 65536 &&
                       static_cast<uint64_t>(second) < static_cast<uint64_t>(ARRAY_ROW_STRIDE);
    if (const RValue* e = split ? OwnLocalElementAt(vm, d[7].aux, static_cast<int32_t>(first), static_cast<int32_t>(second))
                                : OwnLocalElement(vm, d[7].aux, index)) {
      g_AccessError.index.set = false;
      sp -= 12;
      StoreV(sp, CopyOf(e));
      d += 8;
      VM_NEXT();
    }
  } else if (d->sub & kIndexThenWrite) {
    const RValue value = LoadV(sp + 4);
    if (RValue* e = OwnLocalElementToStore(vm, d[7].aux, index, value)) {
      g_AccessError.index.set = false;
      *e = value;
      sp += 20;
      d += 8;
      VM_NEXT();
    }
  }
  StoreI(sp, index);
  d += 7;
  VM_NEXT();
}

arith_to_local: {
  double r, l;
  if (!VM_PlainNumberAt(sp, &r) || !VM_PlainNumberAt(sp + 16, &l)) goto handler;
  VMLocals* locals = vm->locals;
  const int32_t slot = d[1].aux;
  if (!locals || slot >= locals->slotCount) {
    sp = VM_StoreNumberValue(sp + 16, Apply(d->sub, l, r));
    ++d;
    VM_NEXT();
  }
  RValue n;
  RValue_MakeReal(&n, Apply(d->sub, l, r));
  VM_MoveIntoSlot(&locals->slots[slot], n);
  sp += 32;
  d += 2;
  VM_NEXT();
}

own_arith: {
  // Both operands read as their pushes read them (no struct, a cell already there), plain
  // numbers only; the result goes where the pop would put it.
  RValue* cell = OwnCellOf((d->sub & 1) ? vm->other : vm->self, d->aux);
  if (!cell || cell->kind != VALUE_NUMBER) goto handler;
  double r;
  if (d->sub & 8) {
    const RValue* operand = OwnCellOf((d->sub & 16) ? vm->other : vm->self, d->extra[0]);
    if (!operand || operand->kind != VALUE_NUMBER) goto handler;
    r = operand->real;
  } else {
    r = d->extra[0];
  }
  RValue_MakeReal(cell, Apply((d->sub >> 1) & 3, cell->real, r));
  g_AccessError.index.set = false;
  d += 4;
  VM_NEXT();
}

push_member: {
  // The object value on top is replaced by its plain own member (an object value holds no
  // reference to release); anything else takes the handler's way with its errors.
  const RValue container = LoadV(sp);
  const RValue* cell;
  if (container.Kind() != VALUE_OBJECT || !container.obj || !(cell = PlainOwnMember(container.obj, d->aux, static_cast<RobinHoodCellCache*>(d->target))))
    goto handler;
  StoreV(sp, CopyOfMember(cell));
  ++d;
  VM_NEXT();
}

push_local_member: {
  // As push.v local then push.v value.N leave it: the member's copy on top (the object's
  // own copy, which the member read would replace, is never made). While the collector's
  // barrier has a target the two run one by one, as they copy.
  const VMLocals* l = vm->locals;
  if (!l || d->aux >= l->slotCount) goto handler;
  const RValue* local = &l->slots[d->aux];
  const RValue* cell;
  if (local->Kind() != VALUE_OBJECT || !local->obj || g_MemberReadGuard ||
      !(cell = CachedOwnMember(local->obj, d[1].aux, static_cast<RobinHoodCellCache*>(d[1].target))))
    goto push_local;
  sp -= 16;
  StoreV(sp, CopyOfMember(cell));
  d += 2;
  VM_NEXT();
}

local_member_arith: {
  // As push_local_member reads the member; two plain numbers leave their result in the
  // place of the one under, as the arithmetic would after the push.
  const VMLocals* l = vm->locals;
  if (!l || d->aux >= l->slotCount) goto push_local_member;
  const RValue* local = &l->slots[d->aux];
  const RValue* cell;
  double under;
  if (local->Kind() != VALUE_OBJECT || !local->obj || g_MemberReadGuard ||
      !(cell = CachedOwnMember(local->obj, d[1].aux, static_cast<RobinHoodCellCache*>(d[1].target))) ||
      cell->kind != VALUE_NUMBER || !VM_PlainNumberAt(sp, &under))
    goto push_local_member;
  VM_StoreNumberValue(sp, Apply(d->sub, under, cell->real));
  d += 3;
  VM_NEXT();
}

call_value: {
  // The function on top, its self under it, the arguments under that: a function whose
  // body is bytecode opens its call here as the handler would; anything else (no function,
  // a builtin or bound one) takes the handler's way with its errors.
  const RValue fn = LoadV(sp);
  // The verifier proved the function, its self and the arguments are value items of this
  // block's own part of the stack.
  if (fn.Kind() != VALUE_OBJECT) goto handler;
  RValue selfValue = LoadV(sp + 16);
  VMCallSite* site = static_cast<VMCallSite*>(d->target);
  VXObjectBase* given = selfValue.Kind() == VALUE_OBJECT ? selfValue.obj : nullptr;
  // The function this entry called last (a function then, so one now): no look-up.
  if (uint8_t* args = sp + 32; fn.obj && QuickCallValue(fn.obj, given, d->aux, args, d + 1, site, vm)) {
    RValue_Free(&selfValue);
    sp = vm->frame;
    d = VM_Decoded(vm);
    VM_NEXT();
  }
  if (!g_ScriptObjects.isFunction(fn.obj)) goto handler;
  vm->next = d + 1;
  vm->currentOffset = d->at;
  depth = vm->callDepth;
  uint8_t* frame = VM_CallFunctionValue(fn.obj, given, d->aux, sp + 32, vm, site);
  if (!frame) goto handler;
  // The function is an object value: nothing of it to release.
  RValue_Free(&selfValue);
  sp = frame;
  if (__builtin_expect(vm->attention, 0)) goto handled;
  d = vm->next;
  VM_NEXT();
}

own_pair_arith: {
  // Both reads as push_own makes them (the struct told apart once); two plain numbers give
  // the result in place of the arithmetic's entry, which is passed.
  CInstance* inst = (d->sub & 1) ? vm->other : vm->self;
  VXObjectBase* o = reinterpret_cast<VXObjectBase*>(inst);
  if (!o) goto push_own;
  const bool member = !o->slots && VM_IsStruct(inst);
  RobinHoodCellCache* const first = static_cast<RobinHoodCellCache*>(d->target);
  RobinHoodCellCache* const second = static_cast<RobinHoodCellCache*>(d[1].target);
  const RValue* a = member ? PlainOwnMember(o, d->aux, first) : OwnCellCached(o, d->aux, first);
  if (!a || a->kind != VALUE_NUMBER) goto push_own;
  const RValue* b = member ? PlainOwnMember(o, d[1].aux, second) : OwnCellCached(o, d[1].aux, second);
  if (!b || b->kind != VALUE_NUMBER) goto push_own;
  const double result = Apply((d->sub >> 1) & 3, a->real, b->real);
  d += 3;
  // A method that returns the result (ret.v next, nothing else of its own on the stack)
  // hands it to the caller as ret.v would, without the push.
  if (!kDebugging && d->fast == kFastRetV && sp == vm->frame && QuickReturnOpen(vm)) {
    RValue v;
    RValue_MakeReal(&v, result);
    returning = v;
    goto quick_return;
  }
  sp = VM_StoreNumberValue(sp - 16, result);
  VM_NEXT();
}

call_method: {
  // The local's object is self and its member the function, as the three entries after
  // this one would leave them for the call; the call opens when call_value's quick way
  // takes it (the same record, the arguments where the call finds them: the verifier
  // proved the call's arguments are value items already on the stack). Anything else,
  // and a collector's barrier with a target (the pushes copy through it), runs the pushes
  // and the call one by one.
  const VMLocals* l = vm->locals;
  if (!l || d->aux >= l->slotCount || g_MemberReadGuard) goto push_local;
  const RValue* local = &l->slots[d->aux];
  const RValue* cell;
  if (local->Kind() != VALUE_OBJECT || !local->obj ||
      !(cell = CachedOwnMember(local->obj, d[2].aux, static_cast<RobinHoodCellCache*>(d[2].target))) ||
      cell->Kind() != VALUE_OBJECT || !cell->obj ||
      !QuickCallValue(cell->obj, local->obj, d[3].aux, sp, d + 4, static_cast<VMCallSite*>(d[3].target), vm))
    goto push_local;
  sp = vm->frame;
  d = VM_Decoded(vm);
  VM_NEXT();
}

arith_return: {
  // Both operands are plain numbers (nothing to release): the sum goes straight to the
  // caller.
  double r, l;
  if (!VM_PlainNumberAt(sp, &r) || !VM_PlainNumberAt(sp + 16, &l) || !QuickReturnOpen(vm)) goto handler;
  RValue v;
  RValue_MakeReal(&v, Apply(d->aux, l, r));
  returning = v;
  goto quick_return;
}

slot_int_arith_to_local: {
  double v;
  VMLocals* l = vm->locals;
  if (!RunLocalNumber(d, vm, &v) || !l || d->extra[1] >= l->slotCount) goto handler;
  RValue* slot = &l->slots[d->extra[1]];
  const double now = ApplyInt(d->sub, v, d->extra[0]);
  RValue n;
  RValue_MakeReal(&n, now);
  VM_MoveIntoSlot(slot, n);
  // The b back and the loop's test as their own forms make them, the local read being the
  // number just written; the 4096th branch of either goes their way.
  if ((d->sub & kStepThenTest) && ((g_VM.branchCount + 2) & 4095u) >= 2) {
    g_VM.branchCount += 2;
    const VMDecoded* head = d + 4 + d[4].aux;
    d = TestGoesOn(head->sub, now - head->extra[0]) ? head + 4 : head + head->extra[1];
    VM_NEXT();
  }
  d += 4;
  VM_NEXT();
}

local_step_test: {
  // The local is read, written and tested where it lies: a plain number stays one, so its
  // cell needs no release and the slot was bounded once for all three.
  VMLocals* l = vm->locals;
  if (!l || d->aux >= l->slotCount) goto handler;
  RValue* cell = &l->slots[d->aux];
  if (cell->kind != VALUE_NUMBER) goto handler;
  const double now = cell->real + d->extra[0];
  RValue_MakeReal(cell, now);
  if (((g_VM.branchCount + 2) & 4095u) < 2) {
    d += 4;
    VM_NEXT();
  }
  g_VM.branchCount += 2;
  const VMDecoded* head = d + d->extra[1];
  d = now - head->extra[0] < -MathEpsilon ? head + 4 : head + head->extra[1];
  VM_NEXT();
}

slot_int_branch: {
  if (!RunSlot(d, vm, &runCell) || runCell->kind != VALUE_NUMBER || ((g_VM.branchCount + 1) & 4095u) == 0) goto handler;
slot_int_branch_from_cell:
  const RValue* const cell = runCell;
  ++g_VM.branchCount;
  runNumber = cell->real;
  // The int is finite, so the rule for two infinities of one sign never applies.
  if (TestGoesOn(d->sub, runNumber - d->extra[0])) {
    // The return of the same slot after the test: its number, the cell's bits, goes back
    // as return_slot would send it.
    if ((d->sub & kBranchThenReturn) && !kDebugging && QuickReturnOpen(vm) && sp == vm->frame) {
      returning = BitsOf(cell);
      goto quick_return;
    }
    d += 4;
    VM_NEXT();
  }
  const uint8_t then = d->sub;
  d += d->extra[1];
  // (An argument[n] pair's arithmetic: extra[1] led to its fields, in the read's entry.)
  if (!kDebugging && (then & kBranchThenArith)) goto slot_int_arith_from_number;
  VM_NEXT();
}

coord_arith: {
  // x or y to x or y, both instances (no struct) there: the coordinate in place.
  CInstance* inst = (d->sub & 1) ? vm->other : vm->self;
  CInstance* to = (d->sub & 2) ? vm->other : vm->self;
  if (!inst || !to || VM_IsStruct(inst) || (to != inst && VM_IsStruct(to))) goto row_arith;
  Instance_WriteCoordinate(to, (d->sub >> 5) & 1,
                           Apply((d->sub >> 2) & 3, Instance_Coordinate(inst, (d->sub >> 4) & 1), d->aux));
  d += 4;
  VM_NEXT();
}

handler: {
  const VMHandler h = d->handler;
  if (!h) {
    vm->next = d;
    return sp;
  }
  vm->next = d + 1;
  vm->currentOffset = d->at;
  if (kDebugging && VM_GetServices().debuggerAttached() && VM_DebugCheck(vm, d->word)) {
    VM_GetServices().debuggerBreak();
    g_VM.current = vm;
  }
  depth = vm->callDepth;
  sp = h(d->word, sp, d->operand, vm);
}
handled:
  // After a handler (or a form that called out, with the context's position set): an
  // exception may resume at a handler, a stopped run lets go of this level's items, else
  // the run goes on where the context says. A throw or a stop always leaves this context
  // stopped or waiting to resume here (`attention`), so that is the one test.
  if (__builtin_expect(vm->attention, 0)) {
    if (!g_JSThrow.handlerActive && !vm->stopped) {
      // Nothing waits here any more (the exception was dealt with elsewhere).
      vm->attention = false;
      d = vm->next;
      VM_NEXT();
    }
    sp = AfterThrowOrStop(vm, sp, d->at, depth);
    if (!g_JSThrow.handlerActive || vm != g_VM.handler.context) {
      if (g_JSThrow.handlerActive) return sp;  // passed over: this run ends
      d = vm->next;
      VM_NEXT();
    }
    // The catch (or finally) code starts with the exception alone on its level's stack.
    g_JSThrow.handlerActive = false;
    vm->attention = vm->stopped;
    sp = vm->frame - 16;
    RValue e;
    RValue_Copy(&e, JS_Exception());
    StoreV(sp, e);
    g_VM.handler = VMHandlerTarget{};
  }
  d = vm->next;
  VM_NEXT();
#undef VM_NEXT
}

void MainLoop(VMExec* vm, RValue* result) {
  g_VM.current = vm;
  uint8_t* sp = vm->frame;
  // Chosen when the run starts: a run keeps its loop when a debugger comes or goes.
  const bool debugging = VM_GetServices().debuggerAttached();
  for (;;) {
    sp = debugging ? RunInstructions<true>(vm, sp) : RunInstructions<false>(vm, sp);
    if (vm->callDepth > 0) {
      if (vm->stopped) {
        // Every call still open ends; each caller's items under its call go with it.
        LeaveWaitingCall(vm);
        sp = vm->frame;
        continue;
      }
      // The call ran off its end: what it left on its stack goes with it.
      if (sp != vm->frame) VM_ReleaseLevel(vm->unit, vm->currentOffset, vm->frame, sp, false);
      sp = VM_PushZero(VM_PopFrame(sp, vm));
      continue;
    }
    break;
  }
  uint8_t* start = vm->frame;
  // The top item is the result only where the verifier proved every end there leaves a
  // value (a ret always does): other items are no value to hand out.
  uint8_t* rest = sp;
  if (result && !vm->stopped && sp < start && EndsWithValue(vm)) {
    RValue v = LoadV(sp);
    if (v.Kind() > VALUE_ITERATOR && v.Kind() != VALUE_UNSET) RValue_MakeUndefined(&v);
    RValue_Free(result);
    *result = v;
    rest = sp + 16;
  }
  // Whatever else the run left on its stack goes now.
  if (!vm->stopped && rest < start) VM_ReleaseLevel(vm->unit, vm->currentOffset, start, rest, false);
  if (vm->stopped) VMStr_ReleaseSince(vm->stringSerial);
  vm->releasePending = false;
  if (vm->frame) FreeTryRecords(static_cast<VMTryRecord*>(FrameAt(vm->frame)->tryRecord));
  VM_CloseWithFrames(vm, 0);
  VMPage_Free(vm->page, vm->stackSize);
  vm->page = nullptr;
  vm->callFloor = VM_NoCallFloor();
  if (!vm->localsOwned && vm->locals) {
    RunLocals_Release(vm->locals);
    vm->locals = nullptr;
  }
}

}  // namespace

void VM_ExecuteCode(CCode* code, CInstance* self, CInstance* other, RValue* result, VMLocals* locals, int argc,
                    RValue* args, VXObjectBase* arguments) {
  if (!code || !code->code || code->code->size <= 0) return;
  if (!g_VM.poolReady) {
    VMPage_ResetPool();
    g_VM.poolReady = true;
  }
  if (g_Options.trace) DebugConsole->Output("script = %s\n", CodeName(code));
  if (argc < 0 || !args) argc = 0;

  VMExec vm;
  vm.stringSerial = VMStr_Serial();
  VMExec* enclosing = g_VM.current;
  vm.enclosing = enclosing;
  if (enclosing) enclosing->inner = &vm;
  g_VM.current = &vm;

  // A call with more arguments than a page holds gets a page of its own size.
  const int64_t need = int64_t{16} * argc + 16 + kFrameSize + kLowWater;
  if (need <= kPageSize) {
    SetPage(&vm, VMPage_Alloc());
    vm.stackSize = kPageSize;
  } else {
    vm.stackSize = static_cast<int32_t>((need + kGrowBy) & ~int64_t{15});
    SetPage(&vm, VMMem_Alloc(static_cast<size_t>(vm.stackSize)));
  }
  uint8_t* firstArg = vm.page + vm.stackSize - 16 - 16 * argc;
  if (argc) std::memcpy(firstArg, static_cast<const void*>(args), 16 * static_cast<size_t>(argc));
  vm.args = reinterpret_cast<RValue*>(firstArg);
  vm.argCount = argc;
  // The running call's arguments are read straight from the context's fields, which every
  // call and return sets and a stack move moves: nothing is published per call.
  const CodeRunState::SavedArguments savedArgs = g_CodeRun.SaveArguments();
  g_CodeRun.UseArgumentSource(&vm.args, &vm.argCount);

  vm.frame = firstArg - kFrameSize;
  // No caller's unit in it: a quick return (QuickReturnOpen) never leaves the outermost code.
  *FrameAt(vm.frame) = VMCallFrame{};
  FrameAt(vm.frame)->withDepth = VM_FrameWithDepthHeld(0);
  vm.self = self;
  vm.other = other;

  if (EnterCode(&vm, code) && vm.frame - vm.page < code->code->maxStack + kLowWater)
    VM_GrowStack(vm.frame, &vm, static_cast<size_t>(code->code->maxStack));
  if (!vm.stopped && VM_Decoded(&vm)) {
    if (locals) {
      vm.locals = locals;
      vm.localsOwned = 1;
    } else {
      vm.locals = RunLocals_Create(std::max(Code_GameLocalCount(), code->code->locals));
      vm.localsOwned = 0;
    }
    StoreArguments(vm.locals, arguments);
    MainLoop(&vm, result);
  } else {
    VMPage_Free(vm.page, vm.stackSize);
  }

  g_VM.current = enclosing;
  if (enclosing) enclosing->inner = nullptr;
  g_CodeRun.RestoreArguments(savedArgs);
  TempString_Reset();
}

void VM_InstallServices() {
  GamedataServices g = Gamedata_GetServices();
  g.runBytecode = [](CCode* code, CInstance* self, CInstance* other, RValue* result, int argc, RValue* args) {
    VM_ExecuteCode(code, self, other, result, nullptr, argc, args);
  };
  Gamedata_SetServices(g);
  RunningCode running = g_RunningCode;
  running.errorFrame = VM_ErrorFrame;
  running.currentSelf = []() -> CInstance* { return g_VM.current ? g_VM.current->self : nullptr; };
  // The scope chain: the global object, then the builtins object behind it, so a global
  // name no code declared still finds the builtin of that name.
  running.scopeFirst = []() -> VXObjectBase* { return g_InstanceStorage.globalObject(); };
  running.scopeNext = [](VXObjectBase* object) -> VXObjectBase* {
    return object == g_InstanceStorage.globalObject() ? g_JS.builtinsObject : nullptr;
  };
  RunningCode_Set(running);
  ScriptobjServices so = Scriptobj_GetServices();
  so.findHandler = FindHandler;
  so.tryHook = TryHook;
  so.tryUnhook = TryUnhook;
  so.runFunction = [](CCode* code, CInstance* self, RValue* result, VXObjectBase* locals, int argc, RValue* args,
                      VXObjectBase* arguments) { VM_ExecuteCode(code, self, self, result, locals, argc, args, arguments); };
  so.captureLocals = CaptureLocals;
  so.visitRunningLocals = VisitRunningLocals;
  so.visitStackValues = VM_VisitStackValues;
  Scriptobj_SetServices(so);
}
