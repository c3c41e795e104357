// Value conversions with the engine's rules and error texts, the text form of every
// kind, the text parsers behind them, the per-frame temporary string area and the
// growable text builder.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "core/rvalue_internal.h"
#include "core/script_objects.h"

// ---- numeric helpers ----------------------------------------------------------------------

int64_t Real_TruncToInt64(double d) {
  // The hardware's "integer indefinite" for NaN and out-of-range values.
  if (std::isnan(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return INT64_MIN;
  // The cast truncates toward zero, so -2.7 gives -2. It is defined only because the test above
  // has already taken out NaN and every value outside the int64 range.
  return int64_t(d);
}

// The bounds lie one past the int32 range on both sides and are exclusive, because the fraction is
// dropped afterwards: 2147483647.9 still gives 2147483647. NaN fails both comparisons, so the
// negated test sends it to INT32_MIN too.
int32_t Real_TruncToInt32(double d) {
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
  return int32_t(d);
}

// ---- parsers --------------------------------------------------------------------------------
namespace {

const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// strtod and strtoll would skip these characters themselves. The parsers test for them after
// SkipBlanks, so " \t5" reads as 5 while "\n5" is refused.
bool IsOtherSpace(char c) { return c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

// Folds ASCII letters only, whatever the locale; other bytes must match exactly. Texts of
// different length differ at the shorter one's terminator, so neither is read past its end. Both
// pointers must be non-null.
bool String_EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
    if (!x) return true;
  }
}

// Reads a leading number and ignores what follows it, so "12abc" gives 12. On failure out is left
// untouched; callers must check the result before using it.
bool String_ParseReal(const char* text, double* out) {
  if (!text) return false;
  const char* p = SkipBlanks(text);
  if (IsOtherSpace(*p)) return false;
  char* end = nullptr;
  double d = std::strtod(p, &end);
  if (end == p) return false;
  *out = d;
  return true;
}

// Base 10 and prefix only: "3.7" gives 3 and "0x10" gives 0. strtoll saturates at the int64
// limits, and such a text still counts as parsed.
bool String_ParseInt64(const char* text, int64_t* out) {
  if (!text) return false;
  const char* p = SkipBlanks(text);
  if (IsOtherSpace(*p)) return false;
  char* end = nullptr;
  long long v = std::strtoll(p, &end, 10);
  if (end == p) return false;
  *out = v;
  return true;
}

// Parses at 64 bits and then clamps, so "3000000000" gives 2147483647. The same amount held as a
// number goes through Real_TruncToInt32 and gives INT32_MIN instead.
bool String_ParseInt32(const char* text, int32_t* out) {
  int64_t v;
  if (!String_ParseInt64(text, &v)) return false;
  // A 32-bit parse saturates on overflow.
  *out = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
  return true;
}

// The numeric reading comes first, with the same 0.5 threshold as RValue_ToBool: "0.5" is false
// and "1" is true. The words are compared with the whole untrimmed text, so " 1" parses but "
// true" does not.
bool String_ParseBool(const char* text, bool* out) {
  if (!text) return false;
  double d;
  if (String_ParseReal(text, &d)) {
    *out = d > 0.5;
    return true;
  }
  if (String_EqualNoCase(text, "true")) {
    *out = true;
    return true;
  }
  if (String_EqualNoCase(text, "false")) {
    *out = false;
    return true;
  }
  return false;
}

namespace {

bool IsJSSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// [+-]? (digits [. digits?] | . digits) ([eE] [+-]? digits)? — the whole text.
bool IsDecimalLiteral(const char* p, const char* end) {
  if (p < end && (*p == '+' || *p == '-')) ++p;
  // One flag covers both sides of the dot, so "5." and ".5" pass while "." alone fails.
  bool digits = false;
  while (p < end && *p >= '0' && *p <= '9') ++p, digits = true;
  if (p < end && *p == '.') {
    ++p;
    while (p < end && *p >= '0' && *p <= '9') ++p, digits = true;
  }
  if (!digits) return false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    bool exp = false;
    while (p < end && *p >= '0' && *p <= '9') ++p, exp = true;
    // An exponent mark needs at least one digit after it: "1e" and "1e+" are refused.
    if (!exp) return false;
  }
  return p == end;
}

}  // namespace

// Unlike String_ParseReal, the whole trimmed text has to be a number: "12abc" gives NaN here and
// 12 there. Nothing raises an error; a null or blank text gives 0.
double String_ToNumberJS(const char* text) {
  if (!text) return 0.0;
  const char* b = text;
  const char* e = text + std::strlen(text);
  while (b < e && IsJSSpace(static_cast<unsigned char>(*b))) ++b;
  while (e > b && IsJSSpace(static_cast<unsigned char>(e[-1]))) --e;
  if (b == e) return 0.0;
  std::string_view s(b, size_t(e - b));
  // The exact spelling is matched here because IsDecimalLiteral refuses letters other than the
  // exponent mark. The "inf" and "nan" forms that strtod knows therefore never reach it.
  if (s == "Infinity" || s == "+Infinity") return INFINITY;
  if (s == "-Infinity") return -INFINITY;
  // The length test makes a bare "0x" fall through to the decimal check, which gives NaN. A signed
  // "-0x10" ends there as well, since its first character is not '0'.
  if (s.size() > 2 && s[0] == '0') {
    int base = (s[1] == 'x' || s[1] == 'X') ? 16 : (s[1] == 'o' || s[1] == 'O') ? 8 : (s[1] == 'b' || s[1] == 'B') ? 2 : 0;
    if (base) {
      // Summing in a double lets long literals round instead of wrapping at 64 bits. "0x1F" runs
      // 1, then 1 * 16 + 15 = 31.
      double v = 0;
      for (size_t i = 2; i < s.size(); ++i) {
        int d;
        char c = s[i];
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return NAN;
        // Digits are decoded as hex for every base, so this test is what refuses the 2 in "0b12"
        // and the 8 in "0o18".
        if (d >= base) return NAN;
        v = v * base + d;
      }
      return v;
    }
  }
  if (!IsDecimalLiteral(b, e)) return NAN;
  // strtod gets a terminated text holding just the checked literal, without the trimmed blanks
  // that may follow it in the original.
  std::string copy(b, e);
  return std::strtod(copy.c_str(), nullptr);
}

// ---- conversions ----------------------------------------------------------------------------
bool RValue_ToBool(const RValue* v) {
  switch (v->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      // Exactly 0.5 is false; so are negative values and NaN, which fails the comparison.
      return v->real > 0.5;
    case VALUE_STRING: {
      if (!v->str) return false;
      bool b;
      if (String_ParseBool(v->str->text, &b)) return b;
      // Here and in the conversions below, a plain result follows each Error_Fatal, so the caller
      // gets a defined value should that call return.
      Error_Fatal("unable to convert string \"%s\" to bool", v->str->text);
      return false;
    }
    case VALUE_ARRAY: Error_Fatal("bool argument is array"); return false;
    case VALUE_PTR: Error_Fatal("bool argument is ptr"); return false;
    case VALUE_UNDEFINED: return false;
    case VALUE_INT32: return v->v32 > 0;
    case VALUE_INT64: return v->v64 > 0;
    case VALUE_UNSET: Error_Fatal("bool argument is unset"); return false;
    default: Error_Fatal("bool argument incorrect type %d", int(v->Kind())); return false;
  }
}

int32_t RValue_ToInt32(const RValue* v) {
  switch (v->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      return Real_TruncToInt32(v->real);
    case VALUE_STRING: {
      if (!v->str) return 0;
      int32_t i;
      if (String_ParseInt32(v->str->text, &i)) return i;
      Error_Fatal("unable to convert string \"%s\" to integer", v->str->text);
      return 0;
    }
    case VALUE_ARRAY: Error_Fatal("I32 argument is array"); return 0;
    // Keeps only the low 32 bits of the address; use RValue_ToPointer or RValue_ToInt64 when the
    // address must survive.
    case VALUE_PTR: return int32_t(intptr_t(v->ptr));
    case VALUE_UNDEFINED: Error_Fatal("I32 argument is undefined"); return 0;
    case VALUE_INT32: return v->v32;
    // Takes the low 32 bits and does not clamp: 4294967297 gives 1. Numbers out of range give
    // INT32_MIN, and texts saturate.
    case VALUE_INT64: return int32_t(v->v64);
    case VALUE_UNSET: Error_Fatal("I32 argument is unset"); return 0;
    default: Error_Fatal("I32 argument incorrect type %d", int(v->Kind())); return 0;
  }
}

int64_t RValue_ToInt64(const RValue* v) {
  switch (v->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      return Real_TruncToInt64(v->real);
    case VALUE_STRING: {
      if (!v->str) return 0;
      int64_t i;
      if (String_ParseInt64(v->str->text, &i)) return i;
      Error_Fatal("unable to convert string \"%s\" to int64", v->str->text);
      return 0;
    }
    case VALUE_ARRAY: Error_Fatal("INT64 argument is array"); return 0;
    case VALUE_PTR: return int64_t(intptr_t(v->ptr));
    case VALUE_UNDEFINED: Error_Fatal("I64 argument is undefined"); return 0;
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return v->v64;
    case VALUE_UNSET: Error_Fatal("I64 argument is unset"); return 0;
    default: Error_Fatal("I64 argument incorrect type %d", int(v->Kind())); return 0;
  }
}

double RValue_ToReal(const RValue* v) {
  switch (v->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      return v->real;
    case VALUE_STRING: {
      if (!v->str) return 0.0;
      double d;
      if (String_ParseReal(v->str->text, &d)) return d;
      Error_Fatal("unable to convert string \"%s\" to number", v->str->text);
      return 0.0;
    }
    case VALUE_ARRAY: Error_Fatal("REAL argument is array"); return 0.0;
    case VALUE_PTR: return double(intptr_t(v->ptr));
    case VALUE_UNDEFINED: Error_Fatal("REAL argument is undefined"); return 0.0;
    case VALUE_INT32: return double(v->v32);
    // Integers beyond 2^53 in magnitude may round to a neighbouring value, as a double has 53
    // significant bits.
    case VALUE_INT64: return double(v->v64);
    case VALUE_UNSET: Error_Fatal("REAL argument is unset"); return 0.0;
    default: Error_Fatal("REAL argument incorrect type %d", int(v->Kind())); return 0.0;
  }
}

intptr_t RValue_ToPointer(const RValue* v) {
  switch (v->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      return intptr_t(Real_TruncToInt64(v->real));
    case VALUE_STRING: {
      if (!v->str) return 0;
      const char* p = v->str->text;
      char* end = nullptr;
      // Text is read as hex with or without the prefix, so "10" gives 16. A text with no hex
      // digits at its start gives 0 without an error, unlike the other conversions.
      unsigned long long u = std::strtoull(p, &end, 16);  // accepts a "0x" prefix
      return end == p ? 0 : intptr_t(u);
    }
    case VALUE_ARRAY: Error_Fatal("PTR argument is array"); return 0;
    case VALUE_PTR: return intptr_t(v->ptr);
    case VALUE_UNDEFINED: Error_Fatal("PTR argument is undefined"); return 0;
    case VALUE_OBJECT: return intptr_t(v->obj);
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return intptr_t(v->v64);
    case VALUE_UNSET: Error_Fatal("PTR argument is unset"); return 0;
    default: Error_Fatal("PTR argument incorrect type %d", int(v->Kind())); return 0;
  }
}

const char* RValue_KindName(const RValue* v) {
  // Indexed by the kind, so the order must follow RValueKind from 0 to 14; a kind added there
  // needs its name at the same position. VALUE_UNSET lies past the table and reads "unknown".
  static const char* const kNames[] = {"number", "string", "array",  "ptr",      "vec3",
                                       "undefined", "object", "int32", "vec4",  "vec44",
                                       "int64",  "accessor", "null",  "bool",     "iterator"};
  const uint32_t k = v->Kind();
  if (k == VALUE_OBJECT && v->obj && g_ScriptObjects.isFunction(v->obj))
    return "method";
  return k < sizeof(kNames) / sizeof(kNames[0]) ? kNames[k] : "unknown";
}

// ---- text builder ---------------------------------------------------------------------------
namespace {

// Makes room for extra bytes and the terminator, at least doubling the block when it grows. With
// length 10, capacity 16 and extra 20, need is 31 and the new capacity 32. The block may move, so
// pointers into sb->text do not survive an append.
void Reserve(StringBuilder* sb, size_t extra) {
  const size_t need = size_t(sb->length) + extra + 1;
  if (sb->text && size_t(sb->capacity) >= need) return;
  size_t cap = size_t(sb->capacity) * 2;
  if (cap < need + 1) cap = need + 1;
  char* text = static_cast<char*>(std::realloc(sb->text, cap));
  if (!text) std::abort();
  // A first block from realloc is uninitialised; the terminator makes the empty builder readable
  // as text.
  if (sb->length == 0) text[0] = 0;
  sb->text = text;
  sb->capacity = int32_t(cap);
}

// Text-form visit stamps: an array or object printed once in a conversion prints as
// nothing (objects) or "undefined" (arrays) the second time, so cycles end. Written by
// RValue_ToString only.
struct TextVisitState {
  uint32_t stamp = 0;  // the last stamp handed out; one per value converted
  int32_t depth = 0;   // nesting of the conversion under way (0: none)
  uint32_t base = 0;   // the first stamp of the outermost conversion: stamps below it are stale
};
// Shared by nested conversions, including those a script's toString method starts while
// RValue_ToString is calling it. They keep the outer base, so records already printed stay marked.
TextVisitState g_textVisit;

void FormatNumber(StringBuilder* sb, double d) {
  char buf[512];
  if (std::isnan(d)) {
    StringBuilder_Append(sb, "NaN");
    return;
  }
  // The range test comes before the cast, which would be undefined outside int64. Whole values
  // print without decimals: 3.0 gives "3", and -0.0 gives "0".
  if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
    int64_t i = int64_t(d);
    if (double(i) == d) {
      auto r = std::to_chars(buf, buf + sizeof buf, i);
      StringBuilder_AppendN(sb, buf, size_t(r.ptr - buf));
      return;
    }
  }
  if (std::isinf(d)) {
    StringBuilder_Append(sb, d > 0 ? "inf" : "-inf");
    return;
  }
  // Fractions get two decimals, so 2.5 gives "2.50"; whole values too large for int64 also come
  // here and end in ".00". The largest double needs 309 digits before the point, which fits buf.
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 2);
  StringBuilder_AppendN(sb, buf, size_t(r.ptr - buf));
}

}  // namespace

