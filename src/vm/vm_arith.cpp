// Arithmetic and bitwise opcodes, in their typed semantics (by operand-type pair) and
// their script-object semantics (ECMAScript-style conversions).
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "core/error.h"
#include "core/rvalue_ops.h"
#include "data/string_convert.h"
#include "vm/vm_internal.h"
#include "vm/vm_string_items.h"

namespace {

// The order indexes the rows in Texts, so a new member needs its row at the same position. The
// instruction slots are mapped separately, in OpOfSlot.
enum class Op { Add, Sub, Mul, Div, Rem, Mod, And, Or, Xor, Shl, Shr };

// One member's error texts. Operand messages are "<prefix1><what>" for the top operand
// and "<prefix2><what>" for the second.
struct OpTexts {
  const char* prefix1;
  const char* prefix2;
  const char* malformed;       // the member's word for a malformed value
  const char* execution;       // "DoAdd :: Execution Error"
  const char* stringType;      // "... Cannot operate on string type"
  const char* divideByZero;
  // Script-object semantics.
  const char* unsetLeft;
  const char* unsetRight;
  const char* convLeft;
  const char* convRight;
};

// A field is left empty where the member cannot raise that error: only Div, Rem and Mod have a
// zero-divisor text, and Rem has no script-object texts because ScriptMode never selects it.
const OpTexts& Texts(Op op) {
  static const OpTexts t[] = {
      {"DoAdd :1: ", "DoAdd :2: ", "Malformed variable", "DoAdd :: Execution Error", "DoAdd :: Execution Error", "",
       "could not find variable before '+' operator", "could not find variable after '+' operator",
       "Could not convert left-hand-side of add operator to a number",
       "Could not convert right-hand-side of add operator to a number"},
      {"DoSub :1: ", "DoSub :2: ", "Malformed variable", "DoSub:: Execution Error",
       "DoSub :: Execution Engine - Cannot operate on string type", "", "could not find variable before '-'",
       "could not find variable after '-'", "Could not convert left-hand-side of subtraction operator to a number",
       "Could not convert right-hand-side of subtraction operator to a number"},
      {"", "", "Variable is malformed", "DoMul :: Execution Error", "DoMul :: Execution Error", "",
       "could not find lhs variable on multiply", "could not find lhs variable on multiply",
       "Could not convert left-hand-side of '*' operator to a number",
       "Could not convert right-hand-side of '*' operator to a number"},
      {"DoDiv :1: ", "DoDiv :2: ", "Malformed variable", "DoDiv :: Execution Error",
       "DoDiv :: Execution Engine - Cannot operate on string type", "DoDiv :: Divide by zero",
       "could not find lhs variable on div", "could not find lhs variable on div",
       "Could not convert left-hand-side of '/' operator to a number",
       "Could not convert right-hand-side of '/' operator to a number"},
      {"DoRem :1: ", "DoRem :2: ", "Malformed variable", "DoRem :: Execution Error",
       "DoRem :: Execution Engine - Cannot operate on string type", "DoRem :: Divide by zero", "", "", "", ""},
      {"DoMod :1: ", "DoMod :2: ", "Malformed variable", "DoMod :: Execution Error",
       "DoMod :: Execution Engine - Cannot operate on string type", "DoMod :: Divide by zero",
       "could not find lhs variable on mod", "could not find lhs variable on mod",
       "Could not convert left-hand-side of '%' operator to a number",
       "Could not convert right-hand-side of '%' operator to a number"},
      {"DoAnd :1: ", "DoAnd :2: ", "Malformed variable", "DoAnd :: Execution Error",
       "DoAnd :: Execution Engine - Cannot operate on string type", "", "could not find variable before '&'",
       "could not find variable after '&'", "DoAdd - could not convert lhs expr to a number",
       "DoAdd - could not convert rhs expr to a number"},
      {"DoOr :1: ", "DoOr :2: ", "Malformed variable", "DoOr :: Execution Error",
       "DoOr :: Execution Engine - Cannot operate on string type", "", "could not find variable before '|'",
       "could not find variable after '|'", "DoOr - could not convert lhs expr to a number",
       "DoOr - could not convert rhs expr to a number"},
      {"DoXor :1: ", "DoXor :2: ", "Malformed variable", "DoXor :: Execution Error",
       "DoXor :: Execution Engine - Cannot operate on string type", "", "could not find variable before '^'",
       "could not find variable after '^'", "DoXor - could not convert lhs expr to a number",
       "DoXor - could not convert rhs expr to a number"},
      {"DoShl :: ", "DoShl :2: ", "Malformed variable", "DoShl :: Execution Error",
       "DoShl :: Execution Engine - Cannot operate on string type", "", "could not find variable before '<<'",
       "could not find variable after '<<'", "DoShl - could not convert lhs expr to a number",
       "DoShl - could not convert rhs expr to a number"},
      {"DoShr :1: ", "DoShr :2: ", "Malformed variable", "DoShr :: Execution Error",
       "DoShr :: Execution Engine - Cannot operate on string type", "", "could not find variable before '>>'",
       "could not find variable after '>>'", "DoShr - could not convert lhs expr to a number",
       "DoShr - could not convert rhs expr to a number"},
  };
  return t[static_cast<int>(op)];
}

// A resolved operand: 'd' double, 'i' int32, 'l' int64, 's' text, 'b' bool.
struct Operand {
  // Names the field that holds the payload; a 'b' uses i, and 0 means not resolved yet.
  char t = 0;
  double d = 0;
  int32_t i = 0;
  int64_t l = 0;
  // Borrowed from the record the stack item holds, so it is valid only until that item is freed.
  // Null is read as an empty text.
  const char* s = nullptr;
};

// Text operands of the members that do not join or repeat strings: strtod, or the
// conversion error and the member's string message.
bool TextAsDouble(Op op, const char* text, double* out) {
  const char* t = text ? text : "";
  char* end = nullptr;
  const double d = std::strtod(t, &end);
  // strtod stops at the first character it cannot use, so "12abc" gives 12, while "abc" or an
  // empty text does not move end and is refused.
  if (end == t) {
    Error_Fatal("unable to convert string \"%s\" to float", t);
    VM_Error("%s", Texts(op).stringType);
    return false;
  }
  *out = d;
  return true;
}

// Resolves the item of `type` at p. False (error raised) when it cannot take part.
bool Resolve(Op op, uint32_t type, const uint8_t* p, bool top, Operand* o) {
  // The item is only read here. It stays on the stack with its reference, and Binary frees it once
  // Compute is done.
  const OpTexts& tx = Texts(op);
  const char* prefix = top ? tx.prefix1 : tx.prefix2;
  // Only Add and Mul have cases for text in Compute. For the other members it becomes a double
  // here, so "10" minus the int 4 is computed as 10.0 - 4 = 6.0.
  const bool keepsText = op == Op::Add || op == Op::Mul;
  switch (type) {
    case VMT_DOUBLE: o->t = 'd'; o->d = LoadD(p); return true;
    case VMT_FLOAT: o->t = 'd'; o->d = LoadF(p); return true;
    case VMT_INT: o->t = 'i'; o->i = LoadI(p); return true;
    case VMT_LONG: o->t = 'l'; o->l = LoadL(p); return true;
    // A bool item keeps its own type, which Compute accepts only for And, Or and Xor. A bool
    // inside a value resolves to 'd' further down and takes part as a number.
    case VMT_BOOL: o->t = 'b'; o->i = LoadI(p); return true;
    case VMT_STRING: {
      RefString* s = VMStr_Get(LoadU(p));
      o->s = s ? s->text : nullptr;
      if (keepsText) {
        o->t = 's';
        return true;
      }
      o->t = 'd';
      return TextAsDouble(op, o->s, &o->d);
    }
    case VMT_VAR: {
      const RValue v = LoadV(p);
      switch (v.kind) {  // the whole word: marked values are not plain values here
        case VALUE_NUMBER:
        case VALUE_BOOL: o->t = 'd'; o->d = v.real; return true;
        case VALUE_INT32: o->t = 'i'; o->i = v.v32; return true;
        case VALUE_INT64: o->t = 'l'; o->l = v.v64; return true;
        case VALUE_STRING:
          o->s = v.str ? v.str->text : nullptr;
          if (keepsText) {
            o->t = 's';
            return true;
          }
          o->t = 'd';
          return TextAsDouble(op, o->s, &o->d);
        case VALUE_PTR: VM_Error("%sillegal pointer use", prefix); return false;
        case VALUE_UNDEFINED: VM_Error("%sundefined value", prefix); return false;
        case VALUE_ARRAY: VM_Error("%sillegal array use", prefix); return false;
        default: VM_Error("%s%s", prefix, tx.malformed); return false;
      }
    }
    // VMT_ENUM and VMT_DEBUG_STRING have a stack size but no operand form, so they pass Binary's
    // size check and are refused here.
    default: VM_Error("%s", tx.execution); return false;
  }
}

// The result of an operation, placed as a typed item or (when a value took part) a value.
struct Result {
  char t = 0;  // 'd', 'i', 'l', 's', 'b'
  double d = 0;
  int32_t i = 0;
  int64_t l = 0;
  RefString* s = nullptr;  // owned
};

// A bool is not a number here, so a bool item paired with an int32 or int64 ends in Compute's
// execution error.
bool IsNumber(char t) { return t == 'd' || t == 'i' || t == 'l'; }
// An int64 beyond 2 to the 53rd can lose low bits here, so a long paired with a double is not
// exact above that.
double AsDouble(const Operand& o) { return o.t == 'd' ? o.d : o.t == 'l' ? static_cast<double>(o.l) : o.i; }
// Drops the fraction toward zero: -2.7 becomes -2.
int64_t AsInt64(const Operand& o) {
  if (o.t == 'd') {
    const double t = std::trunc(o.d);
    // Out-of-range and NaN doubles have no int64: take the nearest end (0 for NaN).
    if (std::isnan(t)) return 0;
    // The bound is 2 to the 63rd, because the largest int64 has no exact double. Casting a double
    // at or past it would be undefined in C++.
    if (t >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (t <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(t);
  }
  return o.t == 'l' ? o.l : o.i;
}
// Keeps the low 32 bits: 4294967301, which is 2 to the 32nd plus 5, becomes 5.
int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
// Clamps to the int64 range first and wraps afterwards, so 4294967297.0 gives 1 and 1e300 gives
// -1, the low half of the largest int64.
int32_t DoubleToInt32(double d) { return Wrap32(AsInt64(Operand{'d', d})); }

// The nine number pairs: the result width by the pair.
char Width(const Operand& a, const Operand& b) {
  if (a.t == 'd' || b.t == 'd') return 'd';
  if (a.t == 'i' && b.t == 'i') return 'i';
  // Reached by two int64 or by one int64 and one int32, which widens.
  return 'l';
}

// The count is truncated, so 2.9 makes two copies; zero, negative and NaN counts fail the
// comparison and give an empty text. The cap of 1e9 comes before the cast, which would be
// undefined for a huge double.
RefString* Repeat(const char* text, double count) {
  const int64_t n = count > 0 ? static_cast<int64_t>(std::trunc(std::min(count, 1e9))) : 0;
  const size_t len = text ? std::strlen(text) : 0;
  std::string out;
  if (n > 0 && len > 0) {
    out.reserve(len * static_cast<size_t>(n));
    for (int64_t k = 0; k < n; ++k) out.append(text, len);
  }
  return RefString_InitCopyN(out.data(), out.size());
}

// L is the operand pushed first, R the one on top. A supported pair fills out and returns true, an
// unsupported one breaks to the execution error at the end, and a zero divisor returns false with
// its own message. out->s is set only on a true return, so a failure leaves no text to release.
// StaticResult lists the same pairs by type alone and has to change together with this switch.
bool Compute(Op op, uint32_t word, const Operand& L, const Operand& R, Result* out) {
  const OpTexts& tx = Texts(op);
  const bool numbers = IsNumber(L.t) && IsNumber(R.t);
  const char w = numbers ? Width(L, R) : 0;
  // Callers compute both candidates before the width picks one. The int64 conversion therefore
  // runs on double pairs too and has to accept NaN and huge numbers, as AsInt64 does.
  auto setByWidth = [&](double d, int64_t l) {
    out->t = w;
    if (w == 'd') out->d = d;
    if (w == 'i') out->i = Wrap32(l);
    if (w == 'l') out->l = l;
  };
  // Signed overflow is undefined in C++, so these go through uint64_t and wrap. The low 32 bits
  // stay correct, which is what Wrap32 needs for int32 pairs.
  auto wrapAdd = [](int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); };
  auto wrapSub = [](int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); };
  auto wrapMul = [](int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); };

