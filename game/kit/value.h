// Script values for the game's native code: an owning value, a reference to a variable's
// cell, and the script semantics the game relies on (truth above 0.5, comparisons within
// the math epsilon, `mod` with the dividend's sign, string joins, copy-on-write arrays).
//
//   Value v = 3;                        // a number; Value("text") a string
//   Ref points = var(self, v_points);   // the instance's own variable, written in place
//   points += 1;
//   if (gt(points, 10) && truthy(global(v_won))) ...
//   global(v_list).elem(4) = "x";       // element write: grows, copies a shared array first
//   Value third = global(v_list).at(2); // element read: the runtime's errors when absent
//   Value label = join("Level ", level, ": ", name);
//
// Value and Ref convert to `const RValue&`, so either goes wherever the runner takes a
// value. Numbers made here are reals, and so are truths (1 and 0), as game code has them.
#pragma once
#include <cstdint>
#include <string>
#include <type_traits>

#include "core/rvalue.h"

class CInstance;
struct GameVarRef;

namespace kit {

class Ref;

// An owning script value: released when it goes out of scope. It adds no member to
// RValue, so a Value* is an RValue* for the runner's calls.
class Value : public RValue {
public:
  Value() = default;  // undefined
  template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
  Value(T number) {  // NOLINT: numbers convert implicitly, as in game code
    RValue_MakeReal(this, static_cast<double>(number));
  }
  Value(const char* text) { RValue_MakeString(this, text); }
  Value(const std::string& text) { RValue_MakeStringN(this, text.data(), text.size()); }
  Value(const RValue& other) { RValue_Copy(this, &other); }
  Value(const Value& other) : RValue() { RValue_Copy(this, &other); }
  Value(const Ref& ref);
  Value(Value&& other) noexcept { RValue_Move(this, &other); }
  ~Value() { RValue_Free(this); }

  Value& operator=(const Value& other) {
    RValue_Assign(this, &other);
    return *this;
  }
  Value& operator=(const RValue& other) {
    RValue_Assign(this, &other);
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      RValue_Free(this);
      RValue_Move(this, &other);
    }
    return *this;
  }
  Value& operator=(double number) {
    RValue_SetReal(this, number);
    return *this;
  }
  Value& operator=(const char* text) {
    RValue_SetString(this, text);
    return *this;
  }

  static Value Undefined() { return Value(); }
  // A new empty array owned by the value.
  static Value Array();

  bool IsNumber() const;  // real, int32, int64 or bool
  bool IsString() const { return Kind() == VALUE_STRING; }
  bool IsArray() const { return Kind() == VALUE_ARRAY; }
  bool IsUndefined() const { return Kind() == VALUE_UNDEFINED || Kind() == VALUE_UNSET; }

  double Real() const { return RValue_ToReal(this); }
  int32_t I32() const { return RValue_ToInt32(this); }
  bool Truthy() const { return RValue_ToBool(this); }
  // The text of a string value ("" for other kinds); for any value's text form use text().
  const char* Text() const;

  // Arrays: reads report the runtime's errors; writes go through Elem, which makes the
  // value an array, copies an array it shares and grows rows and columns.
  Value At(int32_t i) const;
  Value At(int32_t row, int32_t column) const;
  Ref Elem(int32_t i);
  Ref Elem(int32_t row, int32_t column);
  int32_t Length() const { return RValue_ArrayLength(this); }          // row 0
  int32_t Height() const;                                              // rows
};

// Whether reading a game variable that was never set is reported (once per object and
// variable, on the debug console). Every variable the game reads is set by its object's
// Create or the controller's, so such a read is a fault of the port: the runner's own
// code would stop on it. On by default in debug builds; tests may switch it.
extern bool g_reportUnsetReads;
// Reports the read of `v` on `owner` (null for a global).
void ReportUnsetRead(const GameVarRef& v, const CInstance* owner);

// A variable's cell, written in place (var(), global(), an array element). It does not
// own the cell; the instance, the global object or the array does. A cell of a named
// variable (var(), global()) knows its name, so a read of it while it is unset can be
// reported.
class Ref {
public:
  explicit Ref(RValue* cell) : cell_(cell) {}
  Ref(RValue* cell, const GameVarRef* var, const CInstance* owner) : cell_(cell), var_(var), owner_(owner) {}
  Ref(const Ref&) = default;

  // Assignments write the cell (they never re-seat the reference).
  Ref& operator=(const Ref& other) {
    other.Reading();
    RValue_Assign(cell_, other.cell_);
    return *this;
  }
  Ref& operator=(const RValue& v) {
    RValue_Assign(cell_, &v);
    return *this;
  }
  Ref& operator=(Value&& v);
  template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
  Ref& operator=(T number) {
    RValue_SetReal(cell_, static_cast<double>(number));
    return *this;
  }
  Ref& operator=(const char* text) {
    RValue_SetString(cell_, text);
    return *this;
  }
  // The runtime's arithmetic rules (integers stay integers, strings join, errors).
  Ref& operator+=(const RValue& v);
  Ref& operator-=(const RValue& v);
  Ref& operator*=(const RValue& v);
  Ref& operator/=(const RValue& v);
  Ref& operator+=(double d);
  Ref& operator-=(double d);

  operator const RValue&() const {
    Reading();
    return *cell_;
  }
  RValue* Raw() const { return cell_; }
  double Real() const { return Reading(), RValue_ToReal(cell_); }
  int32_t I32() const { return Reading(), RValue_ToInt32(cell_); }
  bool Truthy() const { return Reading(), RValue_ToBool(cell_); }
  const char* Text() const;
  Value At(int32_t i) const;
  Value At(int32_t row, int32_t column) const;
  Ref Elem(int32_t i) const;
  Ref Elem(int32_t row, int32_t column) const;
  int32_t Length() const { return Reading(), RValue_ArrayLength(cell_); }

