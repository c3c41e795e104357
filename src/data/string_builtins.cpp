// The string builtins: thin wrappers that read text with VXGS and numbers with VXGI32,
// call the typed operations of string_ops and store a new string (or a number).
#include <cstring>
#include <string>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "data/math_builtin_args.h"
#include "data/string_ops.h"
#include "data/utf8.h"

namespace {

// The text is complete in its own buffer before result is written, so an operation can go on
// reading the arguments' text until then. The length is passed along, so the store does not depend
// on a terminator.
inline void SetText(RValue& result, const std::string& text) {
  RValue_SetStringN(&result, text.data(), text.size());
}

// The text form of any value, as `string` and string_hash_to_newline see it.
std::string ValueText(const RValue* v) {
  StringBuilder sb;
  RValue_ToString(&sb, v);
  // The copy must come before StringBuilder_Free, which releases the block it reads from. It goes
  // by the builder's length, not by a terminator.
  std::string text(StringBuilder_Text(&sb), static_cast<size_t>(sb.length));
  StringBuilder_Free(&sb);
  return text;
}

// Whether a record's text is all ASCII with no zero byte before its end, so that its n-th
// character is its n-th byte. Found once and kept in bits 33 (known) and 34 (plain) of the
// word the record's CRC lives in: a text changed in place clears that word, and a CRC
// stored over the bits only makes this look again.
bool PlainAscii(RefString* s) {
  // A plain text adds 0x600000000 to the word, any other scanned text 0x200000000. The known bit
  // is what tells "scanned and not plain" from "not scanned yet".
  constexpr uint64_t kKnown = uint64_t(1) << 33, kPlain = uint64_t(1) << 34;
  // Relaxed order is enough: the flags publish no other data, and two threads scanning the same
  // text find the same answer.
  const uint64_t cached = __atomic_load_n(&s->crc32, __ATOMIC_RELAXED);
  if (cached & kKnown) return (cached & kPlain) != 0;
  // Without a text pointer nothing is cached, and the caller takes its general path.
  if (!s->text) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s->text);
  bool plain = true;
  // An empty text counts as plain. A zero byte inside the length does not: with "ab", a zero and
  // "c", length is 4, but the helpers that stop at the terminator see 2 characters.
  for (int32_t i = 0; i < s->length && plain; ++i) plain = p[i] != 0 && p[i] < 0x80;
  __atomic_store_n(&s->crc32, cached | kKnown | (plain ? kPlain : 0), __ATOMIC_RELAXED);
  return plain;
}

// A text value's record when its characters are its bytes.
RefString* PlainAsciiText(RValue* v) {
  // Null sends the caller to the decoding path, which covers other kinds, a missing record and
  // non-ASCII text.
  return v->Kind() == VALUE_STRING && v->str && PlainAscii(v->str) ? v->str : nullptr;
}

// A character position counted from 1 (below 1 reads the first).
inline int ZeroBasedIndex(int index) { return index < 1 ? 0 : index - 1; }

}  // namespace

static BUILTIN(F_String) {
  NEED_ARGS(1);
  SetText(result, ValueText(&arg[0]));
}

static BUILTIN(F_StringFormat) {
  NEED_ARGS(3);
  // Only a plain string (no marks in the kind word) passes through untouched.
  if (arg[0].kind == VALUE_STRING) {
    // The value is assigned as it is, so the total and dec arguments are never read for a string.
    RValue_Assign(&result, &arg[0]);
    return;
  }
  const double x = VXGR(arg, 0);
  const int total = VXGI32(arg, 1);
  const int dec = VXGI32(arg, 2);
  bool tooLong = false;
  // With x = 3.14159, total 5 and dec 2 the field is 5 + 2 + 1 = 8 wide: four spaces and "3.14".
  SetText(result, String_Format(x, total, dec, &tooLong));
  // The result already holds the empty text when the error is raised.
  if (tooLong) Error_Fatal("string_format : result longer than 1 GB");
}

// Code 233 becomes the two UTF-8 bytes C3 A9 here, but the single byte E9 in ansi_char.
static BUILTIN(F_Chr) {
  NEED_ARGS(1);
  SetText(result, String_Chr(VXGI32(arg, 0)));
}

static BUILTIN(F_AnsiChar) {
  NEED_ARGS(1);
  SetText(result, String_AnsiChar(VXGI32(arg, 0)));
}

