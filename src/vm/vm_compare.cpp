// Comparison (set) and conversion (conv) opcodes.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/builtins.h"
#include "data/math_core.h"
#include "data/string_convert.h"
#include "scriptobj/js_object.h"
#include "vm/vm_internal.h"
#include "vm/vm_string_items.h"

namespace {

// A resolved comparison operand: 'd' double, 'i' int32, 'l' int64, 'b' bool, 's' text,
// 'g' undefined (the generic type).
struct CmpOperand {
  // Zero marks an item type ResolveCmp has no case for; CompareTyped pairs it with nothing, so
  // only kind 4 holds for it.
  char t = 0;
  double d = 0;
  // Carries the number of 'i', 'l' and 'b', and the low payload word of 'g'; d is filled for 't'
  // equal to 'd' alone.
  int64_t l = 0;
  // Borrowed, not owned: it points into the text of the item or value on the stack, so that
  // operand must not be released while this is in use. Null stands for a missing text.
  const char* s = nullptr;
};

// Reads the operand in place and takes no reference. `top` does nothing but pick the error
// message, and false is returned only after VM_Error has been called.
bool ResolveCmp(uint32_t type, const uint8_t* p, bool top, CmpOperand* o) {
  switch (type) {
    case VMT_DOUBLE: o->t = 'd'; o->d = LoadD(p); return true;
    case VMT_FLOAT: o->t = 'd'; o->d = LoadF(p); return true;
    case VMT_INT: o->t = 'i'; o->l = LoadI(p); return true;
    case VMT_LONG: o->t = 'l'; o->l = LoadL(p); return true;
    case VMT_BOOL: o->t = 'b'; o->l = LoadI(p); return true;
    case VMT_STRING: {
      RefString* s = VMStr_Get(LoadU(p));
      o->t = 's';
      o->s = s ? s->text : nullptr;
      return true;
    }
    case VMT_VAR: {
      const RValue v = LoadV(p);
      switch (v.Kind()) {
        case VALUE_NUMBER:
        // A bool inside a value becomes 'd', not 'b'. Compared with a text it therefore goes
        // through String_ToReal, while a bool item goes through String_ToBool.
        case VALUE_BOOL: o->t = 'd'; o->d = v.real; return true;
        case VALUE_STRING: o->t = 's'; o->s = v.str ? v.str->text : nullptr; return true;
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_OBJECT:
        case VALUE_INT32: {
          // These compare by the first 4 bytes of their payload.
          int32_t low;
          std::memcpy(&low, &v.bits, 4);
          o->t = 'i';
          o->l = low;
          return true;
        }
        case VALUE_INT64: o->t = 'l'; o->l = v.v64; return true;
        case VALUE_UNDEFINED: {
          int32_t low;
          std::memcpy(&low, &v.bits, 4);
          o->t = 'g';
          o->l = low;
          return true;
        }
        // Null and unset values have no case above, so they end in the error below.
        default: break;
      }
      VM_Error(top ? "DoSet :1: Malformed variable" : "DoSet :2: Malformed variable");
      return false;
    }
    default: o->t = 0; return true;
  }
}

double AsDouble(const CmpOperand& o) { return o.t == 'd' ? o.d : static_cast<double>(o.l); }
bool IsNum(char t) { return t == 'd' || t == 'i' || t == 'l' || t == 'b'; }

bool ByDifference(int kind, double diff) { return VM_ByDifference(kind, diff, MathEpsilon); }

// `order` is the sign of left against right. The kinds are 1 <, 2 <=, 3 ==, 4 !=, 5 >= and 6 >, so
// order -1 satisfies 1, 2 and 4, and order 0 satisfies 2, 3 and 5.
bool ByOrder(int kind, int order) {
  switch (kind) {
    case 1: return order < 0;
    case 2: return order <= 0;
    case 3: return order == 0;
    case 4: return order != 0;
    case 5: return order >= 0;
    case 6: return order > 0;
    default: return false;
  }
}

// The pairs are tried in a fixed order. Text with a bool item must come before text with a number,
// because IsNum also accepts 'b' and would send the pair to the real conversion.
bool CompareTyped(int kind, const CmpOperand& L, const CmpOperand& R) {
  const bool ordering = kind != 3 && kind != 4;
  if (IsNum(L.t) && IsNum(R.t)) {
    double diff = AsDouble(L) - AsDouble(R);
    // Two infinities of the same sign subtract to NaN although they are equal, so the difference
    // becomes 0. Opposite signs give an infinite difference and need no help, and a NaN operand
    // keeps its NaN because both sides must be infinite here.
    if (std::isnan(diff) && std::isinf(AsDouble(L)) && std::isinf(AsDouble(R))) diff = 0;
    return ByDifference(kind, diff);
  }
  if (L.t == 's' && R.t == 's') {
    // A missing text equals the empty text.
    const unsigned char* a = reinterpret_cast<const unsigned char*>(L.s ? L.s : "");
    const unsigned char* b = reinterpret_cast<const unsigned char*>(R.s ? R.s : "");
    // strcmp orders by unsigned byte value, not by language rules: "Z" (90) comes before "a" (97).
    return ByOrder(kind, std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)));
  }
  if ((L.t == 's' && R.t == 'b') || (L.t == 'b' && R.t == 's')) {
    const CmpOperand& s = L.t == 's' ? L : R;
    bool failed = false;
    const int64_t text = String_ToBool(s.s ? s.s : "", ordering, &failed) ? 1 : 0;
    // In an equality test a text that is no bool is simply unequal. An ordering test goes on with
    // whatever the conversion returned.
    if (failed && !ordering) return kind == 4;
    // The converted text goes back to its own side, so the order keeps its direction: a left text
    // that converts to 1 against a false bool gives order 1, and kinds 4, 5 and 6 hold.
    const int64_t a = L.t == 's' ? text : L.l, b = R.t == 's' ? text : R.l;
    return ByOrder(kind, a < b ? -1 : a > b ? 1 : 0);
  }
  if ((L.t == 's' && IsNum(R.t)) || (IsNum(L.t) && R.t == 's')) {
    const CmpOperand& s = L.t == 's' ? L : R;
    bool failed = false;
    const double text = String_ToReal(s.s ? s.s : "", ordering, &failed);
    // Unlike the bool case, a failed conversion settles the ordering kinds too: they are all
    // false.
    if (failed) return kind == 4;
    const double a = L.t == 's' ? text : AsDouble(L), b = R.t == 's' ? text : AsDouble(R);
    return ByDifference(kind, a - b);
  }
  // Both l fields came from an int32, so the 64-bit subtraction cannot overflow.
  if (L.t == 'g' && R.t == 'g') return ByDifference(kind, static_cast<double>(L.l - R.l));
  // Operands of unrelated types, such as undefined and a number, are unequal and have no order:
  // every kind but 4 is false.
  return kind == 4;
}

