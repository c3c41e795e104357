// The text operations behind the string builtins.
#include "data/string_ops.h"

#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <cwctype>

#include "core/rvalue.h"
#include "data/utf8.h"

namespace {

// 1-based position to a 0-based one, negatives (and INT_MIN) raised to 0.
inline int ZeroBased(int index) { return index < 1 ? 0 : index - 1; }

void AppendChar(std::string& out, unsigned c) {
  char buf[4];
  char* p = buf;
  Utf8_WriteChar(&p, c);
  out.append(buf, static_cast<size_t>(p - buf));
}

std::string KeepOnly(const char* text, bool letters, bool digits) {
  std::string out;
  for (const char* p = text; *p != 0; ++p) {
    // Bytes of multi-byte sequences are all >= 0x80, so a byte filter keeps exactly the
    // ASCII letters and digits.
    const char c = *p;
    const bool isLetter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool isDigit = c >= '0' && c <= '9';
    if ((letters && isLetter) || (digits && isDigit)) out.push_back(c);
  }
  return out;
}

// ---- the user's locale, per thread --------------------------------------------------------
// Case mapping follows the user's locale. It is installed on the calling thread only
// (uselocale), never process-wide, so number parsing and formatting elsewhere keep
// the "C" rules.
struct ThreadLocale {
  locale_t locale = static_cast<locale_t>(nullptr);
  ~ThreadLocale() {
    if (locale) freelocale(locale);
  }
};

locale_t UserLocale() {
  thread_local ThreadLocale tl;
  if (!tl.locale) {
    tl.locale = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    // A locale named in the environment but not installed: the C library would stay in
    // "C", and so do we.
    if (!tl.locale) tl.locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  }
  return tl.locale;
}

struct LocaleScope {
  explicit LocaleScope(locale_t l) : previous(l ? uselocale(l) : static_cast<locale_t>(nullptr)) {}
  ~LocaleScope() {
    if (previous) uselocale(previous);
  }
  locale_t previous;
};

std::string MapCase(const char* text, bool upper) {
  LocaleScope scope(UserLocale());
  std::string out;
  out.reserve(std::strlen(text));
  const char* p = text;
  while (*p != 0) {
    unsigned c = static_cast<unsigned>(Utf8_ReadChar(&p));
    // Wide characters were 16 bits where this mapping comes from; code points beyond
    // the basic plane pass unchanged.
    if (c <= 0xFFFF) {
      const wint_t w = static_cast<wint_t>(c);
      if (upper ? std::iswlower(w) : std::iswupper(w))
        c = static_cast<unsigned>(upper ? std::towupper(w) : std::towlower(w)) & 0xFFFF;
    }
    AppendChar(out, c);
  }
  return out;
}

}  // namespace

int String_Find(const char* needle, const char* haystack) {
  if (*needle == 0 || *haystack == 0) return -1;
  const int m = Utf8_Length(needle);
  const char* hit = Utf8_FindN(haystack, needle, m);
  if (hit == nullptr) return -1;
  // The index of the hit: the code points before it, one a byte while they are ASCII.
  unsigned char any = 0;
  for (const char* p = haystack; p < hit; ++p) any |= static_cast<unsigned char>(*p);
  if (any < 0x80) return int(hit - haystack);
  int index = 0;
  for (const char* p = haystack; p < hit; p = Utf8_Skip(p, 1)) ++index;
  return index;
}

int String_Pos(const char* substr, const char* text) { return String_Find(substr, text) + 1; }

std::string String_Copy(const char* text, int index, int count) {
  if (count < 0) count = 0;
  const char* start = Utf8_Skip(text, ZeroBased(index));
  const char* end = Utf8_Skip(start, count);
  return std::string(start, end);
}

std::string String_CharAt(const char* text, int index) {
  const char* p = Utf8_Skip(text, ZeroBased(index));
  if (*p == 0) return std::string();
  std::string out;
  AppendChar(out, static_cast<unsigned>(Utf8_ReadChar(&p)));
  return out;
}

int String_OrdAt(const char* text, int index) {
  const char* p = Utf8_Skip(text, ZeroBased(index));
  if (*p == 0) return -1;
  return Utf8_ReadChar(&p);
}

int String_ByteAt(const char* text, int index) {
  const int64_t length = static_cast<int64_t>(std::strlen(text));
  int64_t p = ZeroBased(index);
  if (p > length - 1) p = length - 1;
  if (p < 0) return 0;  // the empty text
  return static_cast<unsigned char>(text[p]);
}

bool String_SetByteAt(std::string& text, int index, int byte) {
  const int64_t p = static_cast<int64_t>(index) - 1;
  if (p < 0 || p >= static_cast<int64_t>(text.size())) return false;
  const char b = static_cast<char>(byte & 0xFF);
  if (b == 0) {
    text.resize(static_cast<size_t>(p));  // a zero byte ends the text
  } else {
    text[static_cast<size_t>(p)] = b;
  }
  return true;
}

std::string String_Delete(const char* text, int index, int count) {
  if (count <= 0 || index < 1) return text;
  const char* start = Utf8_Skip(text, index - 1);
  if (*start == 0) return text;
  const char* end = Utf8_Skip(start, count);
  std::string out(text, start);
  out.append(end);
  return out;
}

std::string String_Insert(const char* substr, const char* text, int index) {
  const char* at = Utf8_Skip(text, ZeroBased(index));  // clamps at the end of the text
  std::string out(text, at);
  out.append(substr);
  out.append(at);
  return out;
}

