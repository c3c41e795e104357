// Text-to-value conversions in the "C" locale, whatever locale the user runs under.
#include "data/string_convert.h"

#include <clocale>
#include <cstdlib>

#include "core/error.h"

namespace {

// One "C" locale object for the process: strtod_l then reads '.' as the decimal point
// even while another thread runs under the user's locale.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Parses like strtod; false when no character was consumed.
bool ParseReal(const char* text, double* out) {
  char* end = nullptr;
  *out = strtod_l(text, &end, CLocale());
  if (end == text) {
    *out = 0.0;
    return false;
  }
  return true;
}

bool EqualsNoCase(const char* text, const char* lowerWord) {
  for (; *lowerWord != 0; ++text, ++lowerWord) {
    char c = *text;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != *lowerWord) return false;
  }
  return *text == 0;
}

inline void SetFailed(bool* failed, bool value) {
  if (failed) *failed = value;
}

}  // namespace

double String_ToReal(const char* text, bool report, bool* failed) {
  if (text == nullptr) text = "";
  double value;
  const bool ok = ParseReal(text, &value);
  SetFailed(failed, !ok);
  if (!ok && report) Error_Fatal("unable to convert string \"%s\" to float", text);
  return value;
}

int64_t String_ToInt64(const char* text, bool report, bool* failed) {
  if (text == nullptr) text = "";
  char* end = nullptr;
  // strtoll does not depend on the locale's decimal point; base 10 only.
  const long long value = std::strtoll(text, &end, 10);
  const bool ok = end != text;
  SetFailed(failed, !ok);
  if (!ok) {
    if (report) Error_Fatal("unable to convert string \"%s\" to int64", text);
    return 0;
  }
  return static_cast<int64_t>(value);
}

bool String_ToBool(const char* text, bool report, bool* failed) {
  if (text == nullptr) text = "";
  double value;
  if (ParseReal(text, &value)) {
    SetFailed(failed, false);
    return value > 0.5;
  }
  if (EqualsNoCase(text, "true")) {
    SetFailed(failed, false);
    return true;
  }
  if (EqualsNoCase(text, "false")) {
    SetFailed(failed, false);
    return false;
  }
  SetFailed(failed, true);
  if (report) Error_Fatal("unable to convert string \"%s\" to bool", text);
  return false;
}
