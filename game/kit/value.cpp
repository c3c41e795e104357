/*
 * Carries out the parts of Value, Ref and Args that need the runtime's operators, plus comparison,
 * arithmetic and text. Element access from Value and Ref ends in the same two helpers: reads
 * return an owned Value, writes return a Ref to the cell itself. Error_Fatal can return in quiet
 * mode, so the paths after it still produce a result.
 */
#include "kit/value.h"

#include <cmath>

#include "core/error.h"
#include "core/rvalue_ops.h"
#include "data/array_builtins.h"
#include "data/compare.h"
#include "data/math_core.h"
#include "data/string_ops.h"

namespace kit {

namespace {

// What an element read answers after the runtime has reported a missing element.
Value ElementOf(const RValue* array, int32_t index) {
  RValue* e = RValue_Index(const_cast<RValue*>(array), index);
  return e ? Value(*e) : Value();
}

Ref ElementForWrite(RValue* array, int32_t index) {
  if (RValue* e = RValue_ElementPtrForWrite(array, index)) return Ref(e);
  // A negative subscript names no element: the write goes nowhere.
  static RValue discarded;
  // The cell is shared by every failed write, so it is cleared each time to keep an earlier
  // caller's value from showing through.
  RValue_SetUndefined(&discarded);
  Error_Fatal("Negative array index");
  return Ref(&discarded);
}

const char* TextOf(const RValue* v) {
  const char* t = RValue_GetCString(v);
  return t ? t : "";
}

}  // namespace

// ---- Value -------------------------------------------------------------------------------
Value Value::Array() {
  Value v;
  RValue_MakeArray(&v);
  return v;
}

bool Value::IsNumber() const {
  const uint32_t k = Kind();
  return k == VALUE_NUMBER || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}

const char* Value::Text() const { return TextOf(this); }
Value Value::At(int32_t i) const { return ElementOf(this, i); }
// Row and column are folded into one index, so both forms take the same path and report the same
// errors.
Value Value::At(int32_t row, int32_t column) const { return ElementOf(this, ArrayIndex(row, column)); }
Ref Value::Elem(int32_t i) { return ElementForWrite(this, i); }
Ref Value::Elem(int32_t row, int32_t column) { return ElementForWrite(this, ArrayIndex(row, column)); }

int32_t Value::Height() const { return Kind() == VALUE_ARRAY && arr ? arr->rowCount : 0; }

// ---- Ref ---------------------------------------------------------------------------------
Ref& Ref::operator=(Value&& v) {
  // If v is the referenced cell itself, freeing it first would destroy the value about to be
  // moved.
  if (cell_ != &v) {
    RValue_Free(cell_);
    RValue_Move(cell_, &v);
  }
  return *this;
}

Ref& Ref::operator+=(const RValue& v) {
  // Compound assignment reads the old value, so Reading() has to come before the write; afterwards
  // the cell would no longer look unset.
  Reading();
  RValue_AddAssign(cell_, &v);
  return *this;
}
Ref& Ref::operator-=(const RValue& v) {
  Reading();
  RValue_SubAssign(cell_, &v);
  return *this;
}
Ref& Ref::operator*=(const RValue& v) {
  Reading();
  RValue_MulAssign(cell_, &v);
  return *this;
}
Ref& Ref::operator/=(const RValue& v) {
  Reading();
  RValue_DivAssign(cell_, &v);
  return *this;
}
Ref& Ref::operator+=(double d) {
  Reading();
  RValue_AddAssignReal(cell_, d);
  return *this;
}
Ref& Ref::operator-=(double d) {
  Reading();
  RValue_AddAssignReal(cell_, -d);
  return *this;
}

const char* Ref::Text() const {
  Reading();
  return TextOf(cell_);
}
Value Ref::At(int32_t i) const {
  Reading();
  return ElementOf(cell_, i);
}
Value Ref::At(int32_t row, int32_t column) const {
  Reading();
  return ElementOf(cell_, ArrayIndex(row, column));
}
// Reading() is not called because an element write may start from an unset cell, which then
// becomes an array.
Ref Ref::Elem(int32_t i) const { return ElementForWrite(cell_, i); }
Ref Ref::Elem(int32_t row, int32_t column) const { return ElementForWrite(cell_, ArrayIndex(row, column)); }

// ---- comparison --------------------------------------------------------------------------
int cmp(const RValue& a, const RValue& b) { return RValue_Compare(&a, &b, MathEpsilon, false); }

int cmp(double a, double b) {
  // As the value comparison of two reals: equal infinities are equal, NaN orders after.
  double d = a - b;
  // Infinities of the same sign subtract to NaN and are made equal here; opposite signs give an
  // infinite d and order normally.
  if (std::isnan(d) && std::isinf(a) && std::isinf(b)) d = 0.0;
  if (std::fabs(d) <= MathEpsilon) return 0;
  // A NaN d fails both tests and yields 1 whichever side the NaN is on, so swapping the arguments
  // does not flip the sign.
  return d < 0.0 ? -1 : 1;
}

// ---- arithmetic --------------------------------------------------------------------------
double mod(double a, double b) {
  // If the error returns, fmod by 0 gives NaN. Otherwise the sign follows a: mod(-7, 3) is -1.
  if (b == 0.0) Error_Fatal("unable to mod by 0");
  return std::fmod(a, b);
}

Value operator+(const Value& a, const Value& b) {
  Value r;
  RValue_Add(&r, &a, &b);
  return r;
}
Value operator-(const Value& a, const Value& b) {
  // The runtime call subtracts in place, so it works on a copy and leaves a unchanged.
  Value r(a);
  RValue_SubAssign(&r, &b);
  return r;
}
Value operator*(const Value& a, const Value& b) {
  Value r;
  RValue_Mul(&r, &a, &b);
  return r;
}
Value operator/(const Value& a, const Value& b) {
  Value r(a);
  RValue_DivAssign(&r, &b);
  return r;
}
Value mod(const Value& a, const Value& b) {
  Value r;
  RValue_Mod(&r, &a, &b);
  return r;
}

// ---- text and arrays ---------------------------------------------------------------------
std::string text(const RValue& v) {
  char* t = RValue_ToCString(&v);
  // The text is copied before the runtime's buffer is freed; a null result becomes an empty
  // string.
  std::string out = t ? t : "";
  String_Free(t);
  return out;
}

Value ArrayFromValues(int count, RValue* values) {
  Value r;
  Array_NewFromValues(&r, count, values);
  return r;
}

// ---- scripts -----------------------------------------------------------------------------
const RValue& Args::operator[](int k) const {
  // Negative indexes fail this test too. With two arguments, index 2 reports the error and then
  // reads argument 0.
  if (k >= 0 && k < count_) return *values_[k];
  Error_Fatal("referencing argument index out of range %d", k);
  // Quiet mode goes on with argument 0; with no argument at all there is only undefined.
  static const RValue kUndefined{};
  return count_ > 0 ? *values_[0] : kUndefined;
}

}  // namespace kit
