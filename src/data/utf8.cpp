// UTF-8 text helpers (see utf8.h for the lead-byte rule and the truncation rule).
#include "data/utf8.h"

#include <cstring>

namespace {

constexpr int kReplacementChar = 0xFFFD;

// Length of the sequence at p, cut short at the terminator so no helper ever steps
// over it. *truncated tells the caller the sequence was incomplete.
inline int StepLength(const unsigned char* p, bool* truncated) {
  const int n = Utf8_SeqLength(p[0]);
  for (int i = 1; i < n; ++i) {
    if (p[i] == 0) {
      *truncated = true;
      return i;
    }
  }
  *truncated = false;
  return n;
}

inline int AsciiLower(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

}  // namespace

int Utf8_ReadChar(const char** pos) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(*pos);
  const unsigned lead = p[0];
  if (lead < 0x80) {
    *pos += 1;  // also steps over the terminator, which reads as 0
    return static_cast<int>(lead);
  }
  bool truncated;
  const int n = StepLength(p, &truncated);
  *pos += n;
  if (truncated) return kReplacementChar;
  switch (n) {
    case 2:
      return static_cast<int>(((lead & 0x1F) << 6) + (p[1] & 0x3F));
    case 3:
      return static_cast<int>((((lead & 0x0F) << 6) + (p[1] & 0x3F)) * 64 + (p[2] & 0x3F));
    default:
      return static_cast<int>(((((lead & 0x07) << 6) + (p[1] & 0x3F)) * 64 + (p[2] & 0x3F)) * 64 +
                              (p[3] & 0x3F));
  }
}

int Utf8_CharSize(unsigned c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000) return 3;
  return 4;
}

void Utf8_WriteChar(char** pos, unsigned c) {
  unsigned char* p = reinterpret_cast<unsigned char*>(*pos);
  if (c < 0x80) {
    p[0] = static_cast<unsigned char>(c);
    *pos += 1;
  } else if (c < 0x800) {
    p[0] = static_cast<unsigned char>(0xC0 + ((c >> 6) & 0x1F));
    p[1] = static_cast<unsigned char>(0x80 + (c & 0x3F));
    *pos += 2;
  } else if (c < 0x10000) {
    p[0] = static_cast<unsigned char>(0xE0 + ((c >> 12) & 0x0F));
    p[1] = static_cast<unsigned char>(0x80 + ((c >> 6) & 0x3F));
    p[2] = static_cast<unsigned char>(0x80 + (c & 0x3F));
    *pos += 3;
  } else {
    p[0] = static_cast<unsigned char>(0xF0 + ((c >> 18) & 0x07));
    p[1] = static_cast<unsigned char>(0x80 + ((c >> 12) & 0x3F));
    p[2] = static_cast<unsigned char>(0x80 + ((c >> 6) & 0x3F));
    p[3] = static_cast<unsigned char>(0x80 + (c & 0x3F));
    *pos += 4;
  }
}

int Utf8_Length(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  int count = 0;
  bool truncated;
  while (*p != 0) {
    p += (*p < 0x80) ? 1 : StepLength(p, &truncated);
    ++count;
  }
  return count;
}

const char* Utf8_Skip(const char* text, int index) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  bool truncated;
  while (index > 0 && *p != 0) {
    p += (*p < 0x80) ? 1 : StepLength(p, &truncated);
    --index;
  }
  return reinterpret_cast<const char*>(p);
}

// Stops at the first differing code point (both positions left at its start), at the
// end of either text, or after n matches. n used up means equal; otherwise the answer is
// the difference of the code points where it stopped, a terminator counting as 0. So a
// proper prefix compares unequal once n reaches past its end.
int Utf8_CompareN(const char* a, const char* b, int n) {
  while (*a != 0 && *b != 0 && n > 0) {
    const char* startA = a;
    const char* startB = b;
    if (Utf8_ReadChar(&a) != Utf8_ReadChar(&b)) {
      a = startA;
      b = startB;
      break;
    }
    --n;
  }
  if (n <= 0) return 0;
  return Utf8_ReadChar(&a) - Utf8_ReadChar(&b);
}