  switch (op) {
    case Op::Add:
      if (numbers) {
        // For the int32 pair 2147483647 and 1 the int64 sum is 2147483648, and Wrap32 turns it
        // into -2147483648.
        setByWidth(AsDouble(L) + AsDouble(R), wrapAdd(AsInt64(L), AsInt64(R)));
        return true;
      }
      if (L.t == 's' && R.t == 's') {
        out->t = 's';
        std::string joined = std::string(L.s ? L.s : "") + (R.s ? R.s : "");
        out->s = RefString_InitCopyN(joined.data(), joined.size());
        return true;
      }
      // A text on the right is converted when a number stands on the left. The reverse order, text
      // on the left and a number on the right, falls to the execution error.
      if (R.t == 's' && IsNumber(L.t)) {
        if (L.t == 'd') {
          out->t = 'd';
          // The parsed text loses its fraction before the sum but the left side keeps its own: 1.5
          // plus a text read as 2.9 gives 3.5.
          out->d = L.d + std::trunc(String_ToReal(R.s ? R.s : "", true, nullptr));
        } else if (L.t == 'i') {
          out->t = 'i';
          out->i = Wrap32(wrapAdd(L.i, Wrap32(String_ToInt64(R.s ? R.s : "", true, nullptr))));
        } else {
          out->t = 'l';
          out->l = wrapAdd(L.l, String_ToInt64(R.s ? R.s : "", true, nullptr));
        }
        return true;
      }
      break;
    case Op::Sub:
      if (numbers) {
        setByWidth(AsDouble(L) - AsDouble(R), wrapSub(AsInt64(L), AsInt64(R)));
        return true;
      }
      break;
    case Op::Mul:
      if (numbers) {
        setByWidth(AsDouble(L) * AsDouble(R), wrapMul(AsInt64(L), AsInt64(R)));
        return true;
      }
      // The count is the left operand and the text the right one. An int64 count is refused, and
      // so is a text on the left.
      if (R.t == 's' && (L.t == 'd' || L.t == 'i')) {
        out->t = 's';
        out->s = Repeat(R.s, AsDouble(L));
        return true;
      }
      break;
    case Op::Div:
      if (numbers) {
        // A double pair has no zero check: the IEEE quotient is infinity or NaN and the run goes
        // on.
        if (w == 'd') {
          setByWidth(AsDouble(L) / AsDouble(R), 0);
          return true;
        }
        const int64_t a = AsInt64(L), b = AsInt64(R);
        if (b == 0) {
          out->t = w;
          VM_Error("%s", tx.divideByZero);
          return false;
        }
        // The one overflowing quotient wraps instead of trapping.
        setByWidth(0, (b == -1) ? wrapSub(0, a) : a / b);
        // Takes the int32 quotient from the 32-bit operands. Testing for -1 first matters because
        // INT32_MIN / -1 would overflow; here it wraps back to INT32_MIN.
        if (w == 'i') out->i = (b == -1) ? Wrap32(wrapSub(0, L.i)) : L.i / R.i;
        return true;
      }
      break;
    // Gives the whole quotient, not the remainder: 7 and 2 give 3, -7 and 2 give -3.
    case Op::Rem:
      if (numbers) {
        if (w == 'd') {
          // Both sides lose their fraction before the division: 7.9 and 2.5 become 7 / 2 = 3.5,
          // which truncates to 3. The zero check looks at the truncated divisor, so 0.5 is refused
          // as zero.
          const double a = std::trunc(AsDouble(L)), b = std::trunc(AsDouble(R));
          if (DoubleToInt32(b) == 0) {
            VM_Error("%s", tx.divideByZero);
            return false;
          }
          setByWidth(std::trunc(a / b), 0);
          return true;
        }
        const int64_t a = AsInt64(L), b = AsInt64(R);
        if ((w == 'i' ? Wrap32(b) : b) == 0) {
          VM_Error("%s", tx.divideByZero);
          return false;
        }
        if (w == 'i') {
          out->t = 'i';
          out->i = R.i == -1 ? Wrap32(wrapSub(0, L.i)) : L.i / R.i;
        } else {
          setByWidth(0, b == -1 ? wrapSub(0, a) : a / b);
        }
        return true;
      }
      break;
    case Op::Mod:
      if (numbers) {
        if (w == 'd') {
          const double b = AsDouble(R);
          // A divisor this close to zero is refused like zero itself, unlike in Div, where a
          // double pair has no check.
          if (std::fabs(b) < 1e-10) {
            VM_Error("%s", tx.divideByZero);
            return false;
          }
          // fmod takes the sign of the left operand: -7.5 and 2 give -1.5.
          setByWidth(std::fmod(AsDouble(L), b), 0);
          return true;
        }
        const int64_t a = AsInt64(L), b = AsInt64(R);
        if (b == 0) {
          VM_Error("%s", tx.divideByZero);
          return false;
        }
        // Division by -1 leaves no remainder, so 0 is exact, and the overflowing INT64_MIN % -1 is
        // never evaluated.
        setByWidth(0, b == -1 ? 0 : a % b);
        return true;
      }
      break;
    case Op::And:
    case Op::Or:
    case Op::Xor: {
      // Two bool items combine by truth and not by bits: 2 and 1 under And give true, although 2 &
      // 1 is 0.
      if (L.t == 'b' && R.t == 'b') {
        out->t = 'b';
        const bool a = L.i != 0, b = R.i != 0;
        out->i = op == Op::And ? (a && b) : op == Op::Or ? (a || b) : (a != b);
        return true;
      }
      Operand l2 = L, r2 = R;
      // A bool item beside a double takes part in And and Or as an int32, and the double makes the
      // result a double. Under Xor the same pair is refused.
      const bool mixedBool = (L.t == 'b' && R.t == 'd') || (L.t == 'd' && R.t == 'b');
      if (mixedBool && op != Op::Xor) {
        Operand& b = L.t == 'b' ? l2 : r2;
        b.t = 'i';
        // Or counts only an exact 1 as true, while And uses the stored number as it is.
        if (op == Op::Or) b.i = b.i == 1 ? 1 : 0;
      }
      if (!(IsNumber(l2.t) && IsNumber(r2.t))) break;
      const char w2 = Width(l2, r2);
      // Doubles lose their fraction before the bits are combined: 6.7 and 3 under And become 6 & 3
      // = 2, stored as 2.0.
      const int64_t a = AsInt64(l2), b = AsInt64(r2);
      const int64_t r = op == Op::And ? (a & b) : op == Op::Or ? (a | b) : (a ^ b);
      out->t = w2;
      if (w2 == 'd') out->d = static_cast<double>(r);
      if (w2 == 'i') out->i = Wrap32(r);
      if (w2 == 'l') out->l = r;
      return true;
    }
    case Op::Shl:
    case Op::Shr: {
      if (!numbers) break;
      // Bit 15 asks for the logical right shift. It lies above the mode bits 8 to 11, so it can be
      // set in typed and in script mode alike.
      const bool logical = op == Op::Shr && (word & 0x8000u);
      const int64_t count = R.t == 'd' ? AsInt64(R) : AsInt64(R);
      // An int32 on the left shifts within 32 bits by the low five bits of the count: 1 shifted
      // left by 33 gives 2. A double count makes the result a double.
      if (L.t == 'i' && (R.t == 'i' || R.t == 'd')) {
        const int c = static_cast<int>(count & 31);
        int32_t r;
        if (op == Op::Shl) {
          r = static_cast<int32_t>(static_cast<uint32_t>(L.i) << c);
        } else {
          r = L.i >> c;
          if (logical) r = static_cast<int32_t>(static_cast<uint32_t>(r) & 0x7fffffffu);
        }
        out->t = R.t == 'd' ? 'd' : 'i';
        if (out->t == 'd') out->d = r;
        else out->i = r;
        return true;
      }
      // The other pairs shift in 64 bits, including an int32 with an int64 count. Only the count's
      // low byte is used, so 256 shifts by 0 and -1 becomes 255, which counts as 64 or more.
      const int c = static_cast<int>(count & 0xff);
      const int64_t a = AsInt64(L);
      int64_t r;
      if (op == Op::Shl) {
        r = c >= 64 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(a) << c);
      } else {
        // Shifting by 64 or more is undefined in C++, so the sign bit fills the result instead: 0
        // or -1.
        r = c >= 64 ? (a >> 63) : (a >> c);
        if (logical) r &= std::numeric_limits<int64_t>::max();
      }
      out->t = w;
      if (w == 'd') out->d = static_cast<double>(r);
      if (w == 'i') out->i = Wrap32(r);
      if (w == 'l') out->l = r;
      return true;
    }
  }
  VM_Error("%s", tx.execution);
  return false;
}

