// The interpreter's own state: the execution context, the frame record, the handler
// signature and the small helpers every handler family shares.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/object_base.h"
#include "core/robin_hood.h"
#include "core/rvalue.h"
#include "core/targets.h"
#include "gamedata/code.h"
#include "vm/vm.h"
#include "vm/vm_state.h"

struct VMExec;

// A try block the running frame is inside: where its catch and finally code start (byte
// offsets, -1 none), and the record of the enclosing block.
struct VMTryRecord {
  VMTryRecord* previous;
  int32_t catchOffset;
  int32_t finallyOffset;
};

// Every handler: (word, stack pointer, operand, context) -> new stack pointer. The stack
// grows downwards; the program counter already points past the instruction.
typedef uint8_t* (*VMHandler)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm);

// The forms the instruction loop runs in place, without calling the handler: the pushes,
// pops, number arithmetic, comparisons, branches, calls and returns that most code is made
// of. Each checks what its shortcut needs (plain numbers, a set local, room on the stack)
// and otherwise runs the instruction's handler as every other instruction does.
enum VMFastOp : uint8_t {
  kFastNone = 0,
  kFastPushI,       // aux: the pushed int
  kFastPushArg,     // aux: the argument number
  kFastPushLocal,   // aux: the local's slot
  kFastPopLocal,    // aux: the local's slot (no index, no stack target)
  kFastConvIV,
  kFastConvVI,      // a value that is a plain number to an int
  kFastPushText,    // push.s of a text constant: the item borrows the block's record
  kFastConvSV,      // a text item into a value
  kFastAddVV, kFastSubVV, kFastMulVV,
  kFastAddIV, kFastSubIV, kFastMulIV,  // int on top
  kFastAddVI, kFastSubVI, kFastMulVI,  // value on top
  kFastCmpVV, kFastCmpIV, kFastCmpVI,  // aux: the comparison kind
  kFastB, kFastBT, kFastBF,            // aux: entries from here to the target
  kFastCallUnit,    // aux: the argument count; target: the unit
  kFastRetV,
  // Runs of instructions that loops and recursions are made of, run as one when the
  // value read is a plain number (else the first instruction runs alone). The value is
  // an argument or a local (sub bit 0 set: a local) of slot aux; the int is extra[0].
  kFastSlotIntArith,         // push.v slot; push.i; add/sub/mul.i.v (sub bits 1-2: the op,
                             // a subtraction an addition of the int negated where it has a
                             // negation; bit 3: a call of a bytecode unit follows)
  kFastSlotIntArithToLocal,  // ... then pop.v.v into local extra[1]; sub bit 5
                             // (kStepThenTest): a b follows to a kFastSlotIntBranch
                             // testing that local, whose test the step runs at once
  kFastSlotIntBranch,        // push.v slot; push.i; set.i.v; bt/bf: extra[1] entries from
                             // the run's start to the target, sub bits 1-3 the comparison,
                             // bit 4 set for bt, kBranchThenReturn, kBranchThenArith
  kFastReturnSlot,           // push.v slot; ret.v inside a call
  // push.v / push.b of the builtin variable argument0..argument15, however the compiler
  // addressed it (self, other, builtin, local-or-self target; push.b with no instance):
  // aux the argument's number, `from` whose instance the general read would ask (push.b:
  // the call's argument itself).
  kFastPushBuiltinArg,
  kFastAddII, kFastSubII, kFastMulII,  // 32-bit ints, wrapping
  kFastPushLocalElement,  // push.v local[] of an element there: aux the local's slot
  kFastPopLocalElement,   // pop.v.v local[] of a value that is no array, object or pointer
  // An instance variable of self (sub bit 0 clear) or other in the instance's slot array:
  // aux the slot. A pop (of a value that is no array, object or pointer) clears the value's
  // deletable flag when sub bit 1 is set.
  kFastPushOwn,
  kFastPopOwn,
  // add/sub/mul.v.v of plain numbers then ret.v inside a call (aux: the op).
  kFastArithReturn,
  // Runs that read an argument or a local (as kFastSlotIntArith): push.v slot; conv.v.i of
  // a plain number, and push.v slot; push.v slot2; add/sub/mul.v.v of two plain numbers
  // (the second read as the next entry's own push form says; sub bits 1-2: the op).
  kFastSlotToInt,
  kFastSlotSlotArith,  // extra[0]: the higher of two locals' slots, else -1
  // push.v / pop.v.v of a builtin variable other than the arguments, of self (sub bit 0
  // clear) or other, no index: target the row (BuiltinVariableRow); a pop clears the value's
  // deletable flag when sub bit 1 is set.
  kFastPushBuiltinRow,
  kFastPopBuiltinRow,
  kFastPopEnv,  // popenv of a with-statement's next pass: aux the entries to its body
  kFastCallBuiltin,  // call.i of a builtin: aux the argument count, extra[0] the builtin's id
  kFastPopzV,        // popz.v of a set value
  // push.s of a text constant then set.s.v (comparisons 1-6) of it with the text value
  // under it: the value compared with the block's record, no string item made (a value
  // that is no text runs the push alone). aux: the comparison.
  kFastTextCompare,
  // push.v own; push.i / push.v own2; add/sub/mul; pop.v.v own (the cell the run read
  // first): an instance variable of self or other changed in its cell when both operands
  // are plain numbers (else the first push runs alone). aux the cell's slot; sub bit 0:
  // other; bits 1-2: the op; bit 3: the operand is instance variable extra[0] (bit 4:
  // of other), else the int extra[0].
  kFastOwnArith,
  // push.v of a builtin variable (kFastPushBuiltinRow, whose fields it keeps); push.i;
  // add/sub/mul.i.v; pop.v.v of a builtin variable (kFastPopBuiltinRow): the getter's
  // plain number changed and handed to the setter, the operands read from the entries
  // of the run. A value that is no plain number continues at the push.i.
  kFastRowArith,
  // push.v slot; conv.v.i; push.i; mul.i.i; push.v slot2; conv.v.i; add.i.i: the index a
  // 2-D array element is addressed by, from two plain numbers (as kFastSlotToInt reads
  // them; the second read as entry 4's own push form says, the int is entry 2's).
  kFastSlotIndex,  // sub: kIndexThenRead / kIndexThenWrite; extra[0]: see the decode
  // add/sub/mul.v.v of two plain numbers then pop.v.v into a local (entry 1's slot).
  kFastArithToLocal,
  // call.i of a builtin that has a quick form (core/builtin_quick.h), as kFastCallBuiltin:
  // extra[1] the form's place; sub bit 0 set when a popz.v follows. A call the form does
  // not take runs as kFastCallBuiltin.
  kFastCallQuick,
  // push.v of a member of the object value on top (no index): aux the member's slot.
  kFastPushMember,
  // call.v of a function value (aux: the argument count): a body in bytecode runs as a
  // call on this stack.
  kFastCallValue,
  // push.v local; push.v value.N: the plain own member of the object value the local holds,
  // read as the next entry (kFastPushMember, whose slot and cache it uses) reads it; a local
  // holding anything else runs the push alone.
  kFastPushLocalMember,
  // push.v local; push.v local (the same); push.v value.N; call.v: the method in member N of
  // the object the local holds, called on it as the call.v entry (extra: none; the member
  // read is entry 2's, with its slot and cache, the call entry 3's, with its record) opens
  // a quick call, without the function and its self going on the stack. Anything else
  // runs the first push alone.
  kFastCallMethod,
  // push.v own; push.v own2 (of the same instance); add/sub/mul.v.v: two instance variables
  // or struct members read as kFastPushOwn reads them (each entry's slot and cache) and the
  // result pushed when both are plain numbers (sub bit 0: other; bits 1-2: the op); else the
  // first push runs alone.
  kFastOwnPairArith,
  // push.v local; push.v local; call.i of a quick form (kFastCallQuick) of two arguments or
  // more: two locals holding plain numbers pushed as their own forms push them, then the
  // call at once; anything else runs the first push alone. extra[0]: the higher slot. A
  // call of the two alone goes first to the builtin's form for two numbers, if it has one,
  // with nothing pushed.
  kFastLocalsCallQuick,
  // push.v of the builtin variable `argument` with the index on the stack (argument[n]),
  // addressed as kFastPushBuiltinArg's are (`from` whose instance the general read would
  // ask): the running call's argument n, as argumentN reads it.
  kFastPushBuiltinArgIndexed,
  // push.i n; push.v argument[] (kFastPushBuiltinArgIndexed, whose `from` it takes): the
  // argument pushed at once, without the index going on the stack; anything the indexed
  // form would not take runs the push.i alone. aux: n.
  kFastPushIArgument,
  // push.v / pop.v.v of an element of an instance variable of self (sub bit 0 clear) or
  // other, or of a global (sub bit 1 set), the index on the stack: aux the variable's slot.
  // The element is read or written in the array its cell holds as the local element forms
  // do (a pop only of a set value that is no array, object or pointer, into an array the
  // cell owns); no instance, a struct, a missing cell or element take the handler's way.
  kFastPushVarElement,
  kFastPopVarElement,
  // push.i n (0-15); push.v argument[] at the head of a run that would start at a read of
  // argumentN: the run as argumentN's entry runs it, one entry later. The push.i's entry
  // (aux n, `from` the read's) holds the form; the run's fields are in the read's entry,
  // whose own fast stays kFastPushBuiltinArgIndexed for a branch into it. Anything the run
  // would not take runs the push.i alone, and the read after it as it stands. (A return of
  // the argument needs no second entry: the push.i's entry is a kFastReturnSlot itself.)
  kFastArgIntBranch,  // kFastSlotIntBranch
  kFastArgIntArith,   // kFastSlotIntArith
  kFastArgToInt,      // kFastSlotToInt
  // A loop's step of one local by an int (an addition, as kFastSlotIntArithToLocal makes a
  // subtraction one) with kStepThenTest, whose head tests that same local with `less than`
  // and bf: the local's plain number changed in its cell and tested at once. aux the local,
  // extra[0] the int, extra[1] entries from here to the head. Anything else runs the push
  // alone, and the 4096th branch goes on to the b.
  kFastLocalStepTest,
  // push.v local; push.v value.N; add/sub/mul.v.v: the plain number member of the object
  // the local holds (read as kFastPushLocalMember reads it, with entry 1's slot and cache)
  // combined with the plain number under it, in that item's place. aux the local, sub the
  // op. Anything else runs the two pushes as kFastPushLocalMember does.
  kFastLocalMemberArith,
  // kFastRowArith of x or y into x or y (the rows' getter and setter known at the decode):
  // the coordinate read, changed by the int and written in place. sub bit 0: read from
  // other (as kFastPushBuiltinRow's); bit 1: written to other; bits 2-3: the op; bit 4:
  // read y; bit 5: write y. aux: the int. No instance, or a struct, runs kFastRowArith.
  kFastCoordArith,
  kFastLast = kFastCoordArith,
};

