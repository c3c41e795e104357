// The bytecode verifier (see vm_verify.h): an abstract run of the block over item types.
//
// The abstract stack holds one entry per item: its type (the instruction set's type code,
// or the with-statement's own item) and, for 4-byte integers pushed as constants, the
// constant (a variable access may take its instance target from the stack, and the
// struct and container targets take further values with them). States are kept where
// paths join (branch targets and the entry); a straight run between them is walked. Items
// of the same size that hold no reference (ints, floats and bools; doubles and int64s)
// may stand for each other, as the typed handlers read them; values, strings and
// with-items must be what was pushed.
#include "vm/vm_verify.h"

#include <algorithm>
#include <cstring>

#include "core/builtins.h"
#include "vm/vm_internal.h"

namespace {

constexpr uint8_t kTypeWith = kVMItemWith;  // a with-statement's item (8 bytes)

// What an item holds, for matching pops against pushes.
enum Cls : uint8_t { kScalar4, kScalar8, kValue, kString, kWith };

struct Item {
  uint8_t type;
  bool known;     // an int32 constant whose value is `value`
  int32_t value;
};
using Stack = std::vector<Item>;

Cls ClassOf(uint8_t type) {
  switch (type) {
    case VMT_DOUBLE:
    case VMT_LONG: return kScalar8;
    case VMT_VAR: return kValue;
    case VMT_STRING: return kString;
    case kTypeWith: return kWith;
    default: return kScalar4;
  }
}

int32_t SizeOf(uint8_t type) {
  static constexpr int32_t kSize[] = {4, 8, 16, 4, 8};
  return kSize[ClassOf(type)];
}

// The class of item an instruction's type code takes; false for codes that name no item.
bool ClassOfCode(uint32_t code, Cls* out) {
  switch (code) {
    case VMT_DOUBLE:
    case VMT_LONG: *out = kScalar8; return true;
    case VMT_FLOAT:
    case VMT_INT:
    case VMT_BOOL:
    case VMT_ENUM: *out = kScalar4; return true;
    case VMT_VAR: *out = kValue; return true;
    case VMT_STRING:
    case VMT_DEBUG_STRING: *out = kString; return true;
    default: return false;
  }
}

// The item type a push of type code `code` leaves.
uint8_t ItemOfCode(uint32_t code) {
  if (code == VMT_DEBUG_STRING) return VMT_STRING;
  if (code == VMT_ENUM) return VMT_INT;
  return static_cast<uint8_t>(code);
}

bool IsTypedSource(uint32_t code) {
  return code <= VMT_STRING;  // d f i l b v s
}

// Bounds on the work one block may ask for: deeper stacks or more joined state than
// this is no program a compiler writes.
constexpr size_t kMaxDepth = 16384;
constexpr size_t kMaxStoredItems = size_t{8} << 20;
constexpr uint64_t kMaxSteps = uint64_t{64} << 20;

// Variable-access target forms.
constexpr uint8_t kFormPlain = 1, kFormStruct = 2, kFormContainer = 3;

class Verifier {
public:
  Verifier(const uint8_t* code, int32_t size) : code_(code), size_(size) {}

  VMVerifyResult Run(int32_t entry);
  // Records the stack around the instruction at `offset` while Run walks (see VMStackShape).
  void Probe(int32_t offset, VMStackShape* out) {
    probeOffset_ = offset;
    probe_ = out;
  }
  bool Probed() const { return probed_; }

private:
  uint32_t Word(int32_t at) const { return LoadU(code_ + at); }
  int32_t IndexAt(int64_t at) const {
    if (at < 0 || at >= size_ || (at & 3)) return -1;
    return map_[static_cast<size_t>(at / 4)];
  }

  bool Refuse(const char* reason) {
    if (!failed_) {
      failed_ = true;
      failOffset_ = cur_;
      failReason_ = reason;
    }
    return false;
  }

