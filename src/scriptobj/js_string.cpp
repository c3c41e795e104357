// The String built-in: String objects with their index hook, the String prototype's
// methods (positions in UTF-16 code units), fromCharCode, and the pattern methods and
// RegExp objects on PCRE2 (8-bit, no UTF: patterns see bytes, offsets are byte offsets).
// Every match runs under a match and depth limit, so a pattern that backtracks without
// end stops with an error instead of stalling the frame.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/console.h"
#include "core/rvalue.h"
#include "core/variables.h"
#include "data/utf8.h"
#include "scriptobj/gc.h"
#include "scriptobj/js_object.h"
#include "scriptobj/js_text.h"

namespace {

// A builtin receives self typed as CInstance, while this code works on the script-object base. The
// cast checks nothing, so a method that needs a certain class tests it with IsClass.
VXObjectBase* Self(CInstance* i) { return reinterpret_cast<VXObjectBase*>(i); }

// Compares the text of className and not the prototype. The RegExp prototype carries the name
// "RegExp" and passes as one, whereas the String prototype is named "[[String]]" and does not pass
// as a "String". A null object or class name gives false.
bool IsClass(const VXObjectBase* o, const char* name) {
  return o && o->className && std::strcmp(o->className, name) == 0;
}

// Utf8_WriteChar moves end past the bytes it wrote, so the pointer difference is the length. Four
// bytes are the longest UTF-8 sequence of a code point.
void AppendUtf8(std::string& out, uint32_t c) {
  char bytes[4];
  char* end = bytes;
  Utf8_WriteChar(&end, c);
  out.append(bytes, static_cast<size_t>(end - bytes));
}

// The text of a value by ToString: JS_DONE with the text, else the status.
int TextOf(const RValue* v, std::string* out) {
  RValue t;
  // Made unset first so that the free below has a valid value to release even when the conversion
  // fails.
  RValue_MakeUnset(&t);
  const int status = JS_ToString(&t, v);
  // On another status out keeps its old content. JS_CANNOT comes back without an exception, which
  // lets each caller raise its own message.
  if (status == JS_DONE) {
    const char* s = RValue_GetCString(&t);
    *out = s ? s : "";
  }
  RValue_Free(&t);
  return status;
}

// S = ToString(this); false when the method must end (a TypeError raised when asked).
bool ThisText(CInstance* self, std::string* out, bool raise = true) {
  RValue thisValue;
  RValue_MakeObjectRef(&thisValue, Self(self));
  const int status = TextOf(&thisValue, out);
  if (status == JS_DONE) return true;
  // JS_CANNOT has no exception yet, so one is raised here unless the caller declined it. With
  // JS_THROWN a handler is already active, and a second throw would replace the first error.
  if (status == JS_CANNOT && raise) JS_ThrowTypeError("NoMessage");
  return false;
}

// A missing argument reads as one shared undefined value, made on the first call. It is handed out
// as const: callers must neither change nor free it.
const RValue* ArgOrUndefined(int argc, RValue* arg, int i) {
  static RValue undefinedValue = [] {
    RValue v;
    RValue_MakeUndefined(&v);
    return v;
  }();
  return i < argc ? &arg[i] : &undefinedValue;
}

// A position: ToInteger truncated to 32 bits; out of range gives INT32_MIN.
int32_t Position(const RValue* v) {
  const double d = JS_ToInteger(v);
  // The range test is negated so that a NaN, which fails both comparisons, also ends in INT32_MIN
  // instead of reaching the cast.
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) return INT32_MIN;
  return static_cast<int32_t>(d);
}

// ---- String objects ----------------------------------------------------------------------------------------
void CharAtText(const std::string& s, int32_t k, RValue* out);

// The getOwnProperty hook of String objects. A member with a real value wins; otherwise a name
// that is a plain decimal index is answered with the UTF-16 unit at that place in
// "[[PrimitiveValue]]". The numbered members made by JS_NewStringObject hold undefined, so they
// fail the first test and are computed here. For any other name out stays unset.
void StringGetOwnProperty(VXObjectBase* o, RValue* out, const char* name) {
  RValue_MakeUnset(out);
  if (RValue* slot = o->FindSlotByName(name)) {
    if (slot->Kind() != VALUE_UNDEFINED && slot->Kind() != VALUE_UNSET) {
      RValue_Copy(out, slot);
      out->flags = slot->flags;
      return;
    }
  }
  RValue key;
  RValue_MakeString(&key, name);
  const double d = JS_ToInteger(&key);
  RValue_Free(&key);
  const int32_t k = d >= -2147483648.0 && d <= 2147483647.0 ? static_cast<int32_t>(d) : INT32_MIN;
  char text[32];
  // The name counts as an index only when printing the number gives the same text back: "7" does,
  // while "07", "1.5" and "-3" do not. k is widened before llabs because the magnitude of
  // INT32_MIN does not fit 32 bits.
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(std::llabs(static_cast<long long>(k))));
  if (std::strcmp(text, name) != 0) return;
  RValue* v = o->FindSlotByName("[[PrimitiveValue]]");
  const char* s = v ? RValue_GetCString(v) : "";
  C_UTF16String u(s ? s : "");
  const long long index = std::llabs(static_cast<long long>(k));
  // An index past the end gives undefined, which differs from the unset value left for names that
  // are no index. Passing this test also makes the cast to int32_t below lossless.
  if (index >= u.length) {
    RValue_MakeUndefined(out);
    return;
  }
  CharAtText(s ? s : "", static_cast<int32_t>(index), out);
  // Set after CharAtText, which replaces the whole value. A character can be enumerated but not
  // written or reconfigured.
  out->flags = PROP_ENUMERABLE;
}

// The construct entry behind new String(x); without an argument it wraps the empty text. When the
// conversion fails it returns before touching result.
void StringConstruct(RValue& result, CScriptRef*, CInstance*, int argc, RValue* arg) {
  std::string text;
  if (argc > 0) {
    const int status = TextOf(&arg[0], &text);
    if (status == JS_THROWN) return;
    if (status == JS_CANNOT) {
      JS_ThrowTypeError("Could not convert argument to a string in new String");
      return;
    }
  }
  RValue s;
  RValue_MakeString(&s, text.c_str());
  // JS_NewObject, which JS_NewStringObject uses, does not release what its target held, so the old
  // result is freed first.
  RValue_Free(&result);
  JS_NewStringObject(&result, &s);
  RValue_Free(&s);
}

BUILTIN(F_StringCall) {
  // String called without new gives a plain text and no object. An unset argument counts as a
  // missing one and gives "" without going through ToString.
  if (argc == 0 || arg[0].Kind() == VALUE_UNSET) {
    RValue_SetString(&result, "");
    return;
  }
  std::string text;
  const int status = TextOf(&arg[0], &text);
  if (status == JS_CANNOT) JS_ThrowTypeError("NoMessage");
  if (status != JS_DONE) return;
  RValue_SetString(&result, text.c_str());
}