int32_t ResultItemSize(char t, bool asValue) {
  if (asValue) return 16;
  return (t == 'd' || t == 'l') ? 8 : 4;
}

// Pushes the result. The stack grows toward lower addresses, so sp drops by the item's size. The
// reference in r.s passes to the new item, so r must not release it afterwards.
uint8_t* Place(uint8_t* sp, const Result& r, bool asValue) {
  sp -= ResultItemSize(r.t, asValue);
  if (asValue) {
    RValue v;
    switch (r.t) {
      case 'd': RValue_MakeReal(&v, r.d); break;
      case 'i': RValue_MakeInt32(&v, r.i); break;
      case 'l': RValue_MakeInt64(&v, r.l); break;
      case 'b': RValue_MakeBool(&v, r.i != 0); break;
      default:
        // The value adopts r.s directly, without taking a further reference.
        v.bits = 0;
        v.str = r.s;
        v.flags = 0;
        v.kind = VALUE_STRING;
        break;
    }
    StoreV(sp, v);
    return sp;
  }
  switch (r.t) {
    case 'd': StoreD(sp, r.d); break;
    case 'l': StoreL(sp, r.l); break;
    case 'i':
    case 'b': StoreI(sp, r.i); break;
    // A typed string item is a 4-byte handle, so the record is registered and the pointer itself
    // never lands on the stack.
    default: StoreI(sp, static_cast<int32_t>(VMStr_New(r.s))); break;
  }
  return sp;
}