// text must not point into sb's own block, because Reserve may move that block before the copy.
// The terminator is rewritten after each append, so the builder is readable at any time.
void StringBuilder_AppendN(StringBuilder* sb, const char* text, size_t length) {
  Reserve(sb, length);
  std::memcpy(sb->text + sb->length, text, length);
  sb->length += int32_t(length);
  sb->text[sb->length] = 0;
}

void StringBuilder_Append(StringBuilder* sb, const char* text) {
  if (!text) text = "";
  StringBuilder_AppendN(sb, text, std::strlen(text));
}

void StringBuilder_Free(StringBuilder* sb) {
  std::free(sb->text);
  sb->text = nullptr;
  sb->capacity = 0;
  sb->length = 0;
}

StringBuilder* StringBuilder_AppendValue(StringBuilder* sb, const RValue* v) {
  // Only a top-level undefined is an error. One inside an array goes straight through
  // RValue_ToString and prints as "undefined".
  if (v->Kind() == VALUE_UNDEFINED) {
    Error_Fatal("unable to add undefined to a string");
    return sb;
  }
  RValue_ToString(sb, v);
  return sb;
}

// A record counts as printed when its visitStamp is at or above base. Take an array holding
// itself, visitStamp 0, in the first conversion: stamp and base are 1, and the array is marked 1.
// Its element gets stamp 2 while base stays 1, so the inner visit finds 1 < 1 false and writes
// "undefined". The next outermost conversion has a higher base, which makes old marks stale
// without clearing them.
void RValue_ToString(StringBuilder* sb, const RValue* v) {
  const uint32_t stamp = ++g_textVisit.stamp;
  if (g_textVisit.depth == 0) g_textVisit.base = stamp;
  ++g_textVisit.depth;
  switch (v->Kind()) {
    case VALUE_NUMBER:
      FormatNumber(sb, v->real);
      break;
    case VALUE_STRING:
      if (v->str) StringBuilder_AppendN(sb, v->str->text, size_t(v->str->length));
      break;
    case VALUE_ARRAY: {
      StringBuilder_Append(sb, "{ ");
      RefArray* a = v->arr;
      // depth already includes this value, so the outermost array is level 1 and level 128 is
      // still written in full.
      if (g_textVisit.depth > kTextArrayDepthLimit) {
        // Arrays nested deeper still are cut here: each level is a call, and thousands
        // of them would run the stack out.
        StringBuilder_Append(sb, kTextArrayCutMarker);
      } else if (a && a->visitStamp < g_textVisit.base) {
        // Marked before its elements are walked; marking afterwards would let a cycle recurse
        // until the depth limit.
        a->visitStamp = stamp;
        for (int32_t r = 0; r < a->rowCount; ++r) {
          StringBuilder_Append(sb, "{ ");
          for (int32_t c = 0; c < a->rows[r].length; ++c) {
            if (c) StringBuilder_Append(sb, ",");
            RValue_ToString(sb, &a->rows[r].items[c]);
          }
          // Written after each row, the last included, which is why a single row of 1 and 2 reads
          // "{ { 1,2 },  }" with two spaces before the end.
          StringBuilder_Append(sb, " }, ");
        }
      } else {
        StringBuilder_Append(sb, "undefined");
      }
      StringBuilder_Append(sb, " }");
      break;
    }
    case VALUE_PTR: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%p", v->ptr);
      StringBuilder_Append(sb, buf);
      break;
    }
    case VALUE_UNDEFINED:
      StringBuilder_Append(sb, "undefined");
      break;
    case VALUE_OBJECT: {
      if (!v->obj) {
        StringBuilder_Append(sb, "null");
        break;
      }
      const ScriptObjects& h = g_ScriptObjects;
      // Also stops a toString method that converts its own object from calling itself without end.
      if (v->obj->visitStamp >= g_textVisit.base) break;
      v->obj->visitStamp = stamp;
      RValue fn;
      RValue_MakeUnset(&fn);
      h.getProperty(v->obj, &fn, "toString");
      if (h.isCallable(&fn)) {
        RValue result;
        RValue_MakeUnset(&result);
        h.call(v->obj, &result, &fn, 0, nullptr);
        // Only a string result counts; a toString that returns a number adds nothing. The text is
        // copied into sb before the release below, which may free its record.
        if (result.Kind() == VALUE_STRING && result.str) StringBuilder_Append(sb, result.str->text);
        RValue_Free(&result);
      }
      RValue_Free(&fn);
      break;
    }
    case VALUE_INT32: {
      char buf[16];
      auto r = std::to_chars(buf, buf + sizeof buf, v->v32);
      StringBuilder_AppendN(sb, buf, size_t(r.ptr - buf));
      break;
    }
    case VALUE_INT64: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, v->v64);
      StringBuilder_AppendN(sb, buf, size_t(r.ptr - buf));
      break;
    }
    case VALUE_BOOL:
      // Any nonzero payload prints "1". VM_TypedToRValue stores an int32 as a bool unchanged, so a
      // payload of 5 is possible.
      StringBuilder_Append(sb, v->real == 0.0 ? "0" : "1");
      break;
    case VALUE_UNSET:
      Error_Fatal("STRING argument is unset");
      break;
    // The remaining kinds, such as null, iterator and the vector kinds, add no text and raise no
    // error.
    default:
      break;
  }
  // Cases must leave by break, not return. A skipped decrement would keep depth above 0, base
  // would never advance, and arrays and objects printed once would count as visited in later
  // conversions.
  --g_textVisit.depth;
}