// ---- fromCharCode and the character methods ---------------------------------------------------------------------
std::string FromUnits(const std::vector<uint32_t>& units) {
  // Joins UTF-16 units into UTF-8. A high surrogate is held for one step: if a low one follows,
  // the two become one code point; if not, the held unit is left out and the current unit is
  // handled by itself.
  std::string out;
  bool held = false;
  uint32_t high = 0;
  auto put = [&](uint32_t c) {
    // A zero unit ends the text. This is also how CharAtText gets an empty text from the 0 that
    // UnitAt gives for a position outside the string.
    if (c == 0) return false;
    AppendUtf8(out, c);
    return true;
  };
  for (size_t i = 0; i < units.size(); ++i) {
    const uint32_t u = units[i];
    if (held) {
      held = false;
      if (u >= 0xDC00 && u <= 0xDFFF) {
        // For the units 0xD83D and 0xDE00 the parts are 0x3D << 10 = 0xF400 and 0x200, which with
        // 0x10000 make 0x1F600.
        if (!put(0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00))) break;
        continue;
      }
    }
    // A high surrogate in the last place is not held, since no partner can follow, and is written
    // alone. CharAtText needs this when it asks for the first half of a pair.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size()) {
      held = true;
      high = u;
      continue;
    }
    if (!put(u)) break;
  }
  return out;
}

BUILTIN(F_StringFromCharCode) {
  std::vector<uint32_t> units;
  for (int i = 0; i < argc; ++i) {
    RValue n;
    RValue_MakeReal(&n, 0);
    if (JS_ToNumber(&n, &arg[i]) == JS_THROWN) return;
    const double x = n.real;
    uint32_t u = 0;
    // Truncates toward zero and keeps the low 16 bits: 65601 gives 65 and -1 gives 65535. NaN and
    // the infinities stay 0, because casting them to an integer is undefined behaviour.
    if (x != 0 && std::isfinite(x)) u = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(std::trunc(x))) & 0xFFFF);
    units.push_back(u);
  }
  RValue_SetString(&result, FromUnits(units).c_str());
}

// Gives 0 for a position outside the text, including the INT32_MIN of Position. The text is
// converted to UTF-16 on each call, so a loop over all positions converts it once per step.
uint32_t UnitAt(const std::string& s, int32_t k) {
  if (k < 0) return 0;
  C_UTF16String u(s.c_str());
  return k < u.length ? u.units[k] : 0;
}

void CharAtText(const std::string& s, int32_t k, RValue* out) {
  const uint32_t unit = UnitAt(s, k);
  // The old value is released here, so out must hold a valid value on entry; StringGetOwnProperty
  // makes it unset before it calls.
  RValue_Free(out);
  RValue_MakeString(out, FromUnits({unit}).c_str());
}

BUILTIN(F_StringCharAt) {
  std::string s;
  if (!ThisText(self, &s)) return;
  CharAtText(s, Position(ArgOrUndefined(argc, arg, 0)), &result);
}

BUILTIN(F_StringCharCodeAt) {
  std::string s;
  if (!ThisText(self, &s)) return;
  RValue_SetReal(&result, UnitAt(s, Position(ArgOrUndefined(argc, arg, 0))));
}

BUILTIN(F_StringConcat) {
  std::string s;
  if (!ThisText(self, &s)) return;
  for (int i = 0; i < argc; ++i) {
    std::string t;
    if (TextOf(&arg[i], &t) == JS_THROWN) return;
    s += t;
  }
  RValue_SetString(&result, s.c_str());
}

BUILTIN(F_StringIndexOf) {
  std::string s, b;
  if (!ThisText(self, &s)) return;
  if (TextOf(ArgOrUndefined(argc, arg, 0), &b) == JS_THROWN) return;
  // Both texts are compared as UTF-16 units, so the result is a unit position however many bytes
  // the characters take in UTF-8.
  C_UTF16String A(s.c_str()), B(b.c_str());
  int32_t start = argc >= 2 ? Position(&arg[1]) : 0;
  if (start < 0) start = 0;
  if (start > A.length) start = A.length;
  // An empty search text is found at the clamped start: in "abc" with start 9 the clamp gives 3,
  // and 3 is the result.
  RValue_SetReal(&result, B.length == 0 ? start : A.IndexOf(B, start));
}

BUILTIN(F_StringLastIndexOf) {
  std::string s, b;
  // The result is made the real -1 first; a hit in the loop then only has to change its number,
  // and each other way out reports "not found".
  RValue_SetReal(&result, -1);
  if (!ThisText(self, &s)) return;
  if (TextOf(ArgOrUndefined(argc, arg, 0), &b) == JS_THROWN) return;
  C_UTF16String A(s.c_str()), B(b.c_str());
  int64_t start = argc >= 2 ? Position(&arg[1]) : A.length;
  // Keeps the comparison inside A: for "abcabc" and "bc" the last place tried is 6 - 2 = 4, which
  // matches. A search text longer than A makes start negative, so the loop does not run.
  if (start > A.length - B.length) start = A.length - B.length;
  for (int64_t i = start; i >= 0; --i)
    if (std::memcmp(A.units + i, B.units, sizeof(uint16_t) * static_cast<size_t>(B.length)) == 0) {
      result.real = static_cast<double>(i);
      return;
    }
}

BUILTIN(F_StringLocaleCompare) {
  std::string s, t;
  if (!ThisText(self, &s)) return;
  if (TextOf(ArgOrUndefined(argc, arg, 0), &t) == JS_THROWN) return;
  // Orders by the bytes of the UTF-8 texts, which for well-formed text is code point order, with
  // no language rules. strcmp promises just a sign, so it is brought to -1, 0 or 1 below.
  const int c = std::strcmp(s.c_str(), t.c_str());
  RValue_SetReal(&result, c < 0 ? -1 : c > 0 ? 1 : 0);
}

// Turns a slice position into 0..len, counting negative ones from the end: with len 5, -2 gives 3,
// -9 gives 0 and 9 gives 5. len is not negative, so the sum cannot overflow even for INT32_MIN.
int32_t ClampRange(int32_t x, int32_t len) {
  if (x < 0) return len + x > 0 ? len + x : 0;
  return x < len ? x : len;
}

BUILTIN(F_StringSlice) {
  std::string s;
  if (!ThisText(self, &s)) return;
  C_UTF16String u(s.c_str());
  const int32_t start = ClampRange(Position(ArgOrUndefined(argc, arg, 0)), u.length);
  const RValue* e = ArgOrUndefined(argc, arg, 1);
  const int32_t end = e->Kind() == VALUE_UNDEFINED ? u.length : ClampRange(Position(e), u.length);
  // Bounds in the wrong order give an empty text here, where substring swaps them. "hello" with -3
  // and -1 has start 2 and end 4 and gives "ll".
  u.ToUTF8(&result, start, end > start ? end - start : 0);
}