// ---- script-object semantics -------------------------------------------------------------------
bool ScriptMode(Op op, uint32_t sub) {
  // The mode is bits 8 to 11 of the word. Add has two script modes: 1 may join text, 2 stays
  // numeric. Sub, Mul, Div and Mod know only mode 1, Rem has none, and the bit and shift members
  // count every nonzero mode as script mode.
  switch (op) {
    case Op::Add: return sub == 1 || sub == 2;
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Mod: return sub == 1;
    case Op::Rem: return false;
    default: return sub != 0;
  }
}

// Pops both items, which makes this function the owner of the two values, and pushes one value in
// their place. After a throw it still pushes undefined, so the stack has the depth the following
// instructions expect.
uint8_t* ScriptBinary(Op op, uint32_t word, uint8_t* sp) {
  const OpTexts& tx = Texts(op);
  const uint32_t sub = (word >> 8) & 0xf;
  RValue right, left;
  // The right operand was pushed last, so it comes off first, by type1; the left one follows by
  // type2.
  sp = VM_PopTyped(&right, VM_Type1(word), sp);
  sp = VM_PopTyped(&left, VM_Type2(word), sp);
  RValue result;
  RValue_MakeUndefined(&result);
  bool ok = true;
  const bool add2 = op == Op::Add && sub == 2;
  if (left.Kind() == VALUE_UNSET) {
    VM_ThrowError("ReferenceError", add2 ? "could not find variable before '+'" : tx.unsetLeft);
    ok = false;
  } else if (right.Kind() == VALUE_UNSET) {
    VM_ThrowError("ReferenceError", add2 ? "could not find variable after '+'" : tx.unsetRight);
    ok = false;
  }
  // In mode 1 a primitive string on either side turns the addition into a join, so "a" + 1 gives
  // text. Mode 2 skips this and converts both sides to numbers.
  if (ok && op == Op::Add && sub == 1 && (VMJS_IsPrimitiveString(&left) || VMJS_IsPrimitiveString(&right))) {
    std::string a, b;
    if (!VMJS_ToString(&left, &a)) {
      VM_ThrowError("TypeError", "Could not convert left-hand-side of add operator to a primitive");
    } else if (!VMJS_ToString(&right, &b)) {
      VM_ThrowError("TypeError", "Could not convert right-hand-side of add operator to a primitive");
    } else {
      a += b;
      RValue_MakeStringN(&result, a.data(), a.size());
    }
    ok = false;  // done
  } else if (ok) {
    if (op == Op::And || op == Op::Or || op == Op::Xor || op == Op::Shl || op == Op::Shr) {
      int32_t a = 0, b = 0;
      uint32_t ua = 0, ub = 0;
      const bool logical = op == Op::Shr && (word & 0x8000u);
      // Only the logical shift reads the left side as unsigned, so -1 shifted by 0 gives
      // 4294967295, which a double holds exactly. The left side converts first, so its error is
      // the one thrown when both would fail.
      if (!(logical ? VMJS_ToUint32(&left, &ua) : VMJS_ToInt32(&left, &a))) {
        VM_ThrowError("TypeError", tx.convLeft);
      } else if (!VMJS_ToUint32(&right, &ub)) {
        VM_ThrowError("TypeError", tx.convRight);
      } else {
        // The same 32 bits serve as a signed operand for And, Or and Xor and as an unsigned count
        // for the shifts, which use its low five bits.
        b = static_cast<int32_t>(ub);
        double r = 0;
        switch (op) {
          case Op::And: r = a & b; break;
          case Op::Or: r = a | b; break;
          case Op::Xor: r = a ^ b; break;
          case Op::Shl: r = static_cast<int32_t>(static_cast<uint32_t>(a) << (ub & 31)); break;
          default: r = logical ? static_cast<double>(ua >> (ub & 31)) : static_cast<double>(a >> (ub & 31)); break;
        }
        RValue_MakeReal(&result, r);
      }
    } else {
      double a, b;
      if (!VMJS_ToNumber(&left, &a)) {
        VM_ThrowError("TypeError", add2 ? "Could not convert left-hand-side of add operator to a number # 2" : tx.convLeft);
      } else if (!VMJS_ToNumber(&right, &b)) {
        VM_ThrowError("TypeError", add2 ? "Could not convert right-hand-side of add operator to a number # 2" : tx.convRight);
      } else {
        double r = 0;
        switch (op) {
          case Op::Add: r = a + b; break;
          case Op::Sub: r = a - b; break;
          case Op::Mul: r = a * b; break;
          // Unlike the typed integer path this has no zero check: dividing by 0 gives infinity or
          // NaN, and fmod by 0 gives NaN.
          case Op::Div: r = a / b; break;
          default: r = std::fmod(a, b); break;
        }
        RValue_MakeReal(&result, r);
      }
    }
  }
  RValue_Free(&left);
  RValue_Free(&right);
  // The result can need more room than the pair gave back: two int32 items free 8 bytes, the value
  // takes 16.
  sp -= 16;
  StoreV(sp, result);
  return sp;
}