// kFastSlotIndex's sub bits: the entry after the run reads (kFastPushLocalElement) or
// writes (kFastPopLocalElement) an element of an array local, which takes the index as the
// run made it, without it going on the stack.
constexpr uint8_t kIndexThenRead = 1, kIndexThenWrite = 2;
// With kIndexThenRead: the read's entry is followed by a kFastArithToLocal, which a plain
// number element goes straight into.
constexpr uint8_t kIndexThenArith = 4;

// kFastSlotIntArithToLocal's sub bit for a loop's step followed by the branch back to the
// loop's test of the local it wrote (i = i + 1; b head; head: i < n; bf out): the step
// makes the branch and the test with the number in hand.
constexpr uint8_t kStepThenTest = 32;

// kFastSlotIntBranch's sub bits for what follows the test, reading the same slot: the way on
// (no branch) is a kFastReturnSlot (`if (n < 2) return n`), which returns the number in
// hand; the branch's target is a kFastSlotIntArith, which starts from it. With
// kBranchThenArith, extra[1] leads to the entry holding the arithmetic's fields: one past
// the target where that is an argument[n] pair's kFastArgIntArith (a test of an argument,
// never of a local, so no loop's step goes through such a test's extra[1]).
constexpr uint8_t kBranchThenReturn = 32, kBranchThenArith = 64;