BUILTIN(F_StringSubstring) {
  std::string s;
  if (!ThisText(self, &s)) return;
  C_UTF16String u(s.c_str());
  // Unlike slice, a negative position means 0 and does not count from the end.
  auto clamp = [&](int32_t x) { return x < 0 ? 0 : x > u.length ? u.length : x; };
  const int32_t a = clamp(Position(ArgOrUndefined(argc, arg, 0)));
  const RValue* e = ArgOrUndefined(argc, arg, 1);
  const int32_t b = e->Kind() == VALUE_UNDEFINED ? u.length : clamp(Position(e));
  // The smaller bound is the start and the distance the length, so "hello" with 4 and 1 gives the
  // three units from 1, "ell".
  u.ToUTF8(&result, a < b ? a : b, a < b ? b - a : a - b);
}

// Case mapping through the C library's Unicode tables (the UTF-8 "C" locale).
locale_t CaseLocale() {
  // Made on the first use and kept for the life of the process. newlocale gives null when the C
  // library lacks this locale; MapCase then maps ASCII letters alone.
  static locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return l;
}

// Shared by toLowerCase and toUpperCase. It maps code point by code point, so one character cannot
// turn into two: the German sharp s does not become "SS".
void MapCase(CInstance* self, RValue& result, bool upper) {
  std::string s;
  if (!ThisText(self, &s)) return;
  std::string out;
  JS_Utf8Reader r(s.c_str());
  for (;;) {
    uint32_t c = r.Next();
    if (c == 0) break;
    // Values above 0x10FFFF are no code points and are passed on unmapped.
    if (c <= 0x10FFFF) {
      if (locale_t l = CaseLocale()) c = static_cast<uint32_t>(upper ? towupper_l(static_cast<wint_t>(c), l) : towlower_l(static_cast<wint_t>(c), l));
      else if (c < 0x80) c = static_cast<uint32_t>(upper ? std::toupper(static_cast<int>(c)) : std::tolower(static_cast<int>(c)));
    }
    AppendUtf8(out, c);
  }
  RValue_SetString(&result, out.c_str());
}

BUILTIN(F_StringToLowerCase) { MapCase(self, result, false); }
BUILTIN(F_StringToUpperCase) { MapCase(self, result, true); }
// Stands behind toLocaleLowerCase and toLocaleUpperCase: both names exist on the prototype, but
// calling them raises a ReferenceError.
BUILTIN(F_StringUnimplemented) { JS_ThrowReferenceError("unimplemented function"); }

bool TrimSpace(uint32_t c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32 || c == 0xA0 || c == 0x2028 || c == 0x2029; }

// One forward pass: start is set at the first character that is no space, and end moves past each
// further one, so inner spaces are kept. In "  a b " start is byte 2 and end byte 5. A text of
// spaces alone leaves start null and gives "".
BUILTIN(F_StringTrim) {
  std::string s;
  if (!ThisText(self, &s)) return;
  JS_Utf8Reader r(s.c_str());
  const char* start = nullptr;
  const char* end = s.c_str();
  for (;;) {
    const char* before = r.pos;
    const uint32_t c = r.Next();
    if (c == 0) break;
    if (!TrimSpace(c)) {
      if (!start) start = before;
      end = r.pos;
    }
  }
  RValue_SetString(&result, start ? std::string(start, end).c_str() : "");
}

// Serves both toString and valueOf. It does not convert self as the other methods do: it demands
// an object of class "String" and reads the wrapped text from its internal member.
BUILTIN(F_StringToString) {
  VXObjectBase* o = Self(self);
  if (!IsClass(o, "String")) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  RValue* v = o->FindSlotByName("[[PrimitiveValue]]");
  const char* text = v ? RValue_GetCString(v) : nullptr;
  RValue_SetString(&result, text ? text : "");
}

// ---- RegExp objects --------------------------------------------------------------------------------------------------
constexpr uint32_t kMatchLimit = 200000;
// The match limit bounds the total work of one pcre2_match call, the depth limit how deeply its
// backtracking nests. Both count afresh for each call, and ScanFrom may make several.
constexpr uint32_t kDepthLimit = 2000;

// Belongs to the RegExp object that points to it through regex. The context carries the two limits
// and is needed by each match, so it lives as long as the code; FreePattern, set as the object's
// regexFree, releases both.
struct Pattern {
  pcre2_code* code;
  pcre2_match_context* context;
};

void FreePattern(void* regex, void*) {
  Pattern* p = static_cast<Pattern*>(regex);
  if (!p) return;
  pcre2_code_free(p->code);
  pcre2_match_context_free(p->context);
  delete p;
}

// Reads a flag member by truthiness, through the prototype chain. "global" has no counterpart in
// the compiled options, so this member is what makes a pattern global.
bool Flag(VXObjectBase* rx, const char* name) {
  RValue v;
  JS_Get(rx, &v, name);
  const bool b = JS_ToBoolean(&v);
  RValue_Free(&v);
  return b;
}

// Script code can store any value in "lastIndex", so it is converted to an int32 on each read. A
// negative one makes ScanFrom report no match without trying.
int32_t LastIndex(VXObjectBase* rx) {
  RValue v, n;
  JS_Get(rx, &v, "lastIndex");
  RValue_MakeReal(&n, 0);
  JS_ToInt32(&n, &v);
  RValue_Free(&v);
  return static_cast<int32_t>(n.real);
}

void SetLastIndex(VXObjectBase* rx, double value, bool throwFlag) {
  RValue v;
  RValue_MakeReal(&v, value);
  JS_Put(rx, &v, "lastIndex", throwFlag);
}

// One pcre2_match; the match count (> 0), 0 for no match, or -1 after an error (a limit
// raises a script error; other errors only write their console line).
int MatchAt(VXObjectBase* rx, const std::string& s, size_t start, pcre2_match_data* md, const char* unknownText) {
  Pattern* p = static_cast<Pattern*>(rx->regex);
  // An object without a compiled pattern matches nothing.
  if (!p) return 0;
  const int rc = pcre2_match(p->code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), start, 0, md, p->context);
  // PCRE2 returns 0 when it matched but the block was too small for all groups; the number of
  // pairs in the block then is the usable count. With 15 pairs and 20 groups this gives 15, which
  // leaves 0 free to mean "no match".
  if (rc >= 0) return rc == 0 ? static_cast<int>(pcre2_get_ovector_count(md)) : rc;
  if (rc == PCRE2_ERROR_NOMATCH) return 0;
  switch (rc) {
    case PCRE2_ERROR_NULL: DebugConsole->Output("PCRE_ERROR_NULL error\n"); break;
    case PCRE2_ERROR_BADOPTION: DebugConsole->Output("PCRE_ERROR_BADOPTION error\n"); break;
    case PCRE2_ERROR_BADMAGIC: DebugConsole->Output("PCRE_ERROR_BADMAGIC error\n"); break;
    case PCRE2_ERROR_NOMEMORY: DebugConsole->Output("PCRE_ERROR_NOMEMORY error\n"); break;
    case PCRE2_ERROR_MATCHLIMIT:
    case PCRE2_ERROR_DEPTHLIMIT:
    case PCRE2_ERROR_HEAPLIMIT:
      DebugConsole->Output("PCRE_ERROR_MATCHLIMIT error\n");
      JS_ThrowNamedError("Error", "RegExp match limit exceeded");
      return -1;
    default: DebugConsole->Output("%s", unknownText); break;
  }
  return -1;
}