// The member of a binary instruction by its handler slot.
bool OpOfSlot(uint32_t slot, Op* op) {
  // Callers pass the low five bits of the opcode byte, which drops the operand flag in bit 30 of
  // the word. For a slot that is no binary member op stays unset, so the return value has to be
  // checked first.
  switch (slot) {
    case 8: *op = Op::Mul; return true;
    case 9: *op = Op::Div; return true;
    case 10: *op = Op::Rem; return true;
    case 11: *op = Op::Mod; return true;
    case 12: *op = Op::Add; return true;
    case 13: *op = Op::Sub; return true;
    case 14: *op = Op::And; return true;
    case 15: *op = Op::Or; return true;
    case 16: *op = Op::Xor; return true;
    case 19: *op = Op::Shl; return true;
    case 20: *op = Op::Shr; return true;
    default: return false;
  }
}

// What Resolve makes of an item type before seeing its bytes: 'v' for a value (its kind
// decides at run time), 0 for a type no member accepts.
char StaticOperand(Op op, uint32_t type) {
  // Has to agree with Resolve: a string item stays text for Add and Mul and counts as a double
  // elsewhere.
  switch (type) {
    case VMT_DOUBLE:
    case VMT_FLOAT: return 'd';
    case VMT_INT: return 'i';
    case VMT_LONG: return 'l';
    case VMT_BOOL: return 'b';
    case VMT_STRING: return (op == Op::Add || op == Op::Mul) ? 's' : 'd';
    case VMT_VAR: return 'v';
    default: return 0;
  }
}

// The result kind Compute gives the resolved pair (the same cases, without the values);
// 0 when it refuses the pair.
char StaticResult(Op op, char l, char r) {
  const bool numbers = IsNumber(l) && IsNumber(r);
  // Width reads only the type letter, so operands without a payload are enough.
  const char w = numbers ? Width(Operand{l}, Operand{r}) : 0;
  switch (op) {
    case Op::Add:
      if (numbers) return w;
      if (l == 's' && r == 's') return 's';
      // Number plus text keeps the number's type, as in Compute's Add.
      if (r == 's' && IsNumber(l)) return l;
      return 0;
    case Op::Mul:
      if (numbers) return w;
      if (r == 's' && (l == 'd' || l == 'i')) return 's';
      return 0;
    case Op::Sub:
    case Op::Div:
    case Op::Rem:
    case Op::Mod: return w;
    case Op::And:
    case Op::Or:
    case Op::Xor:
      if (l == 'b' && r == 'b') return 'b';
      // Compute turns the bool into an int32 here, and the double then decides the width.
      if (op != Op::Xor && ((l == 'b' && r == 'd') || (l == 'd' && r == 'b'))) return 'd';
      return w;
    case Op::Shl:
    case Op::Shr:
      if (!numbers) return 0;
      if (l == 'i' && (r == 'i' || r == 'd')) return r == 'd' ? 'd' : 'i';
      return w;
  }
  return 0;
}

// The general path of the binary members. A script-mode word goes to ScriptBinary; otherwise both
// items are checked, resolved, computed, freed and replaced by the result, in that order. The type
// pair comes from the word, and only value operands are examined for their kind at run time.
uint8_t* Binary(Op op, uint32_t word, uint8_t* sp, VMExec* vm) {
  if (ScriptMode(op, (word >> 8) & 0xf)) return ScriptBinary(op, word, sp);
  const uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
  const int32_t s1 = VM_TypeSize(t1), s2 = VM_TypeSize(t2);
  // Size 0 marks a type code with no stack form. The stack grows down from its base, so a pair
  // reaching beyond the base means that fewer items are there than the word needs.
  if (s1 == 0 || s2 == 0 || sp + s1 + s2 > VM_StackBase(vm)) {
    VM_Error("%s", Texts(op).execution);
    return sp;
  }
  Operand R, L;
  Result r;
  // The top item resolves first, so when both are unusable the message is about the top one, and
  // the other is not looked at.
  if (!Resolve(op, t1, sp, true, &R) || !Resolve(op, t2, sp + s1, false, &L) || !Compute(op, word, L, R, &r)) {
    // While the run is not stopped, both items stay in place and the stack still owns them.
    if (!vm->stopped) return sp;
    // The refused pair goes with the stopped run: nothing else would release its values.
    VM_FreeTyped(t1, sp);
    VM_FreeTyped(t2, sp + s1);
    return sp + s1 + s2;
  }
  // Freeing has to wait until here, because Compute reads texts through pointers into the records
  // these items hold.
  VM_FreeTyped(t1, sp);
  VM_FreeTyped(t2, sp + s1);
  // One value operand is enough to make the result a value: an int32 and a value take 20 bytes
  // together and leave 16.
  return Place(sp + s1 + s2, r, t1 == VMT_VAR || t2 == VMT_VAR);
}

}  // namespace