  bool Push(Stack& s, uint8_t type, bool known = false, int32_t value = 0) {
    if (s.size() >= kMaxDepth) return Refuse("the stack grows deeper than any code needs");
    s.push_back(Item{type, known, value});
    if (s.size() > maxItems_) maxItems_ = s.size();
    return true;
  }
  bool Pop(Stack& s, Cls c, Item* out = nullptr) {
    if (s.empty()) return Refuse("pops more than the code pushed");
    if (ClassOf(s.back().type) != c) return Refuse("pops an item of another kind than was pushed");
    if (out) *out = s.back();
    s.pop_back();
    Lowered(s);
    return true;
  }
  void Lowered(const Stack& s) {
    if (s.size() < low_) low_ = s.size();
  }
  bool PopCode(Stack& s, uint32_t code) {
    Cls c;
    if (!ClassOfCode(code, &c)) return Refuse("pops an item of no type");
    return Pop(s, c);
  }
  // As the interpreter's typed pop into a value: codes that name no item take nothing.
  bool PopIfSized(Stack& s, uint32_t code) {
    Cls c;
    return ClassOfCode(code, &c) ? Pop(s, c) : true;
  }

  // The items covering `bytes` bytes below the top `skip` bytes: first (counted from the
  // bottom) and count. False when the bytes do not fall on item boundaries.
  bool Region(const Stack& s, int64_t skip, int64_t bytes, size_t* first, size_t* count) {
    size_t k = s.size();
    int64_t walked = 0;
    while (walked < skip && k > 0) walked += SizeOf(s[--k].type);
    if (walked != skip) return Refuse("moves stack bytes that are not whole items");
    const size_t end = k;
    walked = 0;
    while (walked < bytes && k > 0) walked += SizeOf(s[--k].type);
    if (walked != bytes) return Refuse("moves stack bytes that are not whole items");
    *first = k;
    *count = end - k;
    return true;
  }

  bool IsJoin(int32_t index) const { return joins_[static_cast<size_t>(index)] != 0; }
  bool Merge(int32_t targetOffset, const Stack& s);
  bool End(int32_t index, bool value);
  bool TakeReference(uint32_t word, const uint8_t* operand, bool hasOperand, Stack& s, int32_t index,
                     bool containers);
  bool Step(int32_t index, Stack& s, bool* next);
  bool StepPush(int32_t index, uint32_t word, Stack& s);
  bool StepPop(int32_t index, uint32_t word, Stack& s, bool* next);
  bool StepRotate(uint32_t word, Stack& s, bool* next);
  bool StepDup(uint32_t word, Stack& s, bool* next);
  bool StepConv(uint32_t word, Stack& s, bool* next);
  bool StepUnary(uint32_t word, uint32_t slot, Stack& s);
  bool StepCall(uint32_t word, Stack& s, bool* next);
  bool IsTryHook(int32_t function) {
    if (tryHook_ == -2 && !Function_Find("@@try_hook@@", &tryHook_)) tryHook_ = -1;
    return tryHook_ >= 0 && function == tryHook_;
  }
  // Catch or finally code at `offset` (-1: none): a join entered with one value.
  bool HandlerEntry(int32_t offset) {
    if (offset == -1) return true;
    const int32_t index = IndexAt(offset);
    if (index < 0) return true;  // never resumed at: the search refuses such a target
    joins_[static_cast<size_t>(index)] = 1;
    return Merge(offset, Stack{Item{VMT_VAR, false, 0}});
  }

