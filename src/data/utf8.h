// UTF-8 text helpers: walking NUL-terminated UTF-8 text one code point at a time.
//
// The lead byte alone decides a sequence's length (no validation): below 0x80 one byte,
// (b & 0xF8) == 0xF0 four bytes, bit 0x20 set three bytes, otherwise two. Text is assumed
// well formed, with one exception: a sequence that the terminator cuts short never makes
// a helper read past the terminator. Reading stops on the terminator and the cut
// sequence reads as U+FFFD.
#pragma once

// Bytes in the sequence that `lead` starts.
inline int Utf8_SeqLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xF8) == 0xF0) return 4;
  return (lead & 0x20) ? 3 : 2;
}

// Decodes the code point at *pos and advances past it. At the terminator returns 0 and
// advances one byte (callers loop "until ReadChar gives 0").
int Utf8_ReadChar(const char** pos);
// Writes c (at most 4 bytes, no terminator) and advances *pos. Bits above 0x1FFFFF are lost.
void Utf8_WriteChar(char** pos, unsigned c);
// Bytes Utf8_WriteChar writes for c.
int Utf8_CharSize(unsigned c);
// Number of code points.
int Utf8_Length(const char* text);
// Three-way compare of at most n code points; see utf8.cpp for the exact stopping rule.
int Utf8_CompareN(const char* a, const char* b, int n);
// As Utf8_CompareN without a count, ASCII letters matching either case.
int Utf8_CompareNoCase(const char* a, const char* b);
// First position of needle in haystack (code-point steps), or nullptr. An empty needle
// is found at the start of a non-empty haystack; an empty haystack finds nothing.
const char* Utf8_Find(const char* haystack, const char* needle);
// Utf8_Find with the needle's code-point length already known; an empty haystack is
// searched too (an empty needle is then found at its terminator).
const char* Utf8_FindN(const char* haystack, const char* needle, int needleLength);
// Last position (scanning back from the terminator, which is tested first) whose byte
// equals c1 or c2 as a char; only ASCII characters are meaningful.
const char* Utf8_FindLastOf(const char* text, int c1, int c2);
// Start of code point `index` (0-based), or the terminator when the text is shorter.
const char* Utf8_Skip(const char* text, int index);