// Where the value a push or a run reads lives (VMDecoded::from): an argument or a local
// of the running call, or an argument as the builtin variables argumentN read it, asked
// through self or other (a struct as that instance has no builtin variables: its reads
// take the general way).
enum VMSlotFrom : uint8_t {
  kFromArgument = 0,
  kFromLocal,
  kFromSelfArgument,
  kFromOtherArgument,
};

// One instruction as the pre-decode leaves it: the loop reads everything it hands a
// handler from here. The entry past the last instruction has no handler (the run's end)
// and the block's size as its offset.
struct VMDecoded {
  VMHandler handler;
  const uint8_t* operand;
  union {
    void* target;           // a call of a bytecode script: its unit (CCode), found once
    int32_t extra[2];       // a run's further operands (see VMFastOp)
  };
  uint32_t word;
  int32_t at;               // byte offset in the block
  int32_t aux;              // the fast form's operand (see VMFastOp)
  uint8_t fast;             // VMFastOp
  uint8_t sub;              // a run's variant bits (see VMFastOp)
  uint8_t from;             // VMSlotFrom of a push or a run's first read
};

// The entry past the last instruction has kBlockNoLocals in its `sub` when no instruction
// of the block that can run reads or writes a local or calls out: a call of a function
// value with such a body needs no locals object (nothing in it could see one).
constexpr uint8_t kBlockNoLocals = 1;