// Handles kinds 7 to 15. Branches that report an error leave `result` false and still run down to
// the shared end, where both operands are freed and one 4-byte bool is pushed.
uint8_t* ScriptCompare(int kind, uint32_t word, uint8_t* sp) {
  RValue right, left;
  // The right operand was pushed last, so it lies on top and is popped first.
  sp = VM_PopTyped(&right, VM_Type1(word), sp);
  sp = VM_PopTyped(&left, VM_Type2(word), sp);
  bool result = false;
  const bool leftUnset = left.Kind() == VALUE_UNSET, rightUnset = right.Kind() == VALUE_UNSET;
  if (kind >= 7 && kind <= 10) {
    if (leftUnset || rightUnset) {
      VM_ThrowError("ReferenceError", "could not find lhs variable on assignment");
    } else {
      // One less-than test serves four operators by swapping operands and negating: 7 is <, 8 is
      // >, 9 is <= and 10 is >=. For 2 <= 3, kind 9 asks whether 3 < 2, gets 0, and 0 is what it
      // counts as true.
      const int r = (kind == 7 || kind == 10) ? VMJS_LessThan(&left, &right) : VMJS_LessThan(&right, &left);
      // A negative answer means neither yes nor no, and then all four kinds are false, including
      // the negated 9 and 10.
      if (r >= 0) result = (kind == 7 || kind == 8) ? r == 1 : r == 0;
    }
  } else if (kind == 11) {
    if (leftUnset) {
      VM_ThrowError("ReferenceError", "could not find variable before 'in'");
    } else if (rightUnset) {
      VM_ThrowError("ReferenceError", "could not find variable after 'in'");
    } else if (right.Kind() != VALUE_OBJECT) {
      VM_ThrowError("TypeError", "right-hand side of in operator must be an object");
    } else {
      // name in object: an own or inherited property of that name.
      std::string name;
      // A null object, or a left operand that gives no name, leaves the result false.
      if (right.obj && VMJS_ToString(&left, &name)) {
        RValue found;
        JS_GetProperty(right.obj, &found, name.c_str());
        result = found.Kind() != VALUE_UNSET;
        RValue_Free(&found);
      }
    }
  } else if (kind == 12 || kind == 13) {
    if (leftUnset) {
      VM_ThrowError("ReferenceError", "could not find variable before comparison");
    } else if (rightUnset) {
      VM_ThrowError("ReferenceError", "could not find variable after comparison");
    } else {
      // Kind 12 is equality; kind 13 flips the answer.
      result = VMJS_AbstractEquals(&left, &right) != (kind == 13);
    }
  } else {
    // Only 14 (strictly equal) and 15 (its negation) reach this branch, since the kind is four
    // bits wide and DoSet handles those below 7.
    if (leftUnset) {
      VM_ThrowError("ReferenceError", "could not find variable before '==='/'!=='");
    } else if (rightUnset) {
      VM_ThrowError("ReferenceError", "could not find variable after '==='/'!=='");
    } else {
      result = VMJS_StrictEquals(&left, &right) != (kind == 15);
    }
  }
  RValue_Free(&left);
  RValue_Free(&right);
  sp -= 4;
  StoreI(sp, result ? 1 : 0);
  return sp;
}

}  // namespace

