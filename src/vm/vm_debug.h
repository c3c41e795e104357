// What the interpreter offers a remote debugger: breakpoints, the step request, and a
// read-only view of the running contexts and their call frames.
//
// Breakpoints are (code bytes, instruction offset) pairs, checked against the block's
// offset map when they are added; the code itself is never patched. While a debugger link
// is attached (VMServices::debuggerAttached), the run loop checks the table and the step
// request before each instruction and hands a break to VMServices::debuggerBreak.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct RValue;
struct VMBuffer;
class CCode;
class CInstance;
class VXObjectBase;
using VMLocals = VXObjectBase;

// ---- breakpoints ------------------------------------------------------------------------
constexpr int kVMBreakpointRows = 255;
// False when `offset` is not the start of an instruction of the block (its pre-decode
// runs when it has not yet), or the table is full; adding one already set keeps it.
bool VM_AddBreakpoint(VMBuffer* block, int32_t offset, const std::vector<uint8_t>& condition);
bool VM_RemoveBreakpoint(const VMBuffer* block, int32_t offset);
void VM_ClearBreakpoints();
int VM_BreakpointCount();
// The condition bytes of a breakpoint (null when none is set there).
const std::vector<uint8_t>* VM_FindBreakpoint(const uint8_t* code, int32_t offset);
// Start-up: every row free and the poll counter 0.
void VM_ResetBreakpoints();

// ---- stepping -----------------------------------------------------------------------------
enum VMStepKind : int32_t { kVMStepNone = -1, kVMStepInto = 0, kVMStepOver = 1, kVMStepOut = 2 };
// Records a step request from where the innermost context stands now (nothing running:
// any instruction completes it).
void VM_RequestStep(int32_t kind);
void VM_CancelStep();
// Forgets where a pending step started (its line and code), keeping its kind: the next
// instruction anywhere completes it.
void VM_ClearStepTarget();
int32_t VM_StepKind();

// ---- the running contexts ------------------------------------------------------------------
// One call frame, innermost first: a context itself, then its bytecode callers.
struct VMDebugFrame {
  const CCode* unit = nullptr;     // the running (or calling) code unit
  const uint8_t* code = nullptr;   // its code bytes
  int32_t pc = 0;                  // offset of the instruction running (or returned to)
  CInstance* self = nullptr;
  CInstance* other = nullptr;
  const RValue* args = nullptr;
  int32_t argCount = 0;
  const VMLocals* locals = nullptr;
  bool contextStart = false;       // the frame of a context (not a bytecode caller)
};
// Innermost first, at most 100 callers per context. Empty while no bytecode runs.
std::vector<VMDebugFrame> VM_DebugFrames();
// The call depth the step checks use: over every context, its call depth + 1.
int32_t VM_DebugDepth();

// ---- expressions ----------------------------------------------------------------------------
// A debugger's watch or breakpoint condition, compiled by the debugger and linked by the
// link: code bytes and the strings its ".ds" pushes name.
//
// The strings of the expression being run: a push whose operand type is ".ds" takes entry
// i. Outside a run the table is empty, so game code carrying such a push is refused.
int32_t VM_DebugStringCount();
const char* VM_DebugString(int32_t index);  // null outside the table
// Whether builtin `id` may run inside an expression (it changes nothing).
typedef bool (*VMPureBuiltin)(int32_t id);
// Runs the expression with self, other and locals of the innermost running context, or
// with `idle` as self and other and fresh locals when no bytecode runs. False, with nothing
// run, for code the pre-decode refuses, code that stores into a variable or calls anything
// but a builtin `pure` accepts, or a run already under way; false after a runtime error.
// Errors are quiet (no dialog, no debugger hold) and the step request, the breakpoint
// checks and the error state are the game's again afterwards. result (left as it is when
// the code ends without a value) receives the value left on top.
bool VM_RunExpression(const std::vector<uint8_t>& code, const std::vector<std::string>& strings, VMPureBuiltin pure,
                      CInstance* idle, RValue* result);
