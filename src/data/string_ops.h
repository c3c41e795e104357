// The text operations behind the string builtins, on NUL-terminated UTF-8 text.
//
// Positions and lengths count code points and positions are 1-based, unless a function
// says bytes. Out-of-range positions and counts clamp or give the empty text, never an
// error (string_set_byte_at is the one exception, and its builtin reports it).
#pragma once
#include <string>

#include "core/rvalue.h"

struct RValue;

// The longest text a string operation makes (1 GiB): a longer result is a script error,
// never an allocation the machine cannot give.
constexpr size_t kStringMaxBytes = kTextMaxBytes;
struct StringBuilder;

// 0-based code-point index of the first occurrence of needle in haystack; -1 when
// there is none or either text is empty.
int String_Find(const char* needle, const char* haystack);
// 1-based position of substr in text; 0 when absent or either is empty.
int String_Pos(const char* substr, const char* text);
std::string String_Copy(const char* text, int index, int count);
std::string String_CharAt(const char* text, int index);
int String_OrdAt(const char* text, int index);     // -1 past the end
int String_ByteAt(const char* text, int index);    // clamped into the text; 0 for ""
// False (text unchanged) when index is outside the bytes. A zero byte ends the text there.
bool String_SetByteAt(std::string& text, int index, int byte);
std::string String_Delete(const char* text, int index, int count);
std::string String_Insert(const char* substr, const char* text, int index);
// Case mapping under the user's locale (LANG / LC_ALL), set for this thread only.
std::string String_Lower(const char* text);
std::string String_Upper(const char* text);
// False (out empty) when the result would pass kStringMaxBytes.
bool String_Repeat(const char* text, int count, std::string& out);
std::string String_Letters(const char* text);
std::string String_Digits(const char* text);
std::string String_LettersDigits(const char* text);
// Left to right, never overlapping, inserted text never searched again; an empty
// substr changes nothing.
// A result longer than kStringMaxBytes gives "" and true in *tooLong.
std::string String_Replace(const char* text, const char* substr, const char* newstr, bool all,
                           bool* tooLong = nullptr);
// Overlapping occurrences all count; an empty substr counts once per code point.
int String_Count(const char* substr, const char* text);
// Every "#" not directly after a backslash becomes CR LF.
std::string String_HashToNewline(const char* text);
// The older games' message and text form: every "#" becomes a line feed, and "\#" stands
// for a literal "#" (the backslash goes).
std::string String_LegacyLineBreaks(const char* text);
// printf "%<total+dec(+1)>.<dec>f"; negative total and dec count as 0. A field wider
// than kStringMaxBytes gives "" and false in *tooLong.
std::string String_Format(double x, int total, int dec, bool* tooLong = nullptr);
// The code point as UTF-8; code <= 127 (negatives too) is the one byte code & 0x7F;
// 0 gives the empty text.
std::string String_Chr(int code);
// One raw byte (code & 0xFF), not UTF-8 encoded; 0 gives the empty text.
std::string String_AnsiChar(int code);
int String_Ord(const char* text);

// Makes room for n more bytes (plus the terminator) and returns where to write; the
// caller then advances sb->length. Grows by half again, or to 1.5 x (length + n) when
// that is more, so appending in small pieces stays linear.
char* StringBuilder_Reserve(StringBuilder* sb, int n);

// A value's text (as `string` gives it) in a new block freed with String_Free.
char* RValue_ToCString(const RValue* v);

// Registers the string builtins (string ... string_hash_to_newline) in the builtin table;
// InitMathFunctions calls it, so start-up needs only that one.
void InitStringFunctions();