// The search scans forward: a match from i, else from i + 1, ... up to the length.
int ScanFrom(VXObjectBase* rx, const std::string& s, int64_t i, pcre2_match_data* md, const char* unknownText) {
  // The length itself is a valid start, since an empty match can lie at the very end. A start
  // below 0 or past the end skips the loop and counts as no match.
  for (; i >= 0 && i <= static_cast<int64_t>(s.size()); ++i) {
    const int rc = MatchAt(rx, s, static_cast<size_t>(i), md, unknownText);
    // A match and an error both end the scan; just "no match" goes on to the next byte.
    if (rc != 0) return rc;
  }
  return 0;
}

// Owns a PCRE2 match block for its scope. Pair 0 is the whole match, so 50 pairs leave room for 49
// groups. Vector points into the block, and the next match overwrites it. Do not copy a MatchData:
// both copies would free the same block.
struct MatchData {
  explicit MatchData(int pairs) : md(pcre2_match_data_create(static_cast<uint32_t>(pairs), nullptr)) {}
  ~MatchData() { pcre2_match_data_free(md); }
  PCRE2_SIZE* Vector() const { return pcre2_get_ovector_pointer(md); }
  pcre2_match_data* md;
};

// The number of capture groups in the pattern, without the whole match; 0 when there is no
// compiled pattern.
uint32_t CaptureCount(VXObjectBase* rx) {
  Pattern* p = static_cast<Pattern*>(rx->regex);
  uint32_t n = 0;
  if (p) pcre2_pattern_info(p->code, PCRE2_INFO_CAPTURECOUNT, &n);
  return n;
}

// Pair k lies at v[2k] and v[2k + 1] as start and end in bytes, so group 1 is v[2] to v[3]. k must
// be below the count MatchAt returned. A group that took no part in the match gives "".
std::string Group(const std::string& s, const PCRE2_SIZE* v, int k) {
  if (v[2 * k] == PCRE2_UNSET) return "";
  return s.substr(v[2 * k], v[2 * k + 1] - v[2 * k]);
}

void SetElement(VXObjectBase* array, uint32_t index, const RValue* value, uint32_t flags) {
  RValue a, key;
  RValue_MakeObjectRef(&a, array);
  RValue_MakeReal(&key, index);
  JS_Array_PutIndex(&a, &key, value);
  // The put takes no attribute bits, so they are written into the element store afterwards, where
  // the index is checked against the slots really there.
  if (VXObjectBase* store = JS_ElementStore(array))
    if (static_cast<int32_t>(index) < store->slotCount) store->slots[index].flags = flags;
}

// Appends by storing under the next index as a name: with three slots in use the name is "3". The
// text is copied by length, so zero bytes inside it survive.
void PushString(VXObjectBase* array, const std::string& text) {
  VXObjectBase* store = JS_ElementStore(array);
  char name[32];
  std::snprintf(name, sizeof name, "%d", store ? store->slotCount : 0);
  RValue v;
  RValue_MakeStringN(&v, text.data(), text.size());
  JS_Array_PutElement(array, &v, name);
  RValue_Free(&v);
}

int32_t ArrayLength(VXObjectBase* array) {
  VXObjectBase* store = JS_ElementStore(array);
  return store ? store->slotCount : 0;
}

void RegExpConstruct(RValue& result, CScriptRef*, CInstance*, int argc, RValue* arg) {
  RValue out;
  JS_NewObject(&out);
  VXObjectBase* rx = out.obj;
  // Converting the arguments below can run script code while nothing else refers to the new
  // object, so it is rooted until it is finished.
  GC_RootPush(rx);
  rx->prototype = g_JS.regexpPrototype;
  rx->className = "RegExp";
  const RValue* pattern = ArgOrUndefined(argc, arg, 0);
  const RValue* flags = ArgOrUndefined(argc, arg, 1);
  std::string source, flagText;
  bool ok = true;
  if (pattern->Kind() == VALUE_OBJECT && IsClass(pattern->obj, "RegExp")) {
    // An existing RegExp may be copied, but not together with new flags.
    if (flags->Kind() != VALUE_UNDEFINED) {
      JS_ThrowTypeError("flags is not undefined at RegExp construction");
      ok = false;
    } else {
      RValue src;
      JS_Get(pattern->obj, &src, "source");
      TextOf(&src, &source);
      RValue_Free(&src);
      // The flags of the copied pattern are turned back into letters, so that both branches go
      // through the same flag parsing and compiling below.
      if (Flag(pattern->obj, "global")) flagText += 'g';
      if (Flag(pattern->obj, "ignoreCase")) flagText += 'i';
      if (Flag(pattern->obj, "multiline")) flagText += 'm';
    }
  } else {
    // An undefined pattern leaves the source empty, and the empty pattern matches at any position.
    if (pattern->Kind() != VALUE_UNDEFINED) {
      const int status = TextOf(pattern, &source);
      if (status == JS_CANNOT) JS_ThrowTypeError("Could not convert pattern argument to a string in new RegExp");
      ok = status == JS_DONE;
    }
    if (ok && flags->Kind() != VALUE_UNDEFINED) {
      const int status = TextOf(flags, &flagText);
      if (status == JS_CANNOT) JS_ThrowTypeError("Could not convert flags argument to a string in new RegExp");
      ok = status == JS_DONE;
    }
  }
  if (!ok) {
    GC_RootPop();
    RValue_Free(&out);
    return;
  }
  bool g = false, i = false, m = false, malformed = false;
  for (char c : flagText) {
    // f points to the switch of the letter. An unknown letter gives null and a repeated one finds
    // its switch already on; both make the flags malformed. "gim" passes, "gg" and "x" do not.
    bool* f = c == 'g' ? &g : c == 'i' ? &i : c == 'm' ? &m : nullptr;
    if (!f || *f) malformed = true;
    else *f = true;
  }
  if (malformed) JS_ThrowSyntaxError("malformed flags in RegExp");
  uint32_t options = PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF;
  if (i) options |= PCRE2_CASELESS;
  if (m) options |= PCRE2_MULTILINE;
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), options, &error, &offset, nullptr);
  if (!code) {
    PCRE2_UCHAR text[256];
    pcre2_get_error_message(error, text, sizeof text);
    JS_ThrowSyntaxError(reinterpret_cast<const char*>(text));
  } else {
    Pattern* p = new Pattern{code, pcre2_match_context_create(nullptr)};
    pcre2_set_match_limit(p->context, kMatchLimit);
    pcre2_set_depth_limit(p->context, kDepthLimit);
    rx->regex = p;
    rx->regexFree = FreePattern;
  }
  RValue src;
  RValue_MakeStringN(&src, source.data(), source.size());
  // Source and flags get no attribute bits, so they can be neither written, enumerated nor
  // deleted. They describe the compiled pattern, which does not change after this.
  rx->AddMemberValue("source", &src, 0);
  RValue_Free(&src);
  rx->AddMemberBool("global", g, 0);
  rx->AddMemberBool("ignoreCase", i, 0);
  rx->AddMemberBool("multiline", m, 0);
  // The one writable member, because exec and the String methods move it along the text.
  rx->AddMemberReal("lastIndex", 0, PROP_WRITABLE);
  GC_RootPop();
  RValue_Free(&result);
  result = out;
}

