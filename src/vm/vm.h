// The bytecode interpreter: runs code units whose game data entry carries bytecode.
//
// A code block is pre-decoded once (every operand, branch target, string index and
// builtin id checked; a bad block is refused and never runs) into one handler per
// instruction. A run takes a value stack page, places the arguments, and drives the
// handlers; bytecode-to-bytecode calls push a frame record on the same stack instead of
// recursing natively, so deep script recursion only costs value stack.
//
// Stack items are typed: 8 bytes for d and l, 4 for f, i, b, e and s (a string item is a
// 4-byte checked handle, not a pointer), 16 for a whole value.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct RValue;
struct VMBuffer;
class CCode;
class CInstance;
class VXObjectBase;
struct tagIConsole;

// ---- instruction word --------------------------------------------------------------------
enum VMType : uint32_t {
  VMT_DOUBLE = 0,
  VMT_FLOAT = 1,
  VMT_INT = 2,
  VMT_LONG = 3,
  VMT_BOOL = 4,
  VMT_VAR = 5,
  VMT_STRING = 6,
  VMT_DEBUG_STRING = 7,
  VMT_DELETE = 8,
  VMT_UNSET = 9,
  VMT_ENUM = 15,
};

inline uint32_t VM_Opcode(uint32_t word) { return word >> 24; }
inline uint32_t VM_Type1(uint32_t word) { return (word >> 16) & 0xf; }
inline uint32_t VM_Type2(uint32_t word) { return (word >> 20) & 0xf; }
inline int32_t VM_Immediate(uint32_t word) { return static_cast<int16_t>(word & 0xffff); }
inline int32_t VM_BranchWords(uint32_t word) { return static_cast<int32_t>(word << 9) >> 9; }