  const uint8_t* code_;
  int32_t size_;
  std::vector<int32_t> map_;      // instruction index by word, -1 inside operands
  std::vector<int32_t> starts_;   // offset of each instruction
  std::vector<uint8_t> joins_;    // 1: a branch target (its state is kept)
  std::vector<Stack> states_;
  std::vector<uint8_t> hasState_;
  std::vector<uint8_t> queued_;
  std::vector<int32_t> work_;
  std::vector<uint8_t> form_;
  std::vector<uint8_t> facts_;
  size_t stored_ = 0;
  size_t maxItems_ = 1;           // a catch starts with one value
  uint64_t steps_ = 0;
  int32_t cur_ = 0;
  bool failed_ = false;
  int32_t failOffset_ = 0;
  const char* failReason_ = "";
  int32_t tryHook_ = -2;  // the try hook's builtin id, looked up once (-1: none)
  size_t low_ = 0;        // the fewest items the current step left on the stack
  int32_t probeOffset_ = -1;
  VMStackShape* probe_ = nullptr;
  bool probed_ = false;
};

bool Verifier::Merge(int32_t targetOffset, const Stack& s) {
  const int32_t t = IndexAt(targetOffset);
  if (t < 0) return Refuse("branch target is not an instruction");
  Stack& kept = states_[static_cast<size_t>(t)];
  if (!hasState_[static_cast<size_t>(t)]) {
    stored_ += s.size();
    if (stored_ > kMaxStoredItems) return Refuse("too many stack states to verify");
    kept = s;
    hasState_[static_cast<size_t>(t)] = 1;
  } else {
    if (kept.size() != s.size()) return Refuse("stack shapes disagree where paths join");
    bool changed = false;
    for (size_t k = 0; k < s.size(); ++k) {
      Item& a = kept[k];
      const Item& b = s[k];
      if (ClassOf(a.type) != ClassOf(b.type)) return Refuse("stack shapes disagree where paths join");
      if (a.known && (!b.known || a.value != b.value)) {
        a.known = false;
        changed = true;
      }
    }
    if (!changed) return true;
  }
  if (!queued_[static_cast<size_t>(t)]) {
    queued_[static_cast<size_t>(t)] = 1;
    work_.push_back(t);
  }
  return true;
}

// A path ends after instruction `index`: with a value on top (`value`) or not.
bool Verifier::End(int32_t index, bool value) {
  uint8_t& f = facts_[static_cast<size_t>(index)];
  if (!(f & kVerifyEndsRun)) {
    f |= kVerifyEndsRun | (value ? kVerifyEndValue : 0);
  } else if (!value) {
    f &= static_cast<uint8_t>(~kVerifyEndValue);
  }
  return true;
}

// Takes what a variable reference takes from the stack (array index, then instance
// target) and, with `containers`, the struct or container values its target names.
bool Verifier::TakeReference(uint32_t word, const uint8_t* operand, bool hasOperand, Stack& s, int32_t index,
                             bool containers) {
  int32_t target = VM_Immediate(word);
  bool known = true, fromStack = false;
  if (hasOperand) {
    const uint32_t bits = LoadU(operand);
    if (!(bits & 0x80000000u) && !Pop(s, kScalar4)) return false;
    if (!(bits & 0x20000000u)) {
      Item t{};
      if (!Pop(s, kScalar4, &t)) return false;
      target = t.value;
      known = t.known;
      fromStack = true;
    }
    if (bits & 0x40000000u) target = static_cast<int32_t>(static_cast<uint32_t>(target) + TARGET_INSTANCE_BASE);
  }
  if (!containers) return true;
  uint8_t form = kFormPlain;
  if (known && target == -9) form = kFormStruct;
  if (known && target == -10) form = kFormContainer;
  uint8_t& seen = form_[static_cast<size_t>(index)];
  if (seen && seen != form) return Refuse("a variable's target differs between paths");
  seen = form;
  if (form == kFormPlain && fromStack) facts_[static_cast<size_t>(index)] |= kVerifyStackTarget;
  if (form == kFormStruct) return Pop(s, kValue);
  if (form == kFormContainer) return Pop(s, kValue) && Pop(s, kValue);
  return true;
}

bool Verifier::StepPush(int32_t index, uint32_t word, Stack& s) {
  const uint32_t t1 = VM_Type1(word);
  const int32_t at = starts_[static_cast<size_t>(index)];
  const bool extra = (word & 0x40000000u) != 0;
  if (t1 == VMT_ENUM) return Push(s, VMT_INT, true, VM_Immediate(word));
  if (t1 == VMT_VAR) {
    if (!TakeReference(word, code_ + at + 4, extra, s, index, true)) return false;
    return Push(s, VMT_VAR);
  }
  if (!extra) return true;
  switch (t1) {
    case VMT_INT: return Push(s, VMT_INT, true, LoadI(code_ + at + 4));
    case VMT_DOUBLE:
    case VMT_FLOAT:
    case VMT_LONG:
    case VMT_BOOL:
    case VMT_STRING:
    case VMT_DEBUG_STRING: return Push(s, ItemOfCode(t1));
    default: return true;
  }
}

bool Verifier::StepRotate(uint32_t word, Stack& s, bool* next) {
  const int32_t size = VM_TypeSize(VM_Type2(word));
  const int32_t k = static_cast<int8_t>(word & 0xff) * 4;
  const int32_t move = static_cast<int8_t>((word >> 8) & 0xff) * 4;
  if (k < 0) {
    *next = false;  // refused at run time
    return true;
  }
  size_t topFirst, topCount, underFirst, underCount;
  if (!Region(s, 0, size, &topFirst, &topCount) || !Region(s, size, k, &underFirst, &underCount)) return false;
  // The top item(s) go under the k bytes below them.
  Stack moved(s.begin() + static_cast<ptrdiff_t>(topFirst), s.end());
  s.resize(topFirst);
  Lowered(s);
  if (underFirst < low_) low_ = underFirst;
  s.insert(s.begin() + static_cast<ptrdiff_t>(underFirst), moved.begin(), moved.end());
  if (move < 0) return Refuse("moves the stack pointer over bytes no instruction pushed");
  size_t dropFirst, dropCount;
  if (!Region(s, 0, move, &dropFirst, &dropCount)) return false;
  s.resize(dropFirst);
  Lowered(s);
  return true;
}

bool Verifier::StepPop(int32_t index, uint32_t word, Stack& s, bool* next) {
  const uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
  const bool extra = (word & 0x40000000u) != 0;
  const uint8_t* operand = code_ + starts_[static_cast<size_t>(index)] + 4;
  if (t1 == VMT_ENUM) return StepRotate(word, s, next);
  if (t1 != VMT_INT && t1 != VMT_VAR) {
    *next = false;  // "Instruction malformed" at run time, before anything moves
    return true;
  }
  // The value a pop stores, by type2: the types the interpreter turns into a value.
  auto storable = [](uint32_t t) {
    return t == VMT_DOUBLE || t == VMT_INT || t == VMT_LONG || t == VMT_BOOL || t == VMT_VAR || t == VMT_STRING;
  };
  if (VM_IsPopLocalWord(word)) {
    // The local fast path skips a stack target without reading it.
    const uint32_t bits = LoadU(operand);
    if (!(bits & 0x80000000u) && !Pop(s, kScalar4)) return false;
    if (!(bits & 0x20000000u) && !Pop(s, kScalar4)) return false;
    return Pop(s, kValue);
  }
  if (t1 == VMT_INT) {
    if (!storable(t2)) {
      *next = false;
      return true;
    }
    return PopCode(s, t2) && TakeReference(word, operand, extra, s, index, false);
  }
  if (!TakeReference(word, operand, extra, s, index, true)) return false;
  if (t2 == VMT_DELETE) return Push(s, VMT_VAR);  // the delete's bool
  if (t2 == VMT_UNSET) return true;
  if (!storable(t2)) {
    *next = false;
    return true;
  }
  return PopCode(s, t2);
}

bool Verifier::StepDup(uint32_t word, Stack& s, bool* next) {
  const uint32_t typeField = (word >> 16) & 0xff;
  if (typeField > VMT_STRING) return true;  // leaves the stack as it is
  const uint32_t imm = word & 0xffff;
  if ((imm & 0xff00u) && !(imm & 0x8000u)) {
    if (typeField != VMT_VAR) {
      *next = false;  // swap mode of anything but values ends the game
      return true;
    }
    // The top b values go under the next a: all values, so the shape stays.
    const size_t a = imm & 0xf, b = (imm >> 4) & 0xf;
    if (s.size() < a + b) return Refuse("pops more than the code pushed");
    for (size_t k = s.size() - a - b; k < s.size(); ++k)
      if (ClassOf(s[k].type) != kValue) return Refuse("pops an item of another kind than was pushed");
    return true;
  }
  const int64_t size = VM_TypeSize(typeField);
  const int64_t n = imm & 0x7fff;
  const bool deep = (imm & 0x8000u) != 0;
  const int64_t items = deep ? 1 : n + 1;
  size_t first, count;
  if (!Region(s, deep ? n * size : 0, items * size, &first, &count)) return false;
  for (size_t k = first; k < first + count; ++k) {
    const Cls c = ClassOf(s[k].type);
    const bool fits = typeField == VMT_VAR ? c == kValue
                      : typeField == VMT_STRING ? c == kString
                                                : (c == kScalar4 || c == kScalar8);
    if (!fits) return Refuse("copies an item of another kind than was pushed");
  }
  for (size_t k = first; k < first + count; ++k)
    if (!Push(s, s[k].type, s[k].known, s[k].value)) return false;
  return true;
}

bool Verifier::StepConv(uint32_t word, Stack& s, bool* next) {
  const uint32_t sub = (word >> 8) & 0xf, from = VM_Type1(word), to = VM_Type2(word);
  if (sub & 3) return PopIfSized(s, from) && Push(s, (sub & 1) ? VMT_BOOL : VMT_VAR);
  if (!IsTypedSource(from) || !IsTypedSource(to)) {
    *next = false;  // "DoConv :: Execution Error" before anything moves
    return true;
  }
  const Item top = s.empty() ? Item{VMT_INT, false, 0} : s.back();
  if (!PopCode(s, from) || !Push(s, static_cast<uint8_t>(to))) return false;
  // A constant int made a value stays known: the try hook's handler offsets arrive so.
  if (from == VMT_INT && to == VMT_VAR && top.known) {
    s.back().known = true;
    s.back().value = top.value;
  }
  return true;
}

bool Verifier::StepUnary(uint32_t word, uint32_t slot, Stack& s) {
  const uint32_t sub = (word >> 8) & 0xf, t = VM_Type1(word);
  if (sub == 1 || sub == 2) {
    const bool toBool = slot == 18 && sub == 1;  // logical not
    return PopIfSized(s, t) && Push(s, toBool ? VMT_BOOL : VMT_VAR);
  }
  switch (t) {
    case VMT_DOUBLE:
    case VMT_FLOAT:
    case VMT_INT:
    case VMT_LONG:
    case VMT_BOOL:
      // In place: the item keeps its size, its constant is gone.
      return PopCode(s, t) && Push(s, static_cast<uint8_t>(t));
    case VMT_STRING:
    case VMT_VAR: return PopCode(s, t) && Push(s, VMT_VAR);
    default: return true;
  }
}

bool Verifier::StepCall(uint32_t word, Stack& s, bool* next) {
  const uint32_t t1 = VM_Type1(word);
  const int32_t argc = VM_Immediate(word);
  if (argc < 0 || (t1 != VMT_INT && t1 != VMT_VAR)) {
    *next = false;  // refused at run time before anything moves
    return true;
  }
  if (t1 == VMT_VAR && (!Pop(s, kValue) || !Pop(s, kValue))) return false;  // function, self
  if (t1 == VMT_INT && argc == 2 && s.size() >= 2 && IsTryHook(LoadI(code_ + cur_ + 4))) {
    // try_hook(catch, finally): the handler code is entered by a throw, with the
    // exception value as its only item.
    for (size_t k = 1; k <= 2; ++k)
      if (s[s.size() - k].known && !HandlerEntry(s[s.size() - k].value)) return false;
  }
  for (int32_t k = 0; k < argc; ++k)
    if (!Pop(s, kValue)) return false;
  return Push(s, VMT_VAR);
}

bool Verifier::Step(int32_t index, Stack& s, bool* next) {
  const int32_t at = starts_[static_cast<size_t>(index)];
  cur_ = at;
  const uint32_t word = Word(at);
  const uint32_t opcode = VM_Opcode(word), slot = opcode & 0x1f;
  const uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
  const int64_t target = int64_t{at} + int64_t{VM_BranchWords(word)} * 4;
  const int32_t after = at + 4 + VM_ExecOperandSize(word);
  *next = true;
  auto jump = [&](const Stack& state) {
    if (target == size_) return End(index, !state.empty() && state.back().type == VMT_VAR);
    return Merge(static_cast<int32_t>(target), state);
  };
  bool ok = true;
  switch (slot) {
    case 0: ok = StepPush(index, word, s); break;
    case 1:
    case 2:
    case 3: ok = Push(s, VMT_VAR); break;
    case 4: ok = Push(s, VMT_INT, true, VM_Immediate(word)); break;
    case 5: ok = StepPop(index, word, s, next); break;
    case 6: ok = StepDup(word, s, next); break;
    case 7: ok = StepConv(word, s, next); break;
    case 17:
    case 18: ok = StepUnary(word, slot, s); break;
    case 21: {
      const uint32_t kind = (word >> 8) & 0xf;
      if (kind >= 7) {
        ok = PopIfSized(s, t1) && PopIfSized(s, t2) && Push(s, VMT_BOOL);
      } else if (!IsTypedSource(t1) || !IsTypedSource(t2)) {
        *next = false;
      } else {
        ok = PopCode(s, t1) && PopCode(s, t2) && Push(s, VMT_BOOL);
      }
      break;
    }
    case 22:
      *next = false;
      ok = jump(s);
      break;
    case 23:
    case 24: ok = Pop(s, kScalar4) && jump(s); break;
    case 25: ok = StepCall(word, s, next); break;
    case 26:
      if (word & 0x00800000u) {
        ok = Pop(s, kValue) && Push(s, kTypeWith) && jump(s);  // a struct target
      } else {
        ok = Pop(s, kScalar4) && Push(s, kTypeWith) && jump(s);
      }
      break;
    case 27:
      if (s.empty() || s.back().type != kTypeWith) {
        ok = Refuse("leaves a with-statement that is not open");
      } else if (((word >> 16) & 0xff) == 0xf0) {
        s.pop_back();
      } else {
        ok = jump(s);
        s.pop_back();
      }
      Lowered(s);
      break;
    case 28:
      // The returned item; at the outermost level the interpreter makes it a value.
      if (t1 != VMT_ENUM && VM_TypeSize(t1) > 0) ok = PopCode(s, t1);
      if (ok) End(index, true);
      *next = false;
      break;
    case 29:
      End(index, !s.empty() && s.back().type == VMT_VAR);
      *next = false;
      break;
    case 30:
    case 31:
      if (opcode == 0xff) break;  // a break word
      switch (t1) {
        case VMT_DOUBLE:
        case VMT_LONG:
        case VMT_FLOAT:
        case VMT_INT:
        case VMT_BOOL:
        case VMT_STRING:
        case VMT_VAR: ok = PopCode(s, t1); break;
        default: break;
      }
      break;
    default: {
      // The binary arithmetic and bitwise family.
      const int result = VM_ArithResultType(word);
      if (result < 0) {
        *next = false;  // the pair is refused at run time before anything moves
      } else if (result == VMT_VAR && VM_ArithScriptMode(word)) {
        ok = PopIfSized(s, t1) && PopIfSized(s, t2) && Push(s, VMT_VAR);
      } else {
        ok = PopCode(s, t1) && PopCode(s, t2) && Push(s, static_cast<uint8_t>(result));
      }
      break;
    }
  }
  if (ok && *next && after >= size_) {
    End(index, !s.empty() && s.back().type == VMT_VAR);
    *next = false;
  }
  return ok;
}

VMVerifyResult Verifier::Run(int32_t entry) {
  VMVerifyResult r;
  // Instruction starts (the pre-decode has checked that every operand fits).
  map_.assign(static_cast<size_t>(size_ / 4) + 1, -1);
  for (int32_t at = 0; at + 4 <= size_;) {
    map_[static_cast<size_t>(at / 4)] = static_cast<int32_t>(starts_.size());
    starts_.push_back(at);
    at += 4 + VM_ExecOperandSize(Word(at));
  }
  const size_t count = starts_.size();
  // Join points: the entry and every branch target inside the block.
  joins_.assign(count, 0);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t word = Word(starts_[i]);
    const uint32_t slot = VM_Opcode(word) & 0x1f;
    const bool branches = (slot >= 22 && slot <= 24) || slot == 26 || (slot == 27 && ((word >> 16) & 0xff) != 0xf0);
    if (!branches) continue;
    const int32_t t = IndexAt(int64_t{starts_[i]} + int64_t{VM_BranchWords(word)} * 4);
    if (t >= 0) joins_[static_cast<size_t>(t)] = 1;
  }
  states_.resize(count);
  hasState_.assign(count, 0);
  queued_.assign(count, 0);
  form_.assign(count, 0);
  facts_.assign(count, 0);
  cur_ = entry;
  if (IndexAt(entry) < 0) {
    Refuse("the entry is not an instruction");
  } else {
    joins_[static_cast<size_t>(IndexAt(entry))] = 1;
    Merge(entry, Stack());
  }
  Stack s;
  while (!failed_ && !work_.empty()) {
    int32_t i = work_.back();
    work_.pop_back();
    queued_[static_cast<size_t>(i)] = 0;
    s = states_[static_cast<size_t>(i)];
    for (;;) {
      if (++steps_ > kMaxSteps) {
        Refuse("too many paths to verify");
        break;
      }
      facts_[static_cast<size_t>(i)] |= kVerifyReached;
      bool next = false;
      if (probe_ && !probed_ && starts_[static_cast<size_t>(i)] == probeOffset_) {
        // The first visit shows the shape: every later one has the same kinds.
        probed_ = true;
        for (const Item& item : s) probe_->before.push_back(item.type);
        low_ = s.size();
        const bool ok = Step(i, s, &next);
        if (ok) {
          for (const Item& item : s) probe_->after.push_back(item.type);
          size_t same = 0;
          while (same < probe_->before.size() && same < probe_->after.size() &&
                 ClassOf(probe_->before[same]) == ClassOf(probe_->after[same]))
            ++same;
          probe_->kept = std::min(low_, same);
        }
        if (!ok || !next) break;
      } else if (!Step(i, s, &next) || !next) {
        break;
      }
      const int32_t at = starts_[static_cast<size_t>(i)];
      const int32_t following = IndexAt(int64_t{at} + 4 + VM_ExecOperandSize(Word(at)));
      if (following < 0) break;
      if (IsJoin(following)) {
        Merge(starts_[static_cast<size_t>(following)], s);
        break;
      }
      i = following;
    }
  }
  if (failed_) {
    r.offset = failOffset_;
    r.reason = failReason_;
    return r;
  }
  r.ok = true;
  r.facts = std::move(facts_);
  // Items are 16 bytes at most; counting each as a whole value keeps this a bound
  // without summing sizes at every step.
  r.maxStack = static_cast<int32_t>(maxItems_ * 16);
  return r;
}

}  // namespace

bool VM_StackShapeAt(const uint8_t* code, int32_t size, int32_t entry, int32_t offset, VMStackShape* out) {
  *out = VMStackShape{};
  if (!code || size <= 0 || (size & 3)) return false;
  Verifier v(code, size);
  v.Probe(offset, out);
  return v.Run(entry).ok && v.Probed();
}

VMVerifyResult VM_Verify(const uint8_t* code, int32_t size, int32_t entry) {
  if (!code || size <= 0 || (size & 3)) {
    VMVerifyResult r;
    r.reason = "no code";
    return r;
  }
  return Verifier(code, size).Run(entry);
}