// Each member read (kFastPushMember, kFastPushOwn, kFastOwnPairArith) keeps a
// RobinHoodCellCache as its target (the member's own cell, or the cell of an instance's
// variable map), each call.v entry a VMCallSite. They lie after the
// block's entries, zeroed at the start, and go with them.

// What a call.v entry found of the function it last called: its "length" cell (how many
// arguments it declares), and the function's code, bound self and captured scope, which a
// function object keeps from its making on. While the function value called is that object
// with the same map and stamp (and the variable names' epoch is the same), they are still
// its own: the call needs no look-up. The pointers hold nothing alive; the function on the
// stack does.
struct VMCallSite {
  RobinHoodCellCache length;  // first: the function-length reader fills it as its own cache
  VXObjectBase* function;
  CCode* code;
  VXObjectBase* boundSelf;
  VXObjectBase* scope;
  // The code is entered at its start and makes no "Arguments" object nor locals of the
  // caller's (facts of the code, found once when the record is filled): the quick call
  // may open it.
  bool opensQuickly;
};

// A method called on a struct runs with the struct as self: its members are the struct's
// properties, and it has none of an instance's builtin variables. (A struct has no slot
// array.)
inline bool VM_IsStruct(const CInstance* inst) {
  const VXObjectBase* o = reinterpret_cast<const VXObjectBase*>(inst);
  return !o->slots && o->objectKind != OBJECT_KIND_INSTANCE && o->className != nullptr;
}

// The argument number (0-15) of builtin variable row `id` when it is one of argument0 ..
// argument15, else -1.
int32_t VM_ArgumentRow(int32_t id);
// Whether builtin variable row `id` is `argument` itself (read as argument[n]).
bool VM_IsArgumentArrayRow(int32_t id);

// The set instruction's comparisons 1-6 (<, <=, ==, !=, >=, >) of a difference, within the
// game's epsilon.
inline bool VM_ByDifference(int kind, double diff, double epsilon) {
  switch (kind) {
    case 1: return diff < -epsilon;
    case 2: return diff <= epsilon;
    case 3: return diff >= -epsilon && diff <= epsilon;
    case 4: return !(diff >= -epsilon && diff <= epsilon);
    case 5: return diff >= -epsilon;
    case 6: return diff > epsilon;
    default: return false;
  }
}

// A number as a 64-bit int: toward zero, NaN as 0, out of range as the nearest end.
inline int64_t VM_TruncToInt64(double d) {
  // The usual number is well inside the range: one test settles it (NaN fails it too).
  if (__builtin_expect(__builtin_fabs(d) < 9.2233720368547758e18, 1)) return static_cast<int64_t>(d);
  if (d != d) return 0;
  return d > 0 ? INT64_MAX : INT64_MIN;
}