// Operand bytes by type1 as the interpreter reads them (a ".ds" operand is 4 bytes), and
// stack item sizes by type code: 8 d/l, 16 v, 4 f/i/b/s/ds/e, 0 others.
inline constexpr int32_t kVMExecOperandSize[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr int32_t kVMTypeSize[16] = {8, 4, 4, 8, 4, 16, 4, 4, 0, 0, 0, 0, 0, 0, 0, 4};

inline int32_t VM_ExecOperandSize(uint32_t word) {
  return (word & 0x40000000u) ? kVMExecOperandSize[VM_Type1(word)] : 0;
}
// pop.v.v to a local (-7) with a variable reference: the pre-decode's fast path, which
// skips a stack target without reading it.
inline bool VM_IsPopLocalWord(uint32_t word) {
  return (word & 0x1f000000u) == 0x05000000u && VM_Type1(word) == VMT_VAR && VM_Type2(word) == VMT_VAR &&
         (word & 0x40000000u) && VM_Immediate(word) == -7;
}

// Operand size as listings count it (".ds" counts 0 there).
int32_t VM_OperandSize(uint32_t word);
inline int32_t VM_TypeSize(uint32_t type) { return kVMTypeSize[type & 0xf]; }

// Builds the buffer's handler array and offset map once. False (with the reason in
// `error`) when the block is malformed: an operand running past its end, a branch that
// does not land on an instruction, a string index outside the table, a builtin id
// outside the registry. A refused block stays undecoded and never runs.
bool VM_PreDecode(VMBuffer* buffer, std::string* error = nullptr);
// Frees what the pre-decode built (a decoded buffer calls it when it is deleted).
void VM_ReleaseDecode(VMBuffer* buffer);

// ---- locals ---------------------------------------------------------------------------------
// The local variables of one run or call: a "Locals" script object whose slots are the
// locals and whose scope link is the enclosing scope (the one a called function value
// captured), which the local chain walks. A function value made while it runs captures it:
// from then on the collector frees it, not the call.
using VMLocals = VXObjectBase;

// ---- running --------------------------------------------------------------------------------
// Runs the code unit to its end. result (may be null) receives the value left on top of
// the stack; locals (may be null) stays the caller's; the argc values at args are copied
// byte for byte onto the new stack (the caller keeps ownership). An "Arguments" object
// (may be null) goes into slot 0 of the locals while the collector is on: calls of
// functions made inside reach the arguments of this one through it.
void VM_ExecuteCode(CCode* code, CInstance* self, CInstance* other, RValue* result,
                    VMLocals* locals = nullptr, int argc = 0, RValue* args = nullptr,
                    VXObjectBase* arguments = nullptr);

// The interpreter's runtime error: reported as fatal (printf-style, 1024 bytes at most);
// the running code stops. In quiet mode only the error flag is set.
void VM_Error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A script-object exception (kind "TypeError" / "ReferenceError"): an error object of
// that type is thrown; the nearest try block takes it, else the run ends with the
// uncaught-exception report.
void VM_ThrowError(const char* kind, const char* message);

// The shutdown step: nothing to do, the page pool lives until the process ends.
void VM_Shutdown();

// True while any bytecode runs on this process.
bool VM_IsRunning();
// The value stack size at which a run stops with "Stack overflow detected" (64 MB unless
// set; clamped to that). Harnesses that run many hostile programs lower it so runaway
// recursion ends quickly.
void VM_SetStackLimit(int32_t bytes);
// The bad-references switch (debug commands "VMBadRefsIgnore" / "VMBadRefsCrash"; off at
// start): while set, a member access through an undefined or unset container gives
// undefined instead of raising its exception.
void VM_SetIgnoreBadRefs(bool on);
// Name of the innermost running code ("" when none).
const char* VM_CurrentCodeName();

// ---- extension functions -------------------------------------------------------------------
// A call of an extension function (id 500000 and up) goes to the extension packages; an
// id without a function answers the number 0. Tests put a call of their own here; null
// restores the packages' call.
typedef void (*VMExtensionCall)(int32_t index, RValue* result, int argc, RValue* args);
void VM_SetExtensionCall(VMExtensionCall call);

// ---- listings, lines and the call stack ---------------------------------------------------
// One line per instruction of the buffer, to the console ("[addr] offset : bytes  mnemonic ...").
void VM_Disassemble(const char* codeName, const VMBuffer* buffer, tagIConsole* console);
// The line of one instruction (no newline), as VM_Disassemble writes it.
std::string VM_DisassembleLine(const char* codeName, const uint8_t* code, int32_t size, int32_t offset,
                               int32_t* length = nullptr);
const char* VM_Mnemonic(uint32_t opcodeByte);    // "unknown" for unlisted bytes
const char* VM_TypeSuffix(uint32_t type);        // "" for unlisted codes

// A line table: 8-byte entries {bytecode offset, source position}, ascending.
struct VMLineEntry {
  int32_t offset;
  int32_t position;
};
// The last entry whose offset is at most `offset`; null for a missing or empty table or
// when the first entry lies beyond it.
const VMLineEntry* VM_FindLineEntry(const VMBuffer* lineTable, int32_t offset);
// Line number of the entry in the source text ("#line <name> <n>" directives honoured);
// -1 for a null entry. `name` (may be null) gets the directive's name, or "".
int32_t VM_LineFromDirective(const VMLineEntry* entry, const char* source, std::string* name);
// Text of the source line holding the entry's position; "<unknown source line>" for null.
std::string VM_GetSourceLine(const VMLineEntry* entry, const char* source);

// The script call stack, innermost first ("name" or "name:line").
std::vector<std::string> VM_CallStack();
// Name of the builtin being called from bytecode, "" when none.
std::string VM_CurrentBuiltinName();

// The running bytecode frame for an error report; false when no bytecode runs.
struct ErrorVMFrame;
bool VM_ErrorFrame(ErrorVMFrame* out);

// Registers `debug_get_callstack`.
void VM_RegisterBuiltins();

// Fills the interpreter's rows of the lower layers' service tables and contracts: code units run their
// bytecode here, error reports read the running frame. Start-up calls it.
void VM_InstallServices();
