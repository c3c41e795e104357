// The bytecode verifier: proves, before a block ever runs, that every instruction on
// every path from the entry finds on the value stack the items it takes.
//
// The value stack is typed by position only (a 16-byte value, a 4-byte int and a string
// handle look alike in memory), so a block that pops a value where ints were pushed would
// make the interpreter treat raw words as a value's kind and pointer. The verifier walks
// every path of the block from its entry with an abstract stack of item types: pushes,
// pops, conversions, calls with their argument counts, dup and rotation, with-statements,
// and branches whose stack shapes must agree where paths join. It refuses a block where
// an instruction would pop more than its code pushed, pop an item of the wrong kind, or
// reach a join with a different stack; so inside a verified block a value pop always takes
// what a value push produced, and no pop reaches past the code's own part of the stack.
//
// It is a pass of its own over the bytes of the block: the pre-decode calls it and uses
// the facts it proves (one byte per instruction) to choose handlers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Facts about one instruction (bits of a byte).
enum : uint8_t {
  kVerifyReached = 1,       // some path from the entry runs it
  // A variable access whose instance target comes from the stack without being a known
  // constant: at run time a struct or container target (-9, -10) there is refused, since
  // the verifier did not count the values such a target takes.
  kVerifyStackTarget = 2,
  kVerifyEndsRun = 4,       // the code can end right after it (ret, exit, the block's end)
  kVerifyEndValue = 8,      // every such end leaves a whole value on top of the stack
};

struct VMVerifyResult {
  bool ok = false;
  int32_t offset = 0;              // where a refused block first went wrong
  const char* reason = "";         // why (a fixed text)
  std::vector<uint8_t> facts;      // one byte per instruction, in block order
  // Bytes below the entry that no path's items pass: the run makes room for them once,
  // when the block is entered, instead of checking the stack's room at every push.
  int32_t maxStack = 0;
};

// Verifies the block of `size` bytes entered at `entry` (a byte offset). Unreached code is
// not judged (no path runs it).
VMVerifyResult VM_Verify(const uint8_t* code, int32_t size, int32_t entry);

// The items on the value stack around one instruction, bottom first, as every path from
// the entry leaves them (their kinds agree wherever paths join, so one shape holds for the
// instruction whichever way the run came). Item types are the instruction set's type
// codes (VMT_VAR, VMT_STRING, ...) or kVMItemWith for a with-statement's 8-byte item.
// An error or a throw can leave a run's items behind; these shapes are what releases them
// (and what shows the collector the values a waiting run holds).
constexpr uint8_t kVMItemWith = 16;
struct VMStackShape {
  std::vector<uint8_t> before;  // when the instruction starts
  std::vector<uint8_t> after;   // when it has run (as before for one that stops the code)
  size_t kept = 0;              // items at the bottom of `before` it leaves where they are
};
// False for a block the verifier refuses or an offset no path reaches.
bool VM_StackShapeAt(const uint8_t* code, int32_t size, int32_t entry, int32_t offset, VMStackShape* out);
// Bytes an item of the shape's type takes on the stack.
inline int32_t VM_ItemBytes(uint8_t type) {
  if (type == 5) return 16;                                // VMT_VAR
  if (type == 0 || type == 3 || type == kVMItemWith) return 8;  // VMT_DOUBLE, VMT_LONG
  return 4;
}