std::string String_Lower(const char* text) { return MapCase(text, false); }
std::string String_Upper(const char* text) { return MapCase(text, true); }

bool String_Repeat(const char* text, int count, std::string& out) {
  out.clear();
  const size_t n = std::strlen(text);
  if (count <= 0 || n == 0) return true;
  if (static_cast<size_t>(count) > kStringMaxBytes / n) return false;
  out.reserve(n * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out.append(text, n);
  return true;
}

std::string String_Letters(const char* text) { return KeepOnly(text, true, false); }
std::string String_Digits(const char* text) { return KeepOnly(text, false, true); }
std::string String_LettersDigits(const char* text) { return KeepOnly(text, true, true); }

std::string String_Replace(const char* text, const char* substr, const char* newstr, bool all, bool* tooLong) {
  if (tooLong) *tooLong = false;
  const int m = Utf8_Length(substr);
  if (m == 0 || *text == 0) return text;
  // The result's size first: one past the longest text is refused before it is made.
  const size_t added = std::strlen(newstr);
  size_t size = std::strlen(text);
  for (const char* at = text; *at != 0;) {
    const char* hit = Utf8_FindN(at, substr, m);
    if (hit == nullptr) break;
    const char* after = Utf8_Skip(hit, m);
    size = size - size_t(after - hit) + added;
    if (size > kStringMaxBytes) {
      if (tooLong) *tooLong = true;
      return std::string();
    }
    at = after;
    if (!all) break;
  }
  std::string out;
  out.reserve(size);
  const char* rest = text;
  while (*rest != 0) {
    const char* hit = Utf8_FindN(rest, substr, m);
    if (hit == nullptr) break;
    out.append(rest, hit);
    out.append(newstr);
    rest = Utf8_Skip(hit, m);
    if (!all) break;
  }
  out.append(rest);
  // Replacing everything by an empty text gives the empty text (not the original).
  return out;
}

int String_Count(const char* substr, const char* text) {
  const int m = Utf8_Length(substr);
  int count = 0;
  const char* pos = text;
  while (*pos != 0) {
    const char* hit = Utf8_FindN(pos, substr, m);
    if (hit == nullptr) break;
    ++count;
    pos = Utf8_Skip(hit, 1);  // the next search starts one code point on: overlaps count
  }
  return count;
}

std::string String_LegacyLineBreaks(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p != '#') out.push_back(*p);
    else if (!out.empty() && out.back() == '\\') out.back() = '#';
    else out.push_back('\n');
  }
  return out;
}

std::string String_HashToNewline(const char* text) {
  std::string out;
  out.reserve(std::strlen(text));
  int previous = 0;
  const char* p = text;
  while (*p != 0) {
    const char* start = p;
    const int c = Utf8_ReadChar(&p);
    if (c == '#' && previous != '\\') {
      out.append("\r\n", 2);
    } else {
      out.append(start, p);
    }
    previous = c;
  }
  return out;
}

std::string String_Format(double x, int total, int dec, bool* tooLong) {
  if (tooLong) *tooLong = false;
  if (total < 0) total = 0;
  if (dec < 0) dec = 0;
  // The field width is total + dec (+1 for the point); printf takes it as an int.
  int64_t width = static_cast<int64_t>(total) + dec + (dec > 0 ? 1 : 0);
  if (width > static_cast<int64_t>(kStringMaxBytes)) {
    if (tooLong) *tooLong = true;
    return std::string();
  }
  const int w = static_cast<int>(width);
  const int n = std::snprintf(nullptr, 0, "%*.*f", w, dec, x);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  std::snprintf(out.data(), static_cast<size_t>(n) + 1, "%*.*f", w, dec, x);
  return out;
}

std::string String_Chr(int code) {
  if (code <= 127) {
    const char b = static_cast<char>(code & 0x7F);
    return b == 0 ? std::string() : std::string(1, b);
  }
  std::string out;
  AppendChar(out, static_cast<unsigned>(code));
  return out;
}

std::string String_AnsiChar(int code) {
  const char b = static_cast<char>(code & 0xFF);
  return b == 0 ? std::string() : std::string(1, b);
}

int String_Ord(const char* text) { return Utf8_ReadChar(&text); }

char* StringBuilder_Reserve(StringBuilder* sb, int n) {
  if (n > sb->capacity - sb->length - 1) {
    // In 64 bits: 1.5 x a large capacity must not wrap.
    int64_t capacity = (sb->capacity != 0 ? sb->capacity : n) * int64_t{3} / 2;
    const int64_t needed = static_cast<int64_t>(n) + sb->length;
    if (capacity < needed) capacity = needed * 3 / 2;
    // Always room for the terminator too (1.5 x 1 rounds down to 1).
    if (capacity < needed + 1) capacity = needed + 1;
    if (capacity > INT32_MAX) capacity = INT32_MAX;
    // The builder's text is a C heap block (StringBuilder_Free releases it with free).
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(capacity)));
    if (text == nullptr) std::abort();
    if (sb->text != nullptr) std::memcpy(text, sb->text, static_cast<size_t>(sb->capacity));
    std::free(sb->text);
    sb->text = text;
    sb->capacity = static_cast<int32_t>(capacity);
  }
  return sb->text + sb->length;
}

char* RValue_ToCString(const RValue* v) {
  StringBuilder sb;
  RValue_ToString(&sb, v);
  char* copy = String_Duplicate(StringBuilder_Text(&sb));
  StringBuilder_Free(&sb);
  return copy;
}