// Calling RegExp without new also makes a new object, even when the argument is already a RegExp.
BUILTIN(F_RegExpCall) { RegExpConstruct(result, nullptr, other, argc, arg); }

// exec on a text already converted.
void Exec(VXObjectBase* rx, const std::string& s, RValue& result) {
  GC_RootPush(rx);
  MatchData data(50);
  // Just a global pattern starts at "lastIndex"; others start at 0, although the member is updated
  // below for both.
  const int64_t start = Flag(rx, "global") ? LastIndex(rx) : 0;
  const int rc = ScanFrom(rx, s, start, data.md, "unkown error\n");
  if (rc <= 0) {
    // No match resets "lastIndex" and gives null. After an error both are left alone, so the
    // caller finds in result what it put there.
    if (rc == 0) {
      SetLastIndex(rx, 0, false);
      RValue_SetNull(&result);
    }
    GC_RootPop();
    return;
  }
  const PCRE2_SIZE* v = data.Vector();
  // The next search of a global pattern goes on right behind this match: /b/g on "abab" leaves 2
  // after the first call and 4 after the second.
  SetLastIndex(rx, static_cast<double>(v[1]), true);
  RValue out;
  JS_NewArray(&out, 0);
  GC_RootPush(out.obj);
  RValue index, input;
  RValue_MakeReal(&index, static_cast<double>(v[0]));
  RValue_MakeStringN(&input, s.data(), s.size());
  out.obj->AddMemberValue("index", &index, PROP_ALL);
  out.obj->AddMemberValue("input", &input, PROP_ALL);
  RValue_Free(&input);
  const uint32_t groups = CaptureCount(rx);
  for (uint32_t k = 0; k <= groups; ++k) {
    RValue e;
    // rc ends at the highest group that matched. For (a)|(b) on "a" it is 2, so element 2 becomes
    // undefined, while the array still gets one element for each group. A group below rc that took
    // no part gives "".
    if (static_cast<int>(k) < rc) {
      const std::string g = Group(s, v, static_cast<int>(k));
      RValue_MakeStringN(&e, g.data(), g.size());
    } else {
      RValue_MakeUndefined(&e);
    }
    SetElement(out.obj, k, &e, PROP_ALL);
    RValue_Free(&e);
  }
  RValue len;
  RValue_MakeReal(&len, groups + 1.0);
  JS_Put(out.obj, &len, "length", false);
  // Two pops for the two pushes, out and rx; the early return above had pushed rx alone.
  GC_RootPop();
  GC_RootPop();
  RValue_Free(&result);
  result = out;
}

// The pattern `self` and the text argument of exec and test; false, with the error thrown,
// when `self` is no pattern or the argument gives no text.
bool PatternAndText(CInstance* self, int argc, RValue* arg, VXObjectBase** rx, std::string* s) {
  *rx = Self(self);
  if (!IsClass(*rx, "RegExp")) {
    JS_ThrowTypeError("NoMessage");
    return false;
  }
  const int status = TextOf(ArgOrUndefined(argc, arg, 0), s);
  if (status == JS_CANNOT) JS_ThrowTypeError("Could not convert pattern argument to a string in new RegExp");
  return status == JS_DONE;
}

BUILTIN(F_RegExpExec) {
  VXObjectBase* rx = nullptr;
  std::string s;
  if (PatternAndText(self, argc, arg, &rx, &s)) Exec(rx, s, result);
}

BUILTIN(F_RegExpTest) {
  VXObjectBase* rx = nullptr;
  std::string s;
  if (!PatternAndText(self, argc, arg, &rx, &s)) return;
  // Just the sign of the count matters here, so a small block will do: with more groups than it
  // holds MatchAt still returns a positive count.
  MatchData data(15);
  const int64_t start = Flag(rx, "global") ? LastIndex(rx) : 0;
  const int rc = ScanFrom(rx, s, start, data.md, "unkown error\n");
  // After an error result is left as it was; the exception or the console line reports it.
  if (rc >= 0) RValue_SetBool(&result, rc > 0);
}

BUILTIN(F_RegExpToString) {
  VXObjectBase* rx = Self(self);
  if (!IsClass(rx, "RegExp")) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  RValue src;
  JS_Get(rx, &src, "source");
  std::string source;
  TextOf(&src, &source);
  RValue_Free(&src);
  // Builds the text from the members, with the flags in the fixed order g, i, m, for example
  // /a+/gi.
  std::string text = "/" + source + "/";
  if (Flag(rx, "global")) text += 'g';
  if (Flag(rx, "ignoreCase")) text += 'i';
  if (Flag(rx, "multiline")) text += 'm';
  RValue_SetString(&result, text.c_str());
}

// ---- the pattern methods of String ------------------------------------------------------------------------------------
// rx: the argument when it is a RegExp, else a new one from it (held by holder).
VXObjectBase* PatternOf(int argc, RValue* arg, RValue* holder) {
  // Made undefined before anything can return, so callers can free holder on each path, whether or
  // not a new pattern was made.
  RValue_MakeUndefined(holder);
  const RValue* a = ArgOrUndefined(argc, arg, 0);
  if (a->Kind() == VALUE_OBJECT && IsClass(a->obj, "RegExp")) return a->obj;
  // At most one argument is passed on, because the construct entry would read a second one, such
  // as the replacement of a method, as flags.
  RegExpConstruct(*holder, nullptr, nullptr, argc > 0 ? 1 : 0, arg);
  // The construct entry returns no status, so a failure shows as an active handler or as a holder
  // that is not an object.
  if (JS_HandlerActive() || holder->Kind() != VALUE_OBJECT) return nullptr;
  return holder->obj;
}