// Compares the two topmost items, right at sp and left just above it in memory, and replaces them
// with a 4-byte bool. On an error path here sp comes back unchanged with both items still in
// place.
uint8_t* DoSet(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* vm) {
  const int kind = static_cast<int>((word >> 8) & 0xf);
  if (kind >= 7) return ScriptCompare(kind, word, sp);
  const uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
  const int32_t s1 = VM_TypeSize(t1), s2 = VM_TypeSize(t2);
  // Only the item types (d f i l b v s) compare; any other code names nothing on the stack.
  if (t1 > VMT_STRING || t2 > VMT_STRING || sp + s1 + s2 > VM_StackBase(vm)) {
    VM_Error("DoSet :: Execution Error");
    return sp;
  }
  CmpOperand R, L;
  // The right operand is resolved first, and a failure there skips the left one, so one call
  // reports at most one malformed operand.
  if (!ResolveCmp(t1, sp, true, &R) || !ResolveCmp(t2, sp + s1, false, &L)) return sp;
  const bool result = CompareTyped(kind, L, R);
  // Checked after the compare because converting a text can end the run; nothing has been released
  // or overwritten by then.
  if (vm->stopped) return sp;
  // Released only now: the resolved operands point into these texts while CompareTyped reads them.
  VM_FreeTyped(t1, sp);
  VM_FreeTyped(t2, sp + s1);
  // The bool takes the last 4 bytes of the space both items held. Two 16-byte values give sp + 28,
  // the same place CompareVV uses.
  sp += s1 + s2 - 4;
  StoreI(sp, result ? 1 : 0);
  return sp;
}