static BUILTIN(F_Ord) {
  NEED_ARGS(1);
  // An empty text gives 0, since the terminator itself is read as the code point.
  RValue_SetReal(&result, String_Ord(VXGS(arg, 0)));
}

static BUILTIN(F_StringLength) {
  NEED_ARGS(1);
  // After the first scan of a record its length is known without walking the text. Other text is
  // decoded, so a two-byte character counts as one.
  if (const RefString* s = PlainAsciiText(&arg[0])) {
    RValue_SetReal(&result, s->length);
    return;
  }
  RValue_SetReal(&result, Utf8_Length(VXGS(arg, 0)));
}

static BUILTIN(F_StringByteLength) {
  NEED_ARGS(1);
  RValue_SetReal(&result, static_cast<double>(std::strlen(VXGS(arg, 0))));
}

static BUILTIN(F_StringPos) {
  NEED_ARGS(2);
  const char* substr = VXGS(arg, 0);
  const char* text = VXGS(arg, 1);
  // Counted from 1: "lo" in "hello" gives 4, and 0 means not found.
  RValue_SetReal(&result, String_Pos(substr, text));
}

static BUILTIN(F_StringCopy) {
  NEED_ARGS(3);
  const char* text = VXGS(arg, 0);
  const int index = VXGI32(arg, 1);
  const int count = VXGI32(arg, 2);
  SetText(result, String_Copy(text, index, count));
}

static BUILTIN(F_StringCharAt) {
  NEED_ARGS(2);
  if (const RefString* s = PlainAsciiText(&arg[0])) {
    // Characters are bytes: a scan reads each without walking from the start.
    const int index = ZeroBasedIndex(VXGI32(arg, 1));
    // ZeroBasedIndex never goes below 0, so only the upper end needs a check. For "abc", position
    // 4 becomes index 3, which is not below 3, and gives the empty text.
    RValue_SetStringN(&result, index < s->length ? s->text + index : "", index < s->length ? 1 : 0);
    return;
  }
  const char* text = VXGS(arg, 0);
  SetText(result, String_CharAt(text, VXGI32(arg, 1)));
}

static BUILTIN(F_StringOrdAt) {
  NEED_ARGS(2);
  if (const RefString* s = PlainAsciiText(&arg[0])) {
    const int index = ZeroBasedIndex(VXGI32(arg, 1));
    // Past the end gives -1, the same answer String_OrdAt gives on the decoding path.
    RValue_SetReal(&result, index < s->length ? static_cast<unsigned char>(s->text[index]) : -1);
    return;
  }
  const char* text = VXGS(arg, 0);
  RValue_SetReal(&result, String_OrdAt(text, VXGI32(arg, 1)));
}

static BUILTIN(F_StringByteAt) {
  NEED_ARGS(2);
  const char* text = VXGS(arg, 0);
  // Positions are bytes and clamp to the text: position 9 of "abc" reads its last byte, 99.
  RValue_SetReal(&result, String_ByteAt(text, VXGI32(arg, 1)));
}

static BUILTIN(F_StringSetByteAt) {
  NEED_ARGS(3);
  // The edit works on a copy, because String_SetByteAt changes its text in place and may shorten
  // it: byte 0 at position 3 of "abcd" leaves "ab".
  std::string text = VXGS(arg, 0);
  const int index = VXGI32(arg, 1);
  const int byte = VXGI32(arg, 2);
  const bool ok = String_SetByteAt(text, index, byte);
  // Stored before the report, so a bad index still returns the text unchanged.
  SetText(result, text);
  if (!ok) Error_Report("string_set_byte_at : index beyond end of string", false);
}

static BUILTIN(F_StringDelete) {
  NEED_ARGS(3);
  const char* text = VXGS(arg, 0);
  const int index = VXGI32(arg, 1);
  const int count = VXGI32(arg, 2);
  // Unlike string_copy, a position below 1 is not clamped but leaves the text as it is. Deleting 3
  // from position 2 of "hello" gives "ho".
  SetText(result, String_Delete(text, index, count));
}

static BUILTIN(F_StringInsert) {
  NEED_ARGS(3);
  const char* substr = VXGS(arg, 0);
  const char* text = VXGS(arg, 1);
  // A position past the end appends; one below 1 inserts at the front.
  SetText(result, String_Insert(substr, text, VXGI32(arg, 2)));
}

static BUILTIN(F_StringLower) {
  NEED_ARGS(1);
  SetText(result, String_Lower(VXGS(arg, 0)));
}