BUILTIN(F_StringMatch) {
  std::string s;
  if (!ThisText(self, &s)) return;
  RValue holder;
  VXObjectBase* rx = PatternOf(argc, arg, &holder);
  if (!rx || !rx->regex) {
    RValue_Free(&holder);
    return;
  }
  GC_RootPush(rx);
  // Without the global flag match is the same as exec. With it, Exec runs until it finds nothing,
  // and the whole text of each match is collected; groups and positions are left out.
  if (!Flag(rx, "global")) {
    Exec(rx, s, result);
  } else {
    SetLastIndex(rx, 0, false);
    RValue out;
    JS_NewArray(&out, 0);
    GC_RootPush(out.obj);
    uint32_t n = 0;
    int32_t previous = 0;
    for (;;) {
      RValue r;
      RValue_MakeUndefined(&r);
      Exec(rx, s, r);
      // r starts undefined, so both the null of "no match" and an error that wrote nothing end the
      // loop.
      if (r.Kind() != VALUE_OBJECT) {
        RValue_Free(&r);
        break;
      }
      int32_t at = LastIndex(rx);
      // An unmoved "lastIndex" means an empty match in the same place, so it is pushed on by one
      // to keep the loop from repeating it. For x* on "ab" it goes to 1, 2 and 3; 3 is past the
      // end, which leaves three empty matches.
      if (at == previous) {
        SetLastIndex(rx, at + 1.0, false);
        ++at;
      }
      RValue key, e;
      RValue_MakeReal(&key, 0);
      RValue_MakeUndefined(&e);
      // Element 0 of an exec result is the whole match.
      JS_Array_GetIndex(&r, &key, &e);
      SetElement(out.obj, n++, &e, PROP_ALL);
      RValue_Free(&e);
      RValue_Free(&r);
      previous = at;
    }
    GC_RootPop();
    RValue_Free(&result);
    // No match at all gives null and not an empty array.
    if (n == 0) {
      RValue_Free(&out);
      RValue_MakeNull(&result);
    } else {
      result = out;
    }
  }
  GC_RootPop();
  // holder may be what keeps rx alive, so it is released after the last use of rx.
  RValue_Free(&holder);
}

BUILTIN(F_StringSearch) {
  std::string s;
  if (!ThisText(self, &s)) return;
  RValue holder;
  VXObjectBase* rx = PatternOf(argc, arg, &holder);
  if (!rx || !rx->regex) {
    RValue_Free(&holder);
    return;
  }
  MatchData data(15);
  const int rc = ScanFrom(rx, s, 0, data.md, "unknown error\n");
  // The search starts at 0 whatever "lastIndex" says and leaves that member alone. The result is
  // the byte offset of the match, or -1 when there is none.
  if (rc >= 0) RValue_SetReal(&result, rc > 0 ? static_cast<double>(data.Vector()[0]) : -1.0);
  RValue_Free(&holder);
}

// A copy of one match, needed because the next search reuses the match block. The three vectors
// are indexed by group and hold rc entries each, entry 0 being the whole match. A group that took
// no part is stored as 0, 0 and "".
struct MatchRecord {
  int rc;
  std::vector<size_t> start, end;
  std::vector<std::string> text;
};

// The text of a replacer call's result.
bool CallReplacer(const RValue* fn, std::vector<RValue>& args, std::string* out) {
  RValue r;
  RValue_MakeUndefined(&r);
  const int status = JS_Call(JS_GlobalThis(), &r, const_cast<RValue*>(fn), static_cast<int>(args.size()), args.data());
  // The arguments are freed here whatever the call returned, so the caller must not free or use
  // them afterwards.
  for (RValue& a : args) RValue_Free(&a);
  if (status == JS_THROWN) {
    RValue_Free(&r);
    return false;
  }
  // A replacer that returns nothing raises a TypeError instead of putting the word "undefined"
  // into the text.
  if (r.Kind() == VALUE_UNDEFINED || r.Kind() == VALUE_UNSET) {
    RValue_Free(&r);
    JS_ThrowTypeError("unable to add undefined to a string");
    return false;
  }
  const int t = TextOf(&r, out);
  RValue_Free(&r);
  return t == JS_DONE;
}

// Appends s to out with each match replaced. at is the end of the previous match, so the stretch
// up to the next one is copied as it stands. "a-b" with a match at 1 to 2 and the template "[$&]"
// gives "a", "[-]" and "b". False means that a replacer call failed and out is incomplete.
bool Expand(std::string& out, const std::string& s, const std::vector<MatchRecord>& matches, const RValue* replacer,
            const std::string& templ) {
  size_t at = 0;
  for (size_t m = 0; m < matches.size(); ++m) {
    const MatchRecord& r = matches[m];
    out.append(s, at, r.start[0] - at);
    if (replacer) {
      // The replacer gets the rc group texts, then the byte offset, then the whole text. With two
      // groups rc is 3 and there are five arguments.
      std::vector<RValue> args(static_cast<size_t>(r.rc) + 2);
      for (int k = 0; k < r.rc; ++k) RValue_MakeStringN(&args[size_t(k)], r.text[size_t(k)].data(), r.text[size_t(k)].size());
      RValue_MakeReal(&args[size_t(r.rc)], static_cast<double>(r.start[0]));
      RValue_MakeStringN(&args[size_t(r.rc) + 1], s.data(), s.size());
      std::string piece;
      if (!CallReplacer(replacer, args, &piece)) return false;
      out += piece;
    } else {
      for (size_t i = 0; i < templ.size(); ++i) {
        const char c = templ[i];
        // A $ that ends the template has nothing to select and stays a plain character.
        if (c != '$' || i + 1 >= templ.size()) {
          out += c;
          continue;
        }
        const char d = templ[i + 1];
        if (d == '$') out += '$', ++i;
        else if (d == '&') out += r.text[0], ++i;
        else if (d == '`') out.append(s, 0, r.start[0]), ++i;
        else if (d == '\'') out.append(s, r.end[0], std::string::npos), ++i;
        else if (d >= '0' && d <= '9') {
          int n = d - '0';
          ++i;
          // A second digit belongs to the number only when the match has ten or more entries: with
          // rc 3, $12 is group 1 followed by "2"; with rc 13 it is group 12.
          if (r.rc >= 10 && i + 1 < templ.size() && templ[i + 1] >= '0' && templ[i + 1] <= '9') {
            n = n * 10 + (templ[i + 1] - '0');
            ++i;
          }
          // A number without a group adds nothing, though its digits are used up. $0 gives the
          // whole match.
          if (n < r.rc) out += r.text[size_t(n)];
        } else {
          // An unknown letter after $ is not consumed: the $ is written and the next turn handles
          // the letter.
          out += c;
        }
      }
    }
    at = r.end[0];
  }
  out.append(s, at, std::string::npos);
  return true;
}

