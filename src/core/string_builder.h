// A growable text on the C heap, shared by the value text forms, the memory report and
// the string builtins. The text stays zero-terminated after every append.
#pragma once
#include <cstddef>
#include <cstdint>

struct StringBuilder {
  char* text = nullptr;
  int32_t capacity = 0;
  int32_t length = 0;

  // Grows by half again, or to fit `need` more bytes when that is larger.
  void Grow(int32_t need);
  void Append(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  const char* c_str() const { return text ? text : ""; }
};

void StringBuilder_Append(StringBuilder* sb, const char* text);
void StringBuilder_AppendN(StringBuilder* sb, const char* text, size_t length);
void StringBuilder_Free(StringBuilder* sb);
inline const char* StringBuilder_Text(const StringBuilder* sb) { return sb->text ? sb->text : ""; }
