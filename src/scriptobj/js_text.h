// Small text and number routines of the script-object runtime: the UTF-16 view of UTF-8
// texts that String methods count in, code-point reading, the space and digit tests, the
// double tests, the global builtin-variable names, and the time-value arithmetic under
// Date objects.
#pragma once
#include <cstdint>

struct RValue;

// A text as UTF-16 code units (no terminator).
class C_UTF16String {
public:
  explicit C_UTF16String(const char* utf8);
  ~C_UTF16String();
  C_UTF16String(const C_UTF16String&) = delete;
  C_UTF16String& operator=(const C_UTF16String&) = delete;
  int32_t IndexOf(const C_UTF16String& needle, int32_t from) const;
  // Units [start, start + count) as a new string value.
  void ToUTF8(RValue* result, int32_t start, int32_t count) const;

  uint16_t* units = nullptr;
  int32_t length = 0;
};

// Reads one code point at pos and moves past it; at the terminator gives 0 and moves one
// byte on.
struct JS_Utf8Reader {
  explicit JS_Utf8Reader(const char* text) : pos(text) {}
  uint32_t Next();
  const char* pos;
};

// The UTF-16 unit at a unit index of a UTF-8 text; `after` gets the position after the
// code point holding it.
uint16_t JS_Utf8UnitAt(const char* text, int32_t index, const char** after);
bool JS_IsSpace(uint32_t c);
int JS_DigitValue(uint32_t c, int radix);
bool JS_IsDigit(uint32_t c, int radix);
bool JS_SignBitClear(double d);
bool JS_IsNonFinite(double d);
bool JS_IsGlobalBuiltinName(const char* name);

// Time values: milliseconds since 1970-01-01 UTC.
double DayFromYear(double y);
double TimeFromYear(double y);
double DaysInYear(double y);
double YearFromTime(double t);
double MonthFromTime(double t);
double DateFromTime(double t);
double MakeTime(double hour, double minute, double second, double ms);
double MakeDay(double year, double month, double date);
double MakeDate(double day, double time);
double TimeClip(double time);