// Also false for a word that is no binary member.
bool VM_ArithScriptMode(uint32_t word) {
  Op op;
  return OpOfSlot(VM_Opcode(word) & 0x1f, &op) && ScriptMode(op, (word >> 8) & 0xf);
}

// Works out from the word alone which item type the operation leaves on the stack. The answer is
// -1 for a word that is no binary member and for a type pair that Compute refuses. An int32 over a
// double gives VMT_DOUBLE, for example.
int VM_ArithResultType(uint32_t word) {
  Op op;
  if (!OpOfSlot(VM_Opcode(word) & 0x1f, &op)) return -1;
  // ScriptBinary pushes a value whatever the operand types are.
  if (ScriptMode(op, (word >> 8) & 0xf)) return VMT_VAR;
  const char r = StaticOperand(op, VM_Type1(word)), l = StaticOperand(op, VM_Type2(word));
  if (!r || !l) return -1;
  // The kind inside a value is unknown before the run, but Place stores a value in any case once
  // one operand is a value.
  if (r == 'v' || l == 'v') return VMT_VAR;
  switch (StaticResult(op, l, r)) {
    case 'd': return VMT_DOUBLE;
    case 'i': return VMT_INT;
    case 'l': return VMT_LONG;
    case 'b': return VMT_BOOL;
    case 's': return VMT_STRING;
    default: return -1;
  }
}

// Both operands come from the stack, so these handlers leave the instruction's operand pointer
// unused.
uint8_t* DoAdd(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* vm) { return Binary(Op::Add, w, sp, vm); }
uint8_t* DoSub(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* vm) { return Binary(Op::Sub, w, sp, vm); }
uint8_t* DoMul(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* vm) { return Binary(Op::Mul, w, sp, vm); }
uint8_t* DoDiv(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* vm) { return Binary(Op::Div, w, sp, vm); }
uint8_t* DoRem(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* vm) { return Binary(Op::Rem, w, sp, vm); }
uint8_t* DoMod(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* vm) { return Binary(Op::Mod, w, sp, vm); }
uint8_t* DoAnd(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* vm) { return Binary(Op::And, w, sp, vm); }
uint8_t* DoOr(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* vm) { return Binary(Op::Or, w, sp, vm); }
uint8_t* DoXor(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* vm) { return Binary(Op::Xor, w, sp, vm); }
uint8_t* DoShl(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* vm) { return Binary(Op::Shl, w, sp, vm); }
uint8_t* DoShr(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* vm) { return Binary(Op::Shr, w, sp, vm); }