// ---- temporary string area ------------------------------------------------------------------
// Chunks instead of one reallocated block: a text handed out earlier in the frame must
// not move when the area grows.
namespace {

// used and lastCapacity describe chunks.back() only; totalCapacity is the sum over all chunks and
// sizes both the next chunk and the merged one in TempString_Reset.
struct TempArea {
  std::vector<char*> chunks;     // all but the last are full
  size_t used = 0;               // in the last chunk
  size_t lastCapacity = 0;
  size_t totalCapacity = 0;
  ~TempArea() {
    for (char* c : chunks) std::free(c);
  }
};
TempArea g_temp;

}  // namespace

TempStringState g_TempString;

// Returns n uninitialised bytes with no alignment, so it suits text only.
char* TempString_Alloc(size_t n) {
  TempArea& t = g_temp;
  g_TempString.taken = true;
  // When the request does not fit, the rest of the last chunk is given up and a new chunk starts.
  // The first is at least 4096 bytes, the next 4096 * 3 / 2 = 6144. A large request sets its own
  // minimum: 8000 bytes ask for 12016.
  if (t.chunks.empty() || t.used + n > t.lastCapacity) {
    size_t cap = t.totalCapacity * 3 / 2;
    if (cap < (n * 3) / 2 + 16) cap = (n * 3) / 2 + 16;
    if (cap < 4096) cap = 4096;
    char* chunk = static_cast<char*>(std::malloc(cap));
    if (!chunk) std::abort();
    t.chunks.push_back(chunk);
    t.lastCapacity = cap;
    t.totalCapacity += cap;
    t.used = 0;
  }
  char* p = t.chunks.back() + t.used;
  t.used += n;
  return p;
}