// Two numbers compared: infinities of one sign are equal.
inline bool VM_CompareNumbers(int kind, double l, double r, double epsilon) {
  double diff = l - r;
  if (__builtin_isnan(diff) && __builtin_isinf(l) && __builtin_isinf(r)) diff = 0;
  return VM_ByDifference(kind, diff, epsilon);
}

// What a bytecode call changes of its context and its return gives back: the running unit
// (null in the sentinel record), the running call's record (null for none), its arguments,
// self, other and locals. VMExec keeps them as its first fields and a call's record saves
// them in the same order, so a call and a return move them as one block.
struct VMCallerState {
  // The running unit; its block (`unit->code`) is read through it rather than kept beside
  // it, so a call and a return have one pointer less to move.
  CCode* unit = nullptr;
  uint8_t* frame = nullptr;        // the current VMCallFrame on the stack
  RValue* args = nullptr;
  CInstance* self = nullptr;
  CInstance* other = nullptr;
  VMLocals* locals = nullptr;
  int32_t argCount = 0;
  int32_t localsOwned = 1;
};

// The frame record a bytecode call places just below the callee's arguments: the caller's
// state (its `frame` the caller's own record) and what else the caller needs back. Records
// and arguments lie on the stack; moving the stack to a larger page moves the pointers
// along the chain.
struct VMCallFrame : VMCallerState {
  void* tryRecord = nullptr;          // the frame's innermost try record (VMTryRecord)
  const VMDecoded* returnTo = nullptr;  // the caller's instruction after the call
  // With-statements open in the caller at the call, n; held as -2 - n while the frame has
  // a try record, and in the run's outermost record (which names no caller), so that one
  // comparison with the context's depth tells a return that takes none of the general
  // way's steps (QuickReturnOpen). Read through VM_FrameWithDepth.
  int32_t withDepth = 0;
  int32_t argsPad = 0;                // bytes the arguments moved down to be 8-byte aligned
};
inline int32_t VM_FrameWithDepth(const VMCallFrame* f) { return f->withDepth >= 0 ? f->withDepth : -2 - f->withDepth; }
// The held form of depth n (see VMCallFrame::withDepth): never a context's depth.
inline int32_t VM_FrameWithDepthHeld(int32_t n) { return -2 - n; }

// One open with-statement (its stack item is a marker word and this frame's index).
struct VMWithFrame {
  WithIterator it;
};
constexpr uint32_t kWithMarker = 0x57495448u;  // "WITH"
constexpr int32_t kWithItemSize = 8;

// The running code is `unit` (VMCallerState); its block, the block's decoded instructions
// and the rest (name, line table, offsets) are read through it where they are needed, so
// a return restores the unit alone.
inline uint8_t* VM_NoCallFloor() { return reinterpret_cast<uint8_t*>(~uintptr_t{0} >> 1); }
struct VMExec : VMCallerState {
  VMExec* inner = nullptr;
  VMExec* enclosing = nullptr;
  uint8_t* page = nullptr;
  // The least sp a quick call of a block needing no stack of its own may start from: the
  // page's start with the low water and a call record above it, set with `page` wherever
  // the interpreter sets it. Without a page it lies above every stack, so the quick call's
  // test of the room (sp - callFloor >= the block's maxStack) sends every call the general way.
  uint8_t* callFloor = VM_NoCallFloor();
  int32_t stackSize = 0;
  const VMDecoded* next = nullptr; // the next instruction
  int32_t callDepth = 0;
  int32_t currentOffset = 0;       // the running instruction's offset
  bool stopped = false;            // an error ended the run: unwind and leave
  // Set with `stopped`, and on the context a throw resumes in while it waits to resume: the
  // one test the loop makes after every instruction that went out of it.
  bool attention = false;
  uint64_t stringSerial = 0;       // first string handle serial of this run
  // The with-statements open in this context, and their count beside them: every call and
  // return compares the count with the one its frame record saved, a field and not the
  // vector's size (see VM_OpenWithFrame / VM_CloseWithFrames).
  std::vector<VMWithFrame> withFrames;
  int32_t withDepth = 0;
  // A throw took off the call whose instruction is still running (the handler search
  // leaves the calls between the throw and its catch): that level's items are released
  // once the instruction is done, from where it leaves the stack.
  bool releasePending = false;
  int32_t pendingOffset = 0;
  CCode* pendingUnit = nullptr;
  uint8_t* pendingBase = nullptr;
};