// ---- typed handlers the pre-decode picks --------------------------------------------------------
// The operand types are in the instruction word: for the common number pairs the
// pre-decode installs a handler that does the one operation directly. A value operand is
// only taken when it is a plain number (its whole kind word, as the general path reads
// it); anything else goes the general way, so the results are the general path's.
namespace {

// TypedFor instantiates the callers with Add, Sub, Mul and Div only, so the last line can stand
// for Div.
template <Op op>
inline double ApplyD(double a, double b) {
  if constexpr (op == Op::Add) return a + b;
  if constexpr (op == Op::Sub) return a - b;
  if constexpr (op == Op::Mul) return a * b;
  return a / b;
}

// Unsigned arithmetic wraps where signed overflow would be undefined: 2147483647 + 1 gives
// -2147483648. The last line stands for Mul, since TypedFor keeps Div away from ArithII.
template <Op op>
inline int32_t ApplyI(int32_t a, int32_t b) {
  const uint32_t x = static_cast<uint32_t>(a), y = static_cast<uint32_t>(b);
  if constexpr (op == Op::Add) return static_cast<int32_t>(x + y);
  if constexpr (op == Op::Sub) return static_cast<int32_t>(x - y);
  return static_cast<int32_t>(x * y);
}

// Top item first (type1), then the one under it (type2).
template <Op op>
uint8_t* ArithVV(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* vm) {
  double r, l;
  // Plain numbers own nothing, so both can be overwritten without freeing. The 32 bytes shrink to
  // 16 and the result lands on the left operand at sp + 16.
  if (!VM_PlainNumberAt(sp, &r) || !VM_PlainNumberAt(sp + 16, &l)) {
    // The kind word lies 12 bytes into a 16-byte value, hence the offsets 12 for the right operand
    // and 28 (16 + 12) for the left.
    if constexpr (op == Op::Add) {
      // Two texts join into one record of the summed length: the left one's own record
      // when nothing else holds it and the joined text fits its block (a chain of joins
      // writes into one record), else a new one.
      if (LoadU(sp + 12) == VALUE_STRING && LoadU(sp + 28) == VALUE_STRING) {
        RValue right = LoadV(sp), left = LoadV(sp + 16);
        // The joined text replaces left, which is written back to its slot. The right item
        // disappears from the stack, so its reference has to be released here.
        RValue_JoinStrings(&left, &left, &right);
        RValue_Free(&right);
        StoreV(sp + 16, left);
        return sp + 16;
      }
    }
    return Binary(op, w, sp, vm);
  }
  return VM_StoreNumberValue(sp + 16, ApplyD<op>(l, r));
}

// add.s.s: the two string items join into one record; an empty side leaves the other's
// item as the result. One handle found twice (a damaged stack) stops the run instead of
// being freed twice; the run's end releases the items it made.
uint8_t* AddSS(uint32_t, uint8_t* sp, const uint8_t*, VMExec* vm) {
  const uint32_t rh = LoadU(sp), lh = LoadU(sp + 4);
  // A lookup can stop the run, so vm->stopped is checked before a null record is taken as an empty
  // text, and the left handle is not looked up after a failed right one.
  RefString* r = VMStrings_Get(rh);
  RefString* l = vm->stopped ? nullptr : VMStrings_Get(lh);
  if (vm->stopped) return sp;
  if (!l || !r) {
    // With both sides empty the right handle remains, which is an empty text as well.
    StoreI(sp + 4, static_cast<int32_t>(l ? lh : rh));
    return sp + 4;
  }
  if (lh == rh) {
    VMStrings_BadItem(lh);
    return sp;
  }
  // The join reads both records, so it has to come before their release.
  RefString* joined = RefString_Concat(l, r);
  VMStrings_ReleaseLive(rh, r);
  VMStrings_ReleaseLive(lh, l);
  StoreI(sp + 4, static_cast<int32_t>(VMStrings_New(joined)));
  return sp + 4;
}
template <Op op>
uint8_t* ArithIV(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* vm) {  // int on top
  // The int32 takes the 4 bytes at sp, so the value begins at sp + 4 and the result overwrites it
  // exactly. The int is computed as a double, so a sum does not wrap at 32 bits.
  double l;
  if (!VM_PlainNumberAt(sp + 4, &l)) return Binary(op, w, sp, vm);
  return VM_StoreNumberValue(sp + 4, ApplyD<op>(l, LoadI(sp)));
}
template <Op op>
uint8_t* ArithVI(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* vm) {  // value on top
  double r;
  if (!VM_PlainNumberAt(sp, &r)) return Binary(op, w, sp, vm);
  // The pair's 20 bytes shrink to 16, so the result begins at sp + 4 and overlaps both operands.
  // That works because the arguments are read before the call stores anything.
  return VM_StoreNumberValue(sp + 4, ApplyD<op>(LoadI(sp + 16), r));
}
template <Op op>
uint8_t* ArithDV(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* vm) {  // double on top
  double l;
  if (!VM_PlainNumberAt(sp + 8, &l)) return Binary(op, w, sp, vm);
  return VM_StoreNumberValue(sp + 8, ApplyD<op>(l, LoadD(sp)));
}
template <Op op>
uint8_t* ArithVD(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* vm) {  // value on top
  double r;
  if (!VM_PlainNumberAt(sp, &r)) return Binary(op, w, sp, vm);
  // The 24 bytes shrink to 16, and the result from sp + 8 on again overlaps both operands, which
  // are read first.
  return VM_StoreNumberValue(sp + 8, ApplyD<op>(LoadD(sp + 16), r));
}
template <Op op>
uint8_t* ArithDD(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) {
  // Needs no way back to the general path, because the word guarantees two doubles; a zero divisor
  // gives infinity or NaN, as in Compute.
  StoreD(sp + 8, ApplyD<op>(LoadD(sp + 8), LoadD(sp)));
  return sp + 8;
}
template <Op op>
uint8_t* ArithII(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) {
  StoreI(sp + 4, ApplyI<op>(LoadI(sp + 4), LoadI(sp)));
  return sp + 4;
}

// t1 is the top item and so the right operand; the handler names give the top item's letter first.
// Swapping the two would make the handler read at wrong offsets.
template <Op op>
VMHandler TypedFor(uint32_t t1, uint32_t t2) {
  if (t1 == VMT_VAR && t2 == VMT_VAR) return ArithVV<op>;
  if (t1 == VMT_INT && t2 == VMT_VAR) return ArithIV<op>;
  if (t1 == VMT_VAR && t2 == VMT_INT) return ArithVI<op>;
  if (t1 == VMT_DOUBLE && t2 == VMT_VAR) return ArithDV<op>;
  if (t1 == VMT_VAR && t2 == VMT_DOUBLE) return ArithVD<op>;
  if (t1 == VMT_DOUBLE && t2 == VMT_DOUBLE) return ArithDD<op>;
  // Integer division has its zero and overflow cases: only the general path does it.
  if constexpr (op != Op::Div) {
    if (t1 == VMT_INT && t2 == VMT_INT) return ArithII<op>;
  }
  if constexpr (op == Op::Add) {
    if (t1 == VMT_STRING && t2 == VMT_STRING) return AddSS;
  }
  // Pairs with a float, a bool or an int64 end here, as does int32 division.
  return nullptr;
}

}  // namespace

VMHandler VM_TypedArithHandler(uint32_t word) {
  Op op;
  // Only mode 0 qualifies. A script-mode word must not get a typed handler, which would skip its
  // conversions and thrown errors.
  if (!OpOfSlot(VM_Opcode(word) & 0x1f, &op) || ((word >> 8) & 0xf) != 0) return nullptr;
  const uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
  switch (op) {
    case Op::Add: return TypedFor<Op::Add>(t1, t2);
    case Op::Sub: return TypedFor<Op::Sub>(t1, t2);
    case Op::Mul: return TypedFor<Op::Mul>(t1, t2);
    case Op::Div: return TypedFor<Op::Div>(t1, t2);
    default: return nullptr;
  }
}

// ---- unary members -------------------------------------------------------------------------------
namespace {

// A text operand of neg / not as a double; false (error raised) when it does not parse.
bool UnaryText(const char* member, const char* text, double* out) {
  const char* t = text ? text : "";
  char* end = nullptr;
  const double d = std::strtod(t, &end);
  // As in TextAsDouble a numeric start is enough, and a null or empty text is refused.
  if (end == t) {
    Error_Fatal("unable to convert string \"%s\" to float", t);
    VM_Error("%s :: Execution Engine - Cannot operate on string type", member);
    return false;
  }
  *out = d;
  return true;
}

// Replaces the item of `size` bytes at sp with a number value.
uint8_t* ReplaceWithNumber(uint8_t* sp, int32_t size, double d) {
  // Overwrites without freeing, so the caller has to release the old item first. A 4-byte item
  // moves sp down by 12; size 0 means the item is already popped and the number is simply pushed.
  RValue v;
  RValue_MakeReal(&v, d);
  sp += size;
  sp -= 16;
  StoreV(sp, v);
  return sp;
}

}  // namespace