// Collects the matches first and builds the text afterwards, so a replacer function that uses the
// same pattern cannot disturb the search. A template is converted before the search, so a failed
// conversion leaves "lastIndex" unchanged.
void RegExpReplace(RValue& result, VXObjectBase* rx, const std::string& s, const RValue* replaceValue) {
  const RValue* replacer = JS_IsCallable(replaceValue) ? replaceValue : nullptr;
  std::string templ;
  if (!replacer) {
    const int status = TextOf(replaceValue, &templ);
    if (status == JS_CANNOT) JS_ThrowTypeError("NoMessage");
    if (status != JS_DONE) return;
  }
  GC_RootPush(rx);
  MatchData data(50);
  std::vector<MatchRecord> matches;
  auto record = [&](int rc) {
    const PCRE2_SIZE* v = data.Vector();
    MatchRecord m{rc, {}, {}, {}};
    for (int k = 0; k < rc; ++k) {
      m.start.push_back(v[2 * k] == PCRE2_UNSET ? 0 : v[2 * k]);
      m.end.push_back(v[2 * k] == PCRE2_UNSET ? 0 : v[2 * k + 1]);
      m.text.push_back(Group(s, v, k));
    }
    matches.push_back(std::move(m));
  };
  bool failed = false;
  // Finds the next match from byte b and returns its end, or -1 to stop. Since -1 covers both "no
  // match" and an error, failed tells the two apart for the code below.
  auto matchFrom = [&](int64_t b, int* rc) -> int64_t {
    *rc = ScanFrom(rx, s, b, data.md, "unkown error\n");
    if (*rc < 0) {
      failed = true;
      return -1;
    }
    if (*rc == 0) {
      SetLastIndex(rx, 0, false);
      return -1;
    }
    SetLastIndex(rx, static_cast<double>(data.Vector()[1]), true);
    return static_cast<int64_t>(data.Vector()[1]);
  };
  int rc = 0;
  if (Flag(rx, "global")) {
    SetLastIndex(rx, 0, false);
    int64_t start = 0, previousEnd = 0;
    for (;;) {
      const int64_t end = matchFrom(start, &rc);
      if (end < 0) break;
      // At most 100 matches are kept. The search still runs on, and the text behind the last kept
      // match is copied unreplaced.
      if (matches.size() < 100) record(rc);
      start = end == previousEnd ? end + 1 : end;
      previousEnd = end;
      if (start > static_cast<int64_t>(s.size())) break;
    }
  } else if (matchFrom(0, &rc) >= 0) {
    record(rc);
  }
  GC_RootPop();
  // After an error result stays as it was, and no replacer is called.
  if (failed) return;
  std::string out;
  if (!Expand(out, s, matches, replacer, templ)) return;
  RValue_Free(&result);
  RValue_MakeStringN(&result, out.data(), out.size());
}

// The first occurrence of t in s starting on a code-point boundary.
size_t FindOnBoundary(const std::string& s, const std::string& t) {
  if (s.empty()) return std::string::npos;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and cannot begin one, so a hit there is
  // passed over. U+00E9 is C3 A9: searching for the byte A9 alone hits at 1 and is refused.
  for (size_t at = s.find(t); at != std::string::npos; at = s.find(t, at + 1))
    if ((static_cast<unsigned char>(s[at]) & 0xC0) != 0x80 || at == s.size()) return at;
  return std::string::npos;
}

BUILTIN(F_StringReplace) {
  std::string s;
  if (!ThisText(self, &s)) return;
  const RValue* search = ArgOrUndefined(argc, arg, 0);
  const RValue* replaceValue = ArgOrUndefined(argc, arg, 1);
  if (search->Kind() == VALUE_OBJECT && IsClass(search->obj, "RegExp")) {
    if (search->obj->regex) RegExpReplace(result, search->obj, s, replaceValue);
    return;
  }
  std::string t;
  int status = TextOf(search, &t);
  if (status == JS_CANNOT) JS_ThrowTypeError("NoMessage");
  if (status != JS_DONE) return;
  const size_t at = FindOnBoundary(s, t);
  if (at == std::string::npos) {
    RValue_SetString(&result, s.c_str());
    return;
  }
  std::string middle;
  if (JS_IsCallable(replaceValue)) {
    // A text has no groups, so the replacer gets three arguments: the match, its byte offset and
    // the whole text.
    std::vector<RValue> args(3);
    RValue_MakeStringN(&args[0], t.data(), t.size());
    RValue_MakeReal(&args[1], static_cast<double>(at));
    RValue_MakeStringN(&args[2], s.data(), s.size());
    if (!CallReplacer(replaceValue, args, &middle)) return;
  } else {
    std::string templ;
    status = TextOf(replaceValue, &templ);
    if (status == JS_CANNOT) JS_ThrowTypeError("NoMessage");
    if (status != JS_DONE) return;
    for (size_t i = 0; i < templ.size(); ++i) {
      const char c = templ[i];
      const char d = i + 1 < templ.size() ? templ[i + 1] : 0;
      // Without groups $1 has no meaning here and is copied as typed. For "abc", the search text
      // "b" and the template "<$`>" the middle becomes "<a>", giving "a<a>c".
      if (c == '$' && d == '$') middle += '$', ++i;
      else if (c == '$' && d == '&') middle += t, ++i;
      else if (c == '$' && d == '`') middle.append(s, 0, at), ++i;
      else if (c == '$' && d == '\'') middle.append(s, at + t.size(), std::string::npos), ++i;
      else middle += c;
    }
  }
  const std::string out = s.substr(0, at) + middle + s.substr(at + t.size());
  RValue_SetString(&result, out.c_str());
}

// Adds the pieces of s between matches to a, with the groups of each match in between. p is where
// the current piece starts and i where the next search starts. "a1b2" split at (\d) gives "a",
// "1", "b", "2" and a final "".
void RegExpSplit(VXObjectBase* a, VXObjectBase* rx, const std::string& s, int32_t lim) {
  MatchData data(50);
  if (s.empty()) {
    // An empty text gives one empty piece, or none at all when the pattern can match the empty
    // text.
    if (MatchAt(rx, s, 0, data.md, "unkown error\n") == 0) PushString(a, s);
    return;
  }
  // A negative limit means that there is none. The test runs after each push, so the groups count
  // toward the limit too.
  auto full = [&] { return lim >= 0 && ArrayLength(a) >= lim; };
  size_t p = 0, i = 0;
  while (i < s.size()) {
    const int rc = MatchAt(rx, s, i, data.md, "unkown error\n");
    ++i;
    if (rc < 0) return;
    if (rc > 0) {
      const PCRE2_SIZE* v = data.Vector();
      const size_t b = v[0], c = v[1];
      // A match that ends where the piece starts would cut off nothing, so the search moves on by
      // a byte. For x* on "ab" the empty match at 0 is skipped and the one at 1 cuts, giving "a"
      // and "b".
      if (c != p && c > p) {
        PushString(a, s.substr(p, b > p ? b - p : 0));
        if (full()) return;
        i = c;
        for (int k = 1; k < rc; ++k) {
          PushString(a, Group(s, v, k));
          if (full()) return;
        }
        p = i;
      }
    }
  }
  PushString(a, s.substr(p));
}

// Tests for the separator text r at byte q and sets end just behind it, leaving end alone on a
// mismatch. The length test comes first, so a separator cannot run past the end of s. An empty r
// matches at each q with end equal to q.
bool SplitMatch(const std::string& s, size_t q, const std::string& r, size_t* end) {
  if (q + r.size() > s.size() || s.compare(q, r.size(), r) != 0) return false;
  *end = q + r.size();
  return true;
}