// ---- typed comparisons the pre-decode picks ------------------------------------------------------
// Number pairs known from the word: a value operand is taken only when it is a plain
// number; anything else goes the general way.
namespace {

// `at` overlaps the left operand, so both numbers must be loaded before the call; passing them by
// value ensures that.
inline uint8_t* PlaceCompare(uint8_t* at, int kind, double l, double r) {
  StoreI(at, VM_CompareNumbers(kind, l, r, MathEpsilon) ? 1 : 0);
  return at;
}

inline int KindOf(uint32_t word) { return static_cast<int>((word >> 8) & 0xf); }

// Falls back to DoSet with sp untouched when either side is no plain number. Plain numbers hold no
// reference, so the fast way releases nothing. The result offset here and below is both sizes less
// 4: 16 + 16 - 4 = 28.
uint8_t* CompareVV(uint32_t w, uint8_t* sp, const uint8_t* o, VMExec* vm) {
  double r, l;
  if (!VM_PlainNumberAt(sp, &r) || !VM_PlainNumberAt(sp + 16, &l)) return DoSet(w, sp, o, vm);
  return PlaceCompare(sp + 28, KindOf(w), l, r);
}
// The right int fills 4 bytes, so the left value starts at sp + 4 and the result lands at 4 + 16 -
// 4 = 16. An int32 widens to double exactly.
uint8_t* CompareIV(uint32_t w, uint8_t* sp, const uint8_t* o, VMExec* vm) {  // int on top
  double l;
  if (!VM_PlainNumberAt(sp + 4, &l)) return DoSet(w, sp, o, vm);
  return PlaceCompare(sp + 16, KindOf(w), l, LoadI(sp));
}
uint8_t* CompareVI(uint32_t w, uint8_t* sp, const uint8_t* o, VMExec* vm) {  // value on top
  double r;
  if (!VM_PlainNumberAt(sp, &r)) return DoSet(w, sp, o, vm);
  return PlaceCompare(sp + 16, KindOf(w), LoadI(sp + 16), r);
}
// The right double fills 8 bytes: the left value starts at sp + 8 and the result goes to 8 + 16 -
// 4 = 20.
uint8_t* CompareDV(uint32_t w, uint8_t* sp, const uint8_t* o, VMExec* vm) {  // double on top
  double l;
  if (!VM_PlainNumberAt(sp + 8, &l)) return DoSet(w, sp, o, vm);
  return PlaceCompare(sp + 20, KindOf(w), l, LoadD(sp));
}
uint8_t* CompareVD(uint32_t w, uint8_t* sp, const uint8_t* o, VMExec* vm) {  // value on top
  double r;
  if (!VM_PlainNumberAt(sp, &r)) return DoSet(w, sp, o, vm);
  return PlaceCompare(sp + 20, KindOf(w), LoadD(sp + 16), r);
}
// The types in the word already prove both items are numbers, so there is no check and no
// fallback.
uint8_t* CompareDD(uint32_t w, uint8_t* sp, const uint8_t*, VMExec*) {
  return PlaceCompare(sp + 12, KindOf(w), LoadD(sp + 8), LoadD(sp));
}
uint8_t* CompareII(uint32_t w, uint8_t* sp, const uint8_t*, VMExec*) {
  return PlaceCompare(sp + 4, KindOf(w), LoadI(sp + 4), LoadI(sp));
}

}  // namespace

// Picks a handler from the instruction word alone, before any operand exists, so handlers with a
// value operand must still check its kind at run time. Type 1 is the top (right) item. Null means
// no typed form fits.
VMHandler VM_TypedCompareHandler(uint32_t word) {
  const int kind = KindOf(word);
  // Kind 0 and the script kinds from 7 up have no number-only form.
  if (kind < 1 || kind > 6) return nullptr;
  const uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
  if (t1 == VMT_VAR && t2 == VMT_VAR) return CompareVV;
  if (t1 == VMT_INT && t2 == VMT_VAR) return CompareIV;
  if (t1 == VMT_VAR && t2 == VMT_INT) return CompareVI;
  if (t1 == VMT_DOUBLE && t2 == VMT_VAR) return CompareDV;
  if (t1 == VMT_VAR && t2 == VMT_DOUBLE) return CompareVD;
  if (t1 == VMT_DOUBLE && t2 == VMT_DOUBLE) return CompareDD;
  if (t1 == VMT_INT && t2 == VMT_INT) return CompareII;
  return nullptr;
}

// ---- conversion -----------------------------------------------------------------------------------
namespace {

uint32_t StringItem(const char* text) { return VMStr_NewText(text); }

uint32_t NumberString(const char* fmt, double d) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, fmt, d);
  return StringItem(buffer);
}