static BUILTIN(F_StringUpper) {
  NEED_ARGS(1);
  SetText(result, String_Upper(VXGS(arg, 0)));
}

static BUILTIN(F_StringRepeat) {
  NEED_ARGS(2);
  const char* text = VXGS(arg, 0);
  std::string out;
  // The output is empty both for a count of 0 and for an oversized result; only the returned flag
  // tells them apart.
  const bool fits = String_Repeat(text, VXGI32(arg, 1), out);
  SetText(result, out);
  if (!fits) Error_Fatal("string_repeat : result longer than 1 GB");
}

static BUILTIN(F_StringLetters) {
  NEED_ARGS(1);
  SetText(result, String_Letters(VXGS(arg, 0)));
}

static BUILTIN(F_StringDigits) {
  NEED_ARGS(1);
  SetText(result, String_Digits(VXGS(arg, 0)));
}

static BUILTIN(F_StringLettersDigits) {
  NEED_ARGS(1);
  SetText(result, String_LettersDigits(VXGS(arg, 0)));
}

static BUILTIN(F_StringReplace) {
  NEED_ARGS(3);
  const char* text = VXGS(arg, 0);
  const char* substr = VXGS(arg, 1);
  const char* newstr = VXGS(arg, 2);
  bool tooLong = false;
  // The false stops after the first match.
  SetText(result, String_Replace(text, substr, newstr, false, &tooLong));
  if (tooLong) Error_Fatal("string_replace : result longer than 1 GB");
}

static BUILTIN(F_StringReplaceAll) {
  NEED_ARGS(3);
  const char* text = VXGS(arg, 0);
  const char* substr = VXGS(arg, 1);
  const char* newstr = VXGS(arg, 2);
  bool tooLong = false;
  // Matches do not overlap here: replacing "aa" in "aaa" by "b" gives "ba", one replacement, while
  // string_count finds 2.
  SetText(result, String_Replace(text, substr, newstr, true, &tooLong));
  if (tooLong) Error_Fatal("string_replace_all : result longer than 1 GB");
}

static BUILTIN(F_StringCount) {
  NEED_ARGS(2);
  const char* substr = VXGS(arg, 0);
  const char* text = VXGS(arg, 1);
  RValue_SetReal(&result, String_Count(substr, text));
}

static BUILTIN(F_StringHashToNewline) {
  NEED_ARGS(1);
  if (arg[0].Kind() == VALUE_STRING) {
    const char* text = RValue_GetCString(&arg[0]);
    SetText(result, String_HashToNewline(text ? text : ""));
  } else {
    // The temporary text lives until the end of this statement, so the pointer from c_str() stays
    // valid during the conversion.
    SetText(result, String_HashToNewline(ValueText(&arg[0]).c_str()));
  }
}

// The number given with each name equals the NEED_ARGS count in its handler; change both together.
void InitStringFunctions() {
  Function_Add("string", F_String, 1);
  Function_Add("string_format", F_StringFormat, 3);
  Function_Add("chr", F_Chr, 1);
  Function_Add("ansi_char", F_AnsiChar, 1);
  Function_Add("ord", F_Ord, 1);
  Function_Add("string_length", F_StringLength, 1);
  Function_Add("string_pos", F_StringPos, 2);
  Function_Add("string_copy", F_StringCopy, 3);
  Function_Add("string_char_at", F_StringCharAt, 2);
  Function_Add("string_ord_at", F_StringOrdAt, 2);
  Function_Add("string_byte_length", F_StringByteLength, 1);
  Function_Add("string_byte_at", F_StringByteAt, 2);
  Function_Add("string_set_byte_at", F_StringSetByteAt, 3);
  Function_Add("string_delete", F_StringDelete, 3);
  Function_Add("string_insert", F_StringInsert, 3);
  Function_Add("string_lower", F_StringLower, 1);
  Function_Add("string_upper", F_StringUpper, 1);
  Function_Add("string_repeat", F_StringRepeat, 2);
  Function_Add("string_letters", F_StringLetters, 1);
  Function_Add("string_digits", F_StringDigits, 1);
  Function_Add("string_lettersdigits", F_StringLettersDigits, 1);
  Function_Add("string_replace", F_StringReplace, 3);
  Function_Add("string_replace_all", F_StringReplaceAll, 3);
  Function_Add("string_count", F_StringCount, 2);
  Function_Add("string_hash_to_newline", F_StringHashToNewline, 1);
}