uint8_t* DoNeg(uint32_t word, uint8_t* sp, const uint8_t*, VMExec*) {
  const uint32_t sub = (word >> 8) & 0xf, t = VM_Type1(word);
  // Both script modes convert to a number and leave a number value; they differ only in the text
  // for an unset variable.
  if (sub == 1 || sub == 2) {
    RValue v;
    sp = VM_PopTyped(&v, t, sp);
    double d = 0;
    // After a throw d is still 0, so a number is pushed all the same and the stack keeps its
    // depth.
    if (v.Kind() == VALUE_UNSET) {
      VM_ThrowError("ReferenceError", sub == 1 ? "could not find lhs variable in unary-" : "could not find lhs variable in unary - #2");
    } else if (!VMJS_ToNumber(&v, &d)) {
      VM_ThrowError("TypeError", "Unary - could not convert expr to a number");
    }
    RValue_Free(&v);
    return ReplaceWithNumber(sp, 0, -d);
  }
  switch (t) {
    case VMT_DOUBLE: StoreD(sp, -LoadD(sp)); return sp;
    case VMT_FLOAT: StoreF(sp, -LoadF(sp)); return sp;
    case VMT_INT:
    // Negating in unsigned arithmetic wraps, so INT32_MIN stays INT32_MIN. A bool item is negated
    // as an int: 1 becomes -1.
    case VMT_BOOL: StoreI(sp, static_cast<int32_t>(0u - LoadU(sp))); return sp;
    case VMT_LONG: StoreL(sp, static_cast<int64_t>(0ull - static_cast<uint64_t>(LoadL(sp)))); return sp;
    case VMT_STRING: {
      RefString* s = VMStr_Get(LoadU(sp));
      double d;
      // When the text does not parse, the string item stays on the stack, still holding its
      // record.
      if (!UnaryText("DoNeg", s ? s->text : nullptr, &d)) return sp;
      VMStr_Release(LoadU(sp));
      // The item changes its type: a 4-byte string handle gives way to a 16-byte number value.
      return ReplaceWithNumber(sp, 4, -d);
    }
    case VMT_VAR: {
      RValue v = LoadV(sp);
      switch (v.kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL: v.real = -v.real; break;
        case VALUE_INT32: v.v32 = static_cast<int32_t>(0u - static_cast<uint32_t>(v.v32)); break;
        case VALUE_INT64: v.v64 = static_cast<int64_t>(0ull - static_cast<uint64_t>(v.v64)); break;
        case VALUE_STRING: {
          double d;
          if (!UnaryText("DoNeg", v.str ? v.str->text : nullptr, &d)) return sp;
          // The text is already parsed into d, so its reference can go before the copy becomes a
          // number.
          RValue_Free(&v);
          RValue_MakeReal(&v, -d);
          break;
        }
        case VALUE_PTR: VM_Error("DoNeg :1: illegal pointer use"); return sp;
        case VALUE_UNDEFINED: VM_Error("DoNeg :1: undefined value"); return sp;
        case VALUE_ARRAY: VM_Error("DoNeg :1: illegal array use"); return sp;
        default: VM_Error("DoNeg :1: Malformed variable"); return sp;
      }
      StoreV(sp, v);
      return sp;
    }
    default: return sp;
  }
}

uint8_t* DoNot(uint32_t word, uint8_t* sp, const uint8_t*, VMExec*) {
  // Mode 1 is the logical not and mode 2 the bitwise complement. The typed path complements bits
  // too, except for a bool item, which flips between 0 and 1.
  const uint32_t sub = (word >> 8) & 0xf, t = VM_Type1(word);
  if (sub == 1 || sub == 2) {
    RValue v;
    sp = VM_PopTyped(&v, t, sp);
    if (v.Kind() == VALUE_UNSET) {
      VM_ThrowError("ReferenceError", sub == 1 ? "could not find lhs variable in logical not" : "could not find lhs variable in binary not");
      RValue_Free(&v);
      return ReplaceWithNumber(sp, 0, 0);
    }
    if (sub == 1) {
      const bool b = VMJS_ToBoolean(&v);
      RValue_Free(&v);
      // The logical result is a 4-byte item, not a value, so sp moves by 4 only.
      sp -= 4;
      StoreI(sp, b ? 0 : 1);
      return sp;
    }
    int32_t i = 0;
    if (!VMJS_ToInt32(&v, &i)) VM_ThrowError("TypeError", "Unary ~ could not convert expr to a number");
    RValue_Free(&v);
    // The complement is taken in 32 bits: 5 gives -6. After a failed conversion i is 0, and -1 is
    // pushed.
    return ReplaceWithNumber(sp, 0, ~i);
  }
  switch (t) {
    // The fraction goes before the complement: 5.7 becomes ~5, stored as -6.0. A double passes
    // through int64, a float through int32.
    case VMT_DOUBLE: StoreD(sp, static_cast<double>(~AsInt64(Operand{'d', LoadD(sp)}))); return sp;
    case VMT_FLOAT: StoreF(sp, static_cast<float>(~DoubleToInt32(LoadF(sp)))); return sp;
    case VMT_INT: StoreI(sp, ~LoadI(sp)); return sp;
    case VMT_LONG: StoreL(sp, ~LoadL(sp)); return sp;
    case VMT_BOOL: StoreI(sp, LoadI(sp) == 0 ? 1 : 0); return sp;
    case VMT_STRING: {
      RefString* s = VMStr_Get(LoadU(sp));
      double d;
      if (!UnaryText("DoNot", s ? s->text : nullptr, &d)) return sp;
      VMStr_Release(LoadU(sp));
      // As in DoNeg the string item becomes a number value, here with the complement of the
      // truncated number: "5.7" gives -6.
      return ReplaceWithNumber(sp, 4, static_cast<double>(~AsInt64(Operand{'d', d})));
    }
    case VMT_VAR: {
      RValue v = LoadV(sp);
      switch (v.kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL: v.real = static_cast<double>(~AsInt64(Operand{'d', v.real})); break;
        case VALUE_INT32: v.v32 = ~v.v32; break;
        case VALUE_INT64: v.v64 = ~v.v64; break;
        case VALUE_STRING: {
          double d;
          if (!UnaryText("DoNot", v.str ? v.str->text : nullptr, &d)) return sp;
          RValue_Free(&v);
          RValue_MakeReal(&v, static_cast<double>(~AsInt64(Operand{'d', d})));
          break;
        }
        case VALUE_ARRAY: VM_Error("DoNot :: illegal array use"); return sp;
        // Undefined and pointer values have no message of their own here, unlike in DoNeg. The
        // item stays unchanged.
        default: VM_Error("DoNot :: Malformed variable"); return sp;
      }
      StoreV(sp, v);
      return sp;
    }
    default: return sp;
  }
}