// The running unit's decoded instructions; null before a unit is entered.
inline const VMDecoded* VM_Decoded(const VMExec* vm) {
  return vm->unit ? static_cast<const VMDecoded*>(vm->unit->code->handlers) : nullptr;
}

// A with-statement's frame opened, and the frames from `depth` on closed (their arrays
// freed): the two ways the open with-statements change, keeping their count.
inline void VM_OpenWithFrame(VMExec* vm, const WithIterator& it) {
  vm->withFrames.push_back(VMWithFrame{it});
  vm->withDepth = static_cast<int32_t>(vm->withFrames.size());
}
void VM_CloseWithFrames(VMExec* vm, int32_t depth);

// The running code's facts, from its unit and block ("" / null / 0 for a context that has
// none, as handler tests make).
const char* VM_UnitName(const VMExec* vm);
const uint8_t* VM_UnitCode(const VMExec* vm);
const VMBuffer* VM_UnitLines(const VMExec* vm);
const char* VM_UnitSource(const VMExec* vm);
int32_t VM_EndIndex(const VMExec* vm);  // the entry past the last instruction

// The lowest address above the running code's own items: its frame record. A handler
// never reads past it (the caller's items and the record lie beyond). A bare context
// without a record (handler tests) has the page top.
inline uint8_t* VM_StackBase(const VMExec* vm) { return vm->frame ? vm->frame : vm->page + vm->stackSize; }