// Case folding is ASCII only, which is what the C library's tolower does in the "C"
// locale the runner keeps; it is applied to code points above 255 too, where calling
// tolower itself would be undefined.
int Utf8_CompareNoCase(const char* a, const char* b) {
  while (*a != 0 && *b != 0) {
    const char* startA = a;
    const char* startB = b;
    if (AsciiLower(Utf8_ReadChar(&a)) != AsciiLower(Utf8_ReadChar(&b))) {
      a = startA;
      b = startB;
      break;
    }
  }
  return Utf8_ReadChar(&a) - Utf8_ReadChar(&b);
}

namespace {
// True when none of the `length` bytes has the top bit set (no early exit: it vectorises).
bool AllAscii(const char* text, size_t length) {
  unsigned char any = 0;
  for (size_t i = 0; i < length; ++i) any |= static_cast<unsigned char>(text[i]);
  return any < 0x80;
}
}  // namespace

const char* Utf8_FindN(const char* haystack, const char* needle, int needleLength) {
  if (needleLength <= 0) return haystack;
  // ASCII on both sides: code points are bytes, and the C library's search is many times
  // faster than decoding. (Any other byte can decode to an ASCII code point, so text past
  // the first such byte takes the decoding search.) The text is taken in growing windows
  // that overlap by the pattern's length, so a hit near the start costs little.
  size_t asciiNeedle = 0;
  while (asciiNeedle < size_t(needleLength) && needle[asciiNeedle] != 0 &&
         static_cast<unsigned char>(needle[asciiNeedle]) < 0x80)
    ++asciiNeedle;
  const char* from = haystack;
  const unsigned char first = static_cast<unsigned char>(*needle);
  // The first code points are compared one by one: close hits (a count of a pattern that
  // repeats) cost no set-up of the windowed search.
  for (int i = 0; i < 32; ++i) {
    if (*from == 0) return nullptr;
    const unsigned char here = static_cast<unsigned char>(*from);
    // Two different ASCII bytes are two different code points: skip the full compare.
    // Anything else takes it (an overlong sequence can spell an ASCII code point).
    const bool cannotMatch = first < 0x80 && here < 0x80 && here != first;
    if (!cannotMatch && Utf8_CompareN(from, needle, needleLength) == 0) return from;
    from = (here < 0x80) ? from + 1 : Utf8_Skip(from, 1);
  }
  if (asciiNeedle == size_t(needleLength)) {
    for (size_t window = 64;; window = window < 65536 ? window * 2 : window) {
      const size_t want = window + asciiNeedle - 1;
      const size_t span = strnlen(from, want);
      if (!AllAscii(from, span)) break;  // decode from here: all before is ASCII
      if (const void* hit = memmem(from, span, needle, asciiNeedle)) return static_cast<const char*>(hit);
      if (span < want) return nullptr;  // the text ended inside this window
      from += window;
    }
  }
  const char* p = from;
  while (*p != 0) {
    const unsigned char here = static_cast<unsigned char>(*p);
    const bool cannotMatch = first < 0x80 && here < 0x80 && here != first;
    if (!cannotMatch && Utf8_CompareN(p, needle, needleLength) == 0) return p;
    p = (here < 0x80) ? p + 1 : Utf8_Skip(p, 1);
  }
  return nullptr;
}

const char* Utf8_Find(const char* haystack, const char* needle) {
  if (*haystack == 0) return nullptr;
  return Utf8_FindN(haystack, needle, Utf8_Length(needle));
}

const char* Utf8_FindLastOf(const char* text, int c1, int c2) {
  const char* p = text + std::strlen(text);
  const signed char s1 = static_cast<signed char>(c1);
  const signed char s2 = static_cast<signed char>(c2);
  for (;;) {
    const signed char c = static_cast<signed char>(*p);
    if (c == s1 || c == s2) return p;
    if (p == text) return nullptr;
    --p;
    while (p > text && (static_cast<unsigned char>(*p) & 0xC0) == 0x80) --p;
  }
}
