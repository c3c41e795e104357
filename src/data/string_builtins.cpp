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

#define BUILTIN(Name) \
  static void F_##Name(RValue& Result, CInstance* self, CInstance* other, int argc, RValue* arg)

namespace {

inline void SetText(RValue& result, const std::string& text) {
  RValue_SetStringN(&result, text.data(), text.size());
}

// The text form of any value, as `string` and string_hash_to_newline see it.
std::string ValueText(const RValue* v) {
  StringBuilder sb;
  RValue_ToString(&sb, v);
  std::string text(StringBuilder_Text(&sb), static_cast<size_t>(sb.length));
  StringBuilder_Free(&sb);
  return text;
}

}  // namespace

BUILTIN(String) {
  NEED_ARGS(1);
  SetText(Result, ValueText(&arg[0]));
}

BUILTIN(StringFormat) {
  NEED_ARGS(3);
  // Only a plain string (no marks in the kind word) passes through untouched.
  if (arg[0].kind == VALUE_STRING) {
    RValue_Assign(&Result, &arg[0]);
    return;
  }
  const double x = VXGR(arg, 0);
  const int total = VXGI32(arg, 1);
  const int dec = VXGI32(arg, 2);
  SetText(Result, String_Format(x, total, dec));
}

BUILTIN(Chr) {
  NEED_ARGS(1);
  SetText(Result, String_Chr(VXGI32(arg, 0)));
}

BUILTIN(AnsiChar) {
  NEED_ARGS(1);
  SetText(Result, String_AnsiChar(VXGI32(arg, 0)));
}

BUILTIN(Ord) {
  NEED_ARGS(1);
  RValue_SetReal(&Result, String_Ord(VXGS(arg, 0)));
}

BUILTIN(StringLength) {
  NEED_ARGS(1);
  RValue_SetReal(&Result, Utf8_Length(VXGS(arg, 0)));
}

BUILTIN(StringByteLength) {
  NEED_ARGS(1);
  RValue_SetReal(&Result, static_cast<double>(std::strlen(VXGS(arg, 0))));
}

BUILTIN(StringPos) {
  NEED_ARGS(2);
  const char* substr = VXGS(arg, 0);
  const char* text = VXGS(arg, 1);
  RValue_SetReal(&Result, String_Pos(substr, text));
}

BUILTIN(StringCopy) {
  NEED_ARGS(3);
  const char* text = VXGS(arg, 0);
  const int index = VXGI32(arg, 1);
  const int count = VXGI32(arg, 2);
  SetText(Result, String_Copy(text, index, count));
}

BUILTIN(StringCharAt) {
  NEED_ARGS(2);
  const char* text = VXGS(arg, 0);
  SetText(Result, String_CharAt(text, VXGI32(arg, 1)));
}

BUILTIN(StringOrdAt) {
  NEED_ARGS(2);
  const char* text = VXGS(arg, 0);
  RValue_SetReal(&Result, String_OrdAt(text, VXGI32(arg, 1)));
}

BUILTIN(StringByteAt) {
  NEED_ARGS(2);
  const char* text = VXGS(arg, 0);
  RValue_SetReal(&Result, String_ByteAt(text, VXGI32(arg, 1)));
}

BUILTIN(StringSetByteAt) {
  NEED_ARGS(3);
  std::string text = VXGS(arg, 0);
  const int index = VXGI32(arg, 1);
  const int byte = VXGI32(arg, 2);
  const bool ok = String_SetByteAt(text, index, byte);
  SetText(Result, text);
  if (!ok) Error_Report("string_set_byte_at : index beyond end of string", false);
}

BUILTIN(StringDelete) {
  NEED_ARGS(3);
  const char* text = VXGS(arg, 0);
  const int index = VXGI32(arg, 1);
  const int count = VXGI32(arg, 2);
  SetText(Result, String_Delete(text, index, count));
}

BUILTIN(StringInsert) {
  NEED_ARGS(3);
  const char* substr = VXGS(arg, 0);
  const char* text = VXGS(arg, 1);
  SetText(Result, String_Insert(substr, text, VXGI32(arg, 2)));
}

BUILTIN(StringLower) {
  NEED_ARGS(1);
  SetText(Result, String_Lower(VXGS(arg, 0)));
}

BUILTIN(StringUpper) {
  NEED_ARGS(1);
  SetText(Result, String_Upper(VXGS(arg, 0)));
}

BUILTIN(StringRepeat) {
  NEED_ARGS(2);
  const char* text = VXGS(arg, 0);
  SetText(Result, String_Repeat(text, VXGI32(arg, 1)));
}

BUILTIN(StringLetters) {
  NEED_ARGS(1);
  SetText(Result, String_Letters(VXGS(arg, 0)));
}

BUILTIN(StringDigits) {
  NEED_ARGS(1);
  SetText(Result, String_Digits(VXGS(arg, 0)));
}

BUILTIN(StringLettersDigits) {
  NEED_ARGS(1);
  SetText(Result, String_LettersDigits(VXGS(arg, 0)));
}

BUILTIN(StringReplace) {
  NEED_ARGS(3);
  const char* text = VXGS(arg, 0);
  const char* substr = VXGS(arg, 1);
  const char* newstr = VXGS(arg, 2);
  SetText(Result, String_Replace(text, substr, newstr, false));
}

BUILTIN(StringReplaceAll) {
  NEED_ARGS(3);
  const char* text = VXGS(arg, 0);
  const char* substr = VXGS(arg, 1);
  const char* newstr = VXGS(arg, 2);
  SetText(Result, String_Replace(text, substr, newstr, true));
}

BUILTIN(StringCount) {
  NEED_ARGS(2);
  const char* substr = VXGS(arg, 0);
  const char* text = VXGS(arg, 1);
  RValue_SetReal(&Result, String_Count(substr, text));
}

BUILTIN(StringHashToNewline) {
  NEED_ARGS(1);
  if (arg[0].Kind() == VALUE_STRING) {
    const char* text = RValue_GetCString(&arg[0]);
    SetText(Result, String_HashToNewline(text ? text : ""));
  } else {
    SetText(Result, String_HashToNewline(ValueText(&arg[0]).c_str()));
  }
}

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