// ---- stack items (the stack is 4-byte granular: always copy, never cast) ---------------
inline int32_t LoadI(const uint8_t* p) { int32_t v; std::memcpy(&v, p, 4); return v; }
inline uint32_t LoadU(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
inline float LoadF(const uint8_t* p) { float v; std::memcpy(&v, p, 4); return v; }
inline double LoadD(const uint8_t* p) { double v; std::memcpy(&v, p, 8); return v; }
inline int64_t LoadL(const uint8_t* p) { int64_t v; std::memcpy(&v, p, 8); return v; }
// A value item moves as its two 8-byte halves, the size the loop writes and reads them in
// (see the interpreter loop's build note in CMakeLists.txt).
inline RValue LoadV(const uint8_t* p) {
  RValue v;
  std::memcpy(&v.bits, p, 8);
  std::memcpy(reinterpret_cast<uint8_t*>(&v) + 8, p + 8, 8);
  return v;
}
inline void StoreI(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
inline void StoreF(uint8_t* p, float v) { std::memcpy(p, &v, 4); }
inline void StoreD(uint8_t* p, double v) { std::memcpy(p, &v, 8); }
inline void StoreL(uint8_t* p, int64_t v) { std::memcpy(p, &v, 8); }
inline void StoreV(uint8_t* p, const RValue& v) {
  std::memcpy(p, &v.bits, 8);
  std::memcpy(p + 8, reinterpret_cast<const uint8_t*>(&v) + 8, 8);
}

// A popped value moves into a local's slot as it is (its reference goes with it) when it
// is no array, object or pointer, which are stored by their own rules; the slot's old value
// is released in place first. False leaves both for the general store.
inline bool VM_MoveIntoSlot(RValue* slot, const RValue& value) {
  const uint32_t k = value.Kind();
  if (k == VALUE_ARRAY || k == VALUE_OBJECT || k == VALUE_PTR) return false;
  RValue_Free(slot);
  *slot = value;
  return true;
}

// The number a value item at p holds when it is a plain number (false otherwise), and a
// plain number value written at `at`.
inline bool VM_PlainNumberAt(const uint8_t* p, double* d) {
  if (LoadU(p + 12) != VALUE_NUMBER) return false;
  *d = LoadD(p);
  return true;
}
inline uint8_t* VM_StoreNumberValue(uint8_t* at, double d) {
  RValue v;
  RValue_MakeReal(&v, d);
  StoreV(at, v);
  return at;
}

// ---- string items: 4-byte handles into one process-wide table ---------------------------
// Each item owns one reference of its record. Handle 0 is the null string.
uint32_t VMStr_New(RefString* owned);        // takes over one reference
uint32_t VMStr_NewText(const char* text);    // a new record (null text: null string)
RefString* VMStr_Get(uint32_t handle);       // null for 0; a stale handle is an error
RefString* VMStr_Take(uint32_t handle);      // gives the reference back, frees the handle
void VMStr_Release(uint32_t handle);
uint32_t VMStr_Dup(uint32_t handle);         // a new handle with its own reference
int32_t VMStr_LiveCount();                   // handles in use (tests)
// A run that an error stopped leaves items nobody will pop: the handles made since the
// run began (VMStr_Serial at its start) are released at its end.
uint64_t VMStr_Serial();
void VMStr_ReleaseSince(uint64_t serial);

// ---- typed items to and from values --------------------------------------------------------
// Pops one item of `type` at sp into a value (references move with it); returns sp past it.
uint8_t* VM_PopTyped(RValue* out, uint32_t type, uint8_t* sp);
// Releases one item of `type` at sp (strings and values lose their reference).
void VM_FreeTyped(uint32_t type, uint8_t* sp);

// The number 0 as a 16-byte value: what a call that returns nothing leaves.
inline uint8_t* VM_PushZero(uint8_t* sp) {
  RValue z;
  RValue_MakeReal(&z, 0.0);
  sp -= 16;
  StoreV(sp, z);
  return sp;
}

// ---- decode and the handler families ---------------------------------------------------
// For tests: blocks decoded from now on get only each instruction's general handler (no
// direct or typed handlers, no forms run in place), the reference the faster forms are
// compared with.
void VM_SetPlainDecode(bool on);

extern const VMHandler g_VMSlotHandlers[32];

uint8_t* Push(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPushLocal(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPushGlobal(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPushBuiltin(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPushI(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* Pop(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPopLocal(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoDup(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPopNull(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoConv(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoConvIntToVar(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoSet(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoMul(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoDiv(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoRem(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoMod(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoAdd(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoSub(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoAnd(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoOr(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoXor(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoNeg(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoNot(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoShl(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoShr(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoB(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoBT(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoBF(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoCall(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoCallBuiltin(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoCallScript(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoCallUnit(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPushEnv(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPopEnv(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoRet(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoExit(uint32_t, uint8_t*, const uint8_t*, VMExec*);

// The item a binary arithmetic or bitwise instruction leaves, from its word alone: a type
// code (VMT_VAR when a value takes part or in the script-object semantics), or -1 when
// the interpreter refuses the pair before touching the stack.
int VM_ArithResultType(uint32_t word);
// Whether the instruction works in the script-object semantics (both operands popped as
// values, whatever their types).
bool VM_ArithScriptMode(uint32_t word);

// The handler the pre-decode installs for an arithmetic or comparison word whose operand
// types have a direct form (numbers, values taken when they hold one), or null.
VMHandler VM_TypedArithHandler(uint32_t word);
VMHandler VM_TypedCompareHandler(uint32_t word);
VMHandler VM_TypedConvHandler(uint32_t word);
// The handler for a push of an argument or local that reads its place directly, or null.
VMHandler VM_DirectPushHandler(uint32_t word, const uint8_t* operand);

// Handlers the pre-decode installs for a variable access whose instance target comes
// from the stack without the verifier knowing it: a struct or container target there is
// refused, since the verifier did not count the values it would take.
uint8_t* PushStackTarget(uint32_t, uint8_t*, const uint8_t*, VMExec*);
// push.v of an element of a local array, the index on the stack (no stack target).
uint8_t* DoPushLocalElement(uint32_t, uint8_t*, const uint8_t*, VMExec*);
// Builtin variables of self or other read and written through their rows directly.
uint8_t* DoPushBuiltinVar(uint32_t, uint8_t*, const uint8_t*, VMExec*);
// The end of a builtin variable read of instruction (word, operand) whose getter gave
// (ok, result): its errors, or the result pushed.
uint8_t* VM_FinishBuiltinRead(uint32_t word, const uint8_t* operand, VMExec* vm, bool ok, RValue& result, uint8_t* sp);
// The general store's error for a builtin variable write the setter refused.
void VM_ReportBuiltinWriteFailure(uint32_t word, const uint8_t* operand, VMExec* vm);
// The handler for a pop whose variable has a direct form (a builtin variable of self or
// other, a global), or null.
VMHandler VM_DirectPopHandler(uint32_t word, const uint8_t* operand);
uint8_t* PopStackTarget(uint32_t, uint8_t*, const uint8_t*, VMExec*);

// ---- the run ----------------------------------------------------------------------------------
// Enters a bytecode call of `code` with argc values at sp (argument 0 lowest); returns the
// new stack pointer (the callee's frame record).
uint8_t* VM_CallScript(CCode* code, int argc, uint8_t* sp, VMExec* vm, VMLocals* locals);
// Enters a call of a function value whose body is bytecode (argc arguments at sp, the
// function and its self already taken): the body's own "Locals" object with the scope the
// function captured, the bound self (else `self`) as self and other, missing declared
// arguments as undefined. Returns the callee's frame record; null (nothing changed) for a
// function the interpreter does not run itself (a builtin, bound arguments).
// `site`: the calling entry's record (null for none), brought up to date.
uint8_t* VM_CallFunctionValue(VXObjectBase* function, VXObjectBase* self, int argc, uint8_t* sp, VMExec* vm,
                              VMCallSite* site = nullptr);
// Leaves the current call: restores the caller, frees the callee's locals and arguments;
// returns the address just above the callee's arguments.
uint8_t* VM_PopFrame(uint8_t* sp, VMExec* vm);
// Moves the stack to a larger page when fewer than `bytes` + 1024 bytes remain below sp;
// a stack that would pass its limit stops the run with the stack-overflow error instead.
uint8_t* VM_GrowStack(uint8_t* sp, VMExec* vm, size_t bytes = 0);
// Makes the instruction at byte offset `target` the next one.
void VM_Jump(VMExec* vm, int32_t target);
// Ends the running code at once (an error): the loop unwinds every open call.
void VM_StopRun(VMExec* vm);
// The items one call level leaves between sp and its base (its frame record) when it ends
// early: the level ran the instruction at `offset` of `unit`'s block, which either left
// its items as it found them, took its own, or finished. A level waiting on a call
// (`waiting`) holds only what lies under that call's arguments. Items whose shape does
// not match what lies there stay (nothing is read that is not known to be an item).
void VM_ReleaseLevel(const CCode* unit, int32_t offset, uint8_t* base, uint8_t* sp, bool waiting);
// Every object value a running or waiting level holds on its stack, for the collector.
void VM_VisitStackValues(void (*visit)(const RValue* value, void* data), void* data);
// The debugger's check before an instruction (vm_debug.cpp): true when the run stops there.
bool VM_DebugCheck(VMExec* vm, uint32_t word);

// ---- memory (kept apart: the pool header and the value header cannot meet) -----------
uint8_t* VMPage_Alloc();               // a 32 KB page
// A stack of `size` bytes is done with: pool pages back to the pool, others to the manager;
// the last 32 KB one is kept for the next run.
void VMPage_Free(uint8_t* page, int32_t size);
uint8_t* VMMem_Alloc(size_t size);
void VMMem_Free(void* block);
void VMPage_ResetPool();

// The name of a variable for messages.
const char* VM_VariableName(VMExec* vm, int32_t target, int32_t id);

// Script-object semantics (the ECMAScript-style conversions).
// Primitives follow the ECMAScript rules; objects go through the runtime's rows (they
// fail without the runtime).
bool VMJS_ToNumber(const RValue* v, double* out);
bool VMJS_ToBoolean(const RValue* v);
bool VMJS_ToString(const RValue* v, std::string* out);
bool VMJS_ToInt32(const RValue* v, int32_t* out);
bool VMJS_ToUint32(const RValue* v, uint32_t* out);
bool VMJS_IsPrimitiveString(const RValue* v);
bool VMJS_AbstractEquals(const RValue* a, const RValue* b);
bool VMJS_StrictEquals(const RValue* a, const RValue* b);
// 1 true, 0 false, -1 undefined (NaN involved).
int VMJS_LessThan(const RValue* x, const RValue* y);