// Writes the destination item where the source item (oldSize bytes) was.
uint8_t* WriteItem(uint8_t* sp, int32_t oldSize, uint32_t to, double d, int64_t l, uint32_t s, const RValue* v) {
  // The stack grows down and the item's upper end stays put, so sp moves by the size difference:
  // int to value is 4 - 16, 12 bytes down; value to int is 12 bytes up. Only the argument matching
  // `to` is read, so `v` may be null for any target but VMT_VAR.
  const int32_t newSize = VM_TypeSize(to);
  sp += oldSize - newSize;
  switch (to) {
    case VMT_DOUBLE: StoreD(sp, d); break;
    case VMT_FLOAT: StoreF(sp, static_cast<float>(d)); break;
    case VMT_INT:
    case VMT_BOOL: StoreI(sp, static_cast<int32_t>(l)); break;
    case VMT_LONG: StoreL(sp, l); break;
    case VMT_STRING: StoreI(sp, static_cast<int32_t>(s)); break;
    case VMT_VAR: StoreV(sp, *v); break;
    default: break;
  }
  return sp;
}

int64_t TruncToInt64(double d) { return VM_TruncToInt64(d); }

}  // namespace

uint8_t* DoConvIntToVar(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) {
  RValue v;
  // Every int32 has an exact double, so the value loses nothing.
  RValue_MakeReal(&v, LoadI(sp));
  sp -= 12;
  StoreV(sp, v);
  return sp;
}

// conv.v.i of a plain number and conv.s.v (the item's reference moves into the value):
// the two conversions every loop counter and every text constant goes through.
namespace {

uint8_t* ConvVarToInt(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  // The whole kind word is compared, without a mask, so a word with any extra bit also takes the
  // general way.
  if (LoadU(sp + 12) != VALUE_NUMBER) return DoConv(word, sp, operand, vm);
  // Goes through int64 and keeps the low 32 bits, as DoConv does: 4294967301.7 becomes 4294967301,
  // then 5.
  const int32_t i = static_cast<int32_t>(static_cast<uint32_t>(TruncToInt64(LoadD(sp))));
  // The int overwrites the value's kind word, its last 4 bytes, so kind and number must have been
  // read already.
  StoreI(sp + 12, i);
  return sp + 12;
}

uint8_t* ConvStringToVar(uint32_t, uint8_t* sp, const uint8_t*, VMExec* vm) {
  RefString* s = VMStrings_Take(LoadU(sp));
  // Leaves before sp moves, so a failed take does not put a value on the stack.
  if (vm->stopped) return sp;
  RValue v;
  // Clears all 8 payload bytes first, so none stay unset where a pointer is narrower than that.
  v.bits = 0;
  v.str = s;
  v.flags = 0;
  v.kind = VALUE_STRING;
  sp -= 12;
  StoreV(sp, v);
  return sp;
}

}  // namespace

VMHandler VM_TypedConvHandler(uint32_t word) {
  // A nonzero sub-code asks for a script conversion, or is otherwise left to DoConv.
  if ((word & 0x0f00u) != 0) return nullptr;
  const uint32_t from = VM_Type1(word), to = VM_Type2(word);
  if (from == VMT_INT && to == VMT_VAR) return DoConvIntToVar;
  if (from == VMT_VAR && to == VMT_INT) return ConvVarToInt;
  if (from == VMT_STRING && to == VMT_VAR) return ConvStringToVar;
  return nullptr;
}