BUILTIN(F_StringSplit) {
  std::string s;
  if (!ThisText(self, &s)) return;
  RValue out;
  JS_NewArray(&out, 0);
  VXObjectBase* a = out.obj;
  GC_RootPush(a);
  int32_t lim = -1;
  if (argc >= 2 && arg[1].Kind() != VALUE_UNDEFINED) {
    RValue n;
    RValue_MakeReal(&n, 0);
    JS_ToUint32(&n, &arg[1]);
    // The unsigned 32-bit limit is kept in a signed value, so those from 2147483648 up turn
    // negative and act as no limit: 4294967295 becomes -1, the same as no argument.
    lim = static_cast<int32_t>(static_cast<uint32_t>(n.real));
  }
  const RValue* sep = ArgOrUndefined(argc, arg, 0);
  bool ok = true;
  if (sep->Kind() == VALUE_UNDEFINED) {
    PushString(a, s);
  } else if (sep->Kind() == VALUE_OBJECT && IsClass(sep->obj, "RegExp")) {
    // A limit of 0 gives the empty array without any search.
    if (lim != 0 && sep->obj->regex) {
      GC_RootPush(sep->obj);
      RegExpSplit(a, sep->obj, s, lim);
      GC_RootPop();
      // RegExpSplit reports no status, so an exception from the match limit is read from the
      // handler state.
      ok = !JS_HandlerActive();
    }
  } else {
    std::string r;
    const int status = TextOf(sep, &r);
    if (status == JS_CANNOT) JS_ThrowTypeError("NoMessage");
    ok = status == JS_DONE;
    if (ok && lim != 0) {
      size_t e = 0;
      if (s.empty()) {
        // As with a pattern, the empty text gives one empty piece, or none when the separator is
        // empty as well.
        if (!SplitMatch(s, 0, r, &e)) PushString(a, s);
      } else {
        size_t p = 0, q = 0;
        bool stopped = false;
        while (q != s.size()) {
          // e != p keeps an empty separator from cutting an empty piece where one has just begun.
          // "abc" with "" cuts at 1 and 2 and adds the rest, giving "a", "b" and "c".
          if (SplitMatch(s, q, r, &e) && e != p) {
            PushString(a, s.substr(p, q - p));
            if (lim >= 0 && ArrayLength(a) >= lim) {
              stopped = true;
              break;
            }
            p = q = e;
          } else {
            ++q;
          }
        }
        // The rest is added unless the limit ended the loop: "a,b,c" with limit 2 stops after "b",
        // and "c" is left out.
        if (!stopped) PushString(a, s.substr(p));
      }
    }
  }
  GC_RootPop();
  if (!ok) {
    // The partly filled array is dropped and result stays untouched.
    RValue_Free(&out);
    return;
  }
  RValue_Free(&result);
  result = out;
}

}  // namespace

// Wraps a text as a String object in out, whose old content is not released. Characters count in
// UTF-16 units, so a character outside the 16-bit range takes two numbered members and adds 2 to
// "length".
void JS_NewStringObject(RValue* out, const RValue* text) {
  JS_NewObject(out);
  VXObjectBase* o = out->obj;
  GC_RootPush(o);
  o->prototype = g_JS.stringPrototype;
  o->className = "String";
  o->getOwnProperty = StringGetOwnProperty;
  const char* s = RValue_GetCString(text);
  RValue copy;
  RValue_MakeString(&copy, s ? s : "");
  o->AddMemberValue("[[PrimitiveValue]]", &copy, 0);
  RValue_Free(&copy);
  C_UTF16String u(s ? s : "");
  RValue undefinedValue;
  RValue_MakeUndefined(&undefinedValue);
  // The numbered members give enumeration its index names. Their undefined value is on purpose: it
  // makes StringGetOwnProperty work out the character from the wrapped text when it is read.
  for (int32_t i = 0; i < u.length; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%d", i);
    o->AddMemberValue(name, &undefinedValue, PROP_ALL);
  }
  o->AddMemberReal("length", u.length, 0);
  GC_RootPop();
}

bool JS_HaveStringAndNumber() { return g_JS.stringPrototype != nullptr; }

// Builds the prototype, then the constructor, and publishes the constructor last.
// g_JS.stringPrototype must be set before JS_NewStringObject runs, since each new String object
// takes its prototype from there.
void JS_String_Init() {
  VXObjectBase* proto = JS_NewPlainObject();
  GC_RootPush(proto);
  proto->className = "[[String]]";
  g_JS.stringPrototype = proto;
  JS_KeepObject(&g_JS.stringPrototype);
  const struct {
    const char* name;
    JSBuiltin routine;
    int32_t length;
  } methods[] = {
      {"toString", F_StringToString, 0},     {"valueOf", F_StringToString, 0},
      {"charAt", F_StringCharAt, 1},         {"charCodeAt", F_StringCharCodeAt, 1},
      {"concat", F_StringConcat, 1},         {"indexOf", F_StringIndexOf, 1},
      {"lastIndexOf", F_StringLastIndexOf, 1}, {"localeCompare", F_StringLocaleCompare, 1},
      {"match", F_StringMatch, 1},           {"replace", F_StringReplace, 2},
      {"search", F_StringSearch, 1},         {"slice", F_StringSlice, 2},
      {"split", F_StringSplit, 2},           {"substring", F_StringSubstring, 2},
      {"toLowerCase", F_StringToLowerCase, 0}, {"toLocaleLowerCase", F_StringUnimplemented, 0},
      {"toUpperCase", F_StringToUpperCase, 0}, {"toLocaleUpperCase", F_StringUnimplemented, 0},
      {"trim", F_StringTrim, 0},
  };
  // PROP_HIDDEN keeps the methods writable and configurable but out of enumeration.
  for (const auto& m : methods) JS_AddMethod(proto, m.name, m.routine, m.length, PROP_HIDDEN);
  proto->AddMemberReal("length", 0, 0);
  proto->AddMemberString("[[PrimitiveValue]]", "", 0);
  CScriptRef* ctor = JS_NewBuiltinFunction(F_StringCall, 1);
  // The function has two entries: a plain call runs F_StringCall and gives a text, while new runs
  // StringConstruct and gives an object.
  JS_SetConstructEntry(ctor, StringConstruct);
  JS_SetPrototypeSlot(ctor, proto, 0);
  JS_AddMethod(ctor, "fromCharCode", F_StringFromCharCode, 1, 0);
  proto->AddMemberObject("constructor", ctor, 0);
  JS_AddGlobal("String", ctor, 0);
  GC_RootPop();
}

void JS_RegExp_Init() {
  VXObjectBase* proto = JS_NewPlainObject();
  GC_RootPush(proto);
  // Named like the objects it serves, unlike the String prototype, so IsClass accepts it as a
  // RegExp.
  proto->className = "RegExp";
  g_JS.regexpPrototype = proto;
  JS_KeepObject(&g_JS.regexpPrototype);
  JS_AddMethod(proto, "toString", F_RegExpToString, 0, PROP_HIDDEN);
  JS_AddMethod(proto, "exec", F_RegExpExec, 1, PROP_HIDDEN);
  JS_AddMethod(proto, "test", F_RegExpTest, 1, PROP_HIDDEN);
  CScriptRef* ctor = JS_NewBuiltinFunction(F_RegExpCall, 2);
  // Both entries end in RegExpConstruct, so RegExp(x) and new RegExp(x) do the same work.
  JS_SetConstructEntry(ctor, RegExpConstruct);
  JS_SetPrototypeSlot(ctor, proto, PROP_HIDDEN);
  proto->AddMemberObject("constructor", ctor, 0);
  JS_AddGlobal("RegExp", ctor, 0);
  GC_RootPop();
}