const char* TempString_Copy(const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text) + 1;
  char* p = TempString_Alloc(n);
  std::memcpy(p, text, n);
  return p;
}

void TempString_Reset() {
  TempArea& t = g_temp;
  if (t.chunks.size() > 1) {
    // One chunk as large as the whole frame needed, so the next frame does not chain.
    for (char* c : t.chunks) std::free(c);
    t.chunks.clear();
    char* chunk = static_cast<char*>(std::malloc(t.totalCapacity));
    if (!chunk) std::abort();
    t.chunks.push_back(chunk);
    // totalCapacity needs no change: chunks of 4096 and 6144 become one of 10240, the sum it
    // already holds.
    t.lastCapacity = t.totalCapacity;
  }
  t.used = 0;
  g_TempString.taken = false;
}

const char* RValue_ToTempString(const RValue* v) {
  // A string is copied too, so the result stays valid after v is changed or released. A null
  // record gives the empty text.
  if (v->Kind() == VALUE_STRING) return TempString_Copy(v->str ? v->str->text : "");
  StringBuilder sb;
  RValue_ToString(&sb, v);
  // Copied out before the builder is freed, since its text lives in the builder's own block.
  const char* out = TempString_Copy(StringBuilder_Text(&sb));
  StringBuilder_Free(&sb);
  return out;
}