// With sub-bit 1 or 2 set, converts by script rules. Otherwise it works in three steps: reduce the
// source to a typed number or text, convert that into the one output variable the target uses, and
// let WriteItem put it where the source was.
uint8_t* DoConv(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* vm) {
  const uint32_t sub = (word >> 8) & 0xf;
  uint32_t from = VM_Type1(word);
  const uint32_t to = VM_Type2(word);
  // Bit 1 asks for a bool and bit 2 for a number; with both set, bool wins because it is tested
  // first.
  if (sub & 3) {
    RValue v;
    sp = VM_PopTyped(&v, from, sp);
    // The operand is already popped and nothing is pushed in its place on this path.
    if (v.Kind() == VALUE_UNSET) {
      VM_ThrowError("ReferenceError", "could not find lhs variable on conv");
      return sp;
    }
    if (sub & 1) {
      const bool b = VMJS_ToBoolean(&v);
      RValue_Free(&v);
      sp -= 4;
      StoreI(sp, b ? 1 : 0);
      return sp;
    }
    double d = 0;
    if (!VMJS_ToNumber(&v, &d)) VM_ThrowError("TypeError", "DoConv - could not convert expr to a number");
    RValue_Free(&v);
    RValue n;
    RValue_MakeReal(&n, d);
    sp -= 16;
    StoreV(sp, n);
    return sp;
  }

  // Taken before `from` is rewritten below: a value holding an int32 turns into VMT_INT but still
  // fills 16 bytes, and WriteItem needs that size.
  const int32_t oldSize = VM_TypeSize(from);
  if (oldSize == 0 || VM_TypeSize(to) == 0 || sp + oldSize > VM_StackBase(vm)) {
    VM_Error("DoConv :: Execution Error");
    return sp;
  }
  // A value source resolves to the typed source its kind stands for.
  double d = 0;
  int64_t l = 0;
  const char* text = nullptr;
  RValue src{};
  bool fromValue = false;
  if (from == VMT_VAR) {
    // A plain copy that adds no reference. The stack cell and `src` share one, which must be moved
    // or freed exactly once.
    src = LoadV(sp);
    fromValue = true;
    switch (src.kind) {
      case VALUE_NUMBER:
      // A bool in a value is treated as a double, so true becomes the text "1", whereas a bool
      // item becomes "true".
      case VALUE_BOOL: from = VMT_DOUBLE; d = src.real; break;
      case VALUE_STRING: from = VMT_STRING; text = src.str ? src.str->text : nullptr; break;
      case VALUE_INT32: from = VMT_INT; l = src.v32; break;
      case VALUE_INT64: from = VMT_LONG; l = src.v64; break;
      case VALUE_UNDEFINED:
      case VALUE_NULL:
        // Undefined and null convert to nothing but a bool, which is true when the low 4 payload
        // bytes are nonzero.
        if (to != VMT_BOOL) {
          VM_Error("DoConv :1: illegal undefined/null use");
          return sp;
        }
        {
          int32_t low;
          std::memcpy(&low, &src.bits, 4);
          return WriteItem(sp, 16, VMT_BOOL, 0, low != 0 ? 1 : 0, 0, nullptr);
        }
      case VALUE_PTR: VM_Error("DoConv :1: illegal pointer use"); return sp;
      case VALUE_ARRAY: VM_Error("DoConv :1: illegal array use"); return sp;
      case VALUE_UNSET: VM_Error("DoConv :1: Could not find variable"); return sp;
      // VALUE_OBJECT has no case here, so an object also ends in this error.
      default: VM_Error("DoConv :1: Malformed variable"); return sp;
    }
  } else {
    switch (from) {
      case VMT_DOUBLE: d = LoadD(sp); break;
      case VMT_FLOAT: d = LoadF(sp); break;
      case VMT_INT:
      case VMT_BOOL: l = LoadI(sp); break;
      case VMT_LONG: l = LoadL(sp); break;
      case VMT_STRING: {
        RefString* s = VMStr_Get(LoadU(sp));
        text = s ? s->text : nullptr;
        break;
      }
      default: VM_Error("DoConv :: Execution Error"); return sp;
    }
  }
  // Guards the string lookup above; the other failures have already returned.
  if (vm->stopped) return sp;

  RValue out{};
  uint32_t outString = 0;
  double od = 0;
  int64_t ol = 0;
  // `from` can no longer be VMT_VAR, as each value kind was either mapped to a typed source or
  // refused.
  switch (from) {
    case VMT_DOUBLE:
    case VMT_FLOAT:
      switch (to) {
        case VMT_DOUBLE:
        case VMT_FLOAT: od = d; break;
        case VMT_INT: ol = static_cast<int32_t>(static_cast<uint32_t>(TruncToInt64(d))); break;
        case VMT_LONG: ol = TruncToInt64(d); break;
        // The threshold is 0.5, not zero: 0.5 and -1 give false, 0.6 gives true.
        case VMT_BOOL: ol = d > 0.5 ? 1 : 0; break;
        // A value source is kept as it was, so a bool value stays a bool instead of turning into a
        // number.
        case VMT_VAR: RValue_MakeReal(&out, d); if (fromValue) out = src; break;
        // %g keeps six significant digits: 1234567 becomes "1.23457e+06".
        case VMT_STRING: outString = NumberString("%g", d); break;
        default: VM_Error("DoConv :: Execution Error"); return sp;
      }
      break;
    case VMT_INT:
      switch (to) {
        case VMT_DOUBLE:
        case VMT_FLOAT: od = static_cast<double>(l); break;
        case VMT_INT:
        case VMT_LONG: ol = l; break;
        // Negative ints are false, unlike a bool item, where any nonzero counts as true.
        case VMT_BOOL: ol = l > 0 ? 1 : 0; break;
        // An int32 value keeps its kind, but an int item becomes a real number, as in
        // DoConvIntToVar.
        case VMT_VAR: if (fromValue) out = src; else RValue_MakeReal(&out, static_cast<double>(l)); break;
        case VMT_STRING: {
          char b[32];
          std::snprintf(b, sizeof b, "%d", static_cast<int>(l));
          outString = StringItem(b);
          break;
        }
        default: VM_Error("DoConv :: Execution Error"); return sp;
      }
      break;
    case VMT_LONG:
      switch (to) {
        case VMT_DOUBLE:
        case VMT_FLOAT: od = static_cast<double>(l); break;
        // Keeps the low 32 bits: 4294967297 becomes 1.
        case VMT_INT: ol = static_cast<int32_t>(static_cast<uint32_t>(l)); break;
        case VMT_LONG: ol = l; break;
        case VMT_BOOL: ol = l > 0 ? 1 : 0; break;
        case VMT_VAR: RValue_MakeInt64(&out, l); break;
        case VMT_STRING: {
          char b[32];
          std::snprintf(b, sizeof b, "%lld", static_cast<long long>(l));
          outString = StringItem(b);
          break;
        }
        default: VM_Error("DoConv :: Execution Error"); return sp;
      }
      break;
    case VMT_BOOL:
      switch (to) {
        case VMT_DOUBLE:
        case VMT_FLOAT: od = l != 0 ? 1.0 : 0.0; break;
        case VMT_INT:
        case VMT_LONG:
        case VMT_BOOL: ol = l != 0 ? 1 : 0; break;
        case VMT_VAR: RValue_MakeBool(&out, l != 0); break;
        case VMT_STRING: outString = StringItem(l != 0 ? "true" : "false"); break;
        default: VM_Error("DoConv :: Execution Error"); return sp;
      }
      break;
    case VMT_STRING: {
      const char* t = text ? text : "";
      switch (to) {
        case VMT_DOUBLE:
        // No failure flag is requested for any text conversion here; the check of vm->stopped
        // after the switch is the only one.
        case VMT_FLOAT: od = String_ToReal(t, true, nullptr); break;
        case VMT_INT: ol = static_cast<int32_t>(static_cast<uint32_t>(String_ToInt64(t, true, nullptr))); break;
        case VMT_LONG: ol = String_ToInt64(t, true, nullptr); break;
        case VMT_BOOL: ol = String_ToBool(t, true, nullptr) ? 1 : 0; break;
        case VMT_VAR:
          if (fromValue) {
            // The reference returns to the same cell, so there is nothing to add or release.
            out = src;
          } else {
            // The item's reference moves into the value.
            RefString* s = VMStr_Take(LoadU(sp));
            out.bits = 0;
            out.str = s;
            out.flags = 0;
            out.kind = VALUE_STRING;
          }
          break;
        case VMT_STRING:
          if (fromValue) {
            // The value's reference moves into the item.
            outString = VMStr_New(src.str);
          } else {
            return sp;  // a copy of itself
          }
          break;
        default: VM_Error("DoConv :: Execution Error"); return sp;
      }
      if (vm->stopped) return sp;
      // Number and bool targets have used up the text, so its reference is dropped here, after the
      // conversion has read it. Value and string targets moved the reference into the result, and
      // releasing it would leave that result without its text.
      if (to != VMT_VAR && to != VMT_STRING) {
        if (fromValue) {
          RValue_Free(&src);
        } else {
          VMStr_Release(LoadU(sp));
        }
      }
      break;
    }
    default: VM_Error("DoConv :: Execution Error"); return sp;
  }
  if (vm->stopped) return sp;
  // Sources other than text own nothing, so overwriting them needs no release.
  return WriteItem(sp, oldSize, to, od, ol, outString, &out);
}