  // The cell is about to be read.
  void Reading() const {
    if (var_ && g_reportUnsetReads && cell_->Kind() == VALUE_UNSET) ReportUnsetRead(*var_, owner_);
  }

private:
  RValue* cell_;
  const GameVarRef* var_ = nullptr;
  const CInstance* owner_ = nullptr;
};

inline Value::Value(const Ref& ref) {
  ref.Reading();
  RValue_Copy(this, ref.Raw());
}

// ---- truth and comparison -------------------------------------------------------------
// A condition of game code: a number is true above 0.5.
inline bool truthy(double d) { return d > 0.5; }
inline bool truthy(const RValue& v) { return RValue_ToBool(&v); }

// -1, 0 or 1: two numbers within the math epsilon are equal; strings compare by text; a
// string against a number, undefined against a number and NaN order after (1).
int cmp(const RValue& a, const RValue& b);
int cmp(double a, double b);
inline int cmp(const RValue& a, double b) { return cmp(a, Value(b)); }
inline bool eq(double a, double b) { return cmp(a, b) == 0; }
inline bool eq(const RValue& a, const RValue& b) { return cmp(a, b) == 0; }
inline bool eq(const RValue& a, double b) { return cmp(a, b) == 0; }
inline bool ne(double a, double b) { return cmp(a, b) != 0; }
inline bool ne(const RValue& a, const RValue& b) { return cmp(a, b) != 0; }
inline bool ne(const RValue& a, double b) { return cmp(a, b) != 0; }
inline bool lt(double a, double b) { return cmp(a, b) < 0; }
inline bool lt(const RValue& a, const RValue& b) { return cmp(a, b) < 0; }
inline bool lt(const RValue& a, double b) { return cmp(a, b) < 0; }
inline bool le(double a, double b) { return cmp(a, b) <= 0; }
inline bool le(const RValue& a, const RValue& b) { return cmp(a, b) <= 0; }
inline bool le(const RValue& a, double b) { return cmp(a, b) <= 0; }
inline bool gt(double a, double b) { return cmp(a, b) > 0; }
inline bool gt(const RValue& a, const RValue& b) { return cmp(a, b) > 0; }
inline bool gt(const RValue& a, double b) { return cmp(a, b) > 0; }
inline bool ge(double a, double b) { return cmp(a, b) >= 0; }
inline bool ge(const RValue& a, const RValue& b) { return cmp(a, b) >= 0; }
inline bool ge(const RValue& a, double b) { return cmp(a, b) >= 0; }

// ---- arithmetic ------------------------------------------------------------------------
// `a mod b`: the remainder with the dividend's sign (fmod); a divisor of 0 reports
// "unable to mod by 0".
double mod(double a, double b);
// Operators on values follow the runtime's kind rules: number + number adds, string +
// string joins, a number with a string reads the string as a number (an error when it is
// none), other kinds are the "invalid type" error.
Value operator+(const Value& a, const Value& b);
Value operator-(const Value& a, const Value& b);
Value operator*(const Value& a, const Value& b);
Value operator/(const Value& a, const Value& b);
Value mod(const Value& a, const Value& b);

// ---- text --------------------------------------------------------------------------------
// A value's text as `string()` gives it: whole numbers without decimals, others with
// two, "undefined", arrays in braces.
std::string text(const RValue& v);
// A new string value of the pieces' texts one after the other: "Level " + string(n).
template <class... T>
Value join(const T&... pieces) {
  std::string out;
  ((out += text(Value(pieces))), ...);
  return Value(out);
}

// ---- arrays ------------------------------------------------------------------------------
// A new array of `count` values in order.
Value ArrayFromValues(int count, RValue* values);
// A new array of the values in order (the array literal [a, b, c]).
template <class... T>
Value array_of(const T&... items) {
  if constexpr (sizeof...(T) == 0) {
    return Value::Array();
  } else {
    Value values[] = {Value(items)...};
    return ArrayFromValues(int(sizeof...(T)), values);
  }
}

// ---- scripts -----------------------------------------------------------------------------
// A script's arguments. Reading argument k when only k or fewer were passed raises
// "referencing argument index out of range k"; where that error does not end the game
// (quiet mode) argument 0 is read instead, as the game's scripts always did.
class Args {
public:
  Args(int count, RValue** values) : count_(count), values_(values) {}
  int Count() const { return count_; }
  bool Has(int k) const { return k >= 0 && k < count_; }
  const RValue& operator[](int k) const;
  double Real(int k) const { return RValue_ToReal(&(*this)[k]); }
  int32_t I32(int k) const { return RValue_ToInt32(&(*this)[k]); }
  bool Truthy(int k) const { return RValue_ToBool(&(*this)[k]); }

private:
  int count_;
  RValue** values_;
};

// Runs `use(count, values)` on the arguments made values in an array on the stack (no
// heap per call), as builtins, scripts and choose take them.
template <class F, class... A>
auto WithArgs(F&& use, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return use(0, static_cast<RValue**>(nullptr));
  } else {
    Value values[] = {Value(args)...};
    RValue* pointers[sizeof...(A)];
    for (size_t i = 0; i < sizeof...(A); ++i) pointers[i] = &values[i];
    return use(int(sizeof...(A)), pointers);
  }
}

// Sets a script's result and hands it back: `return ret(result, points);`.
inline RValue& ret(RValue& result, const RValue& v) {
  RValue_Assign(&result, &v);
  return result;
}
inline RValue& ret(RValue& result, double number) {
  RValue_SetReal(&result, number);
  return result;
}

}  // namespace kit