// ---- typed stack items ----------------------------------------------------------------------
const uint8_t* VM_TypedToRValue(RValue* v, int typeCode, const uint8_t* item) {
  // Items are read with memcpy because they may sit at any alignment in the stack. What v held is
  // not released, so it must hold nothing that needs releasing. Only code 5 writes the flags word;
  // the others leave it as the caller set it.
  switch (typeCode) {
    case 0: {
      double d;
      std::memcpy(&d, item, 8);
      v->bits = 0;
      v->real = d;
      v->kind = VALUE_NUMBER;
      return item + 8;
    }
    case 1: {
      float f;
      std::memcpy(&f, item, 4);
      v->bits = 0;
      v->real = f;
      v->kind = VALUE_NUMBER;
      return item + 4;
    }
    case 2: {
      int32_t i;
      std::memcpy(&i, item, 4);
      v->bits = 0;
      v->real = i;
      v->kind = VALUE_NUMBER;
      return item + 4;
    }
    case 3: {
      int64_t i;
      std::memcpy(&i, item, 8);
      v->bits = 0;
      // Both integer codes become plain numbers; an int64 beyond 2^53 may lose its low digits
      // here.
      v->real = double(i);
      v->kind = VALUE_NUMBER;
      return item + 8;
    }
    case 4: {
      int32_t i;
      std::memcpy(&i, item, 4);
      v->bits = 0;
      v->real = i;
      v->kind = VALUE_BOOL;
      return item + 4;
    }
    case 5:
      // A bitwise copy borrows the stack's reference, so v must not be released as if it held its
      // own. An array's owner still names another address, which makes RValue_ElementToStore
      // refuse to write through v.
      std::memcpy(static_cast<void*>(v), item, sizeof(RValue));
      return item + sizeof(RValue);
    case 6: {
      RefString* s;
      std::memcpy(&s, item, sizeof s);
      v->bits = 0;
      v->str = s;
      v->kind = VALUE_STRING;
      return item + sizeof s;
    }
    case 9:
      v->bits = 0;
      v->kind = VALUE_UNDEFINED;
      return item;
    default:
      // An unknown code leaves v unchanged and does not advance.
      return item;
  }
}
