// Text-to-value conversions used by value comparison and the interpreter: the C
// run-time parsers in the "C" locale, failing only when no character is consumed.
//
// With `report` set, a failure raises the fatal runtime error "unable to convert string
// \"%s\" to float" (int64, bool); without it the failure is silent. *failed (may be null)
// tells the caller either way; the value is then 0 (false).
#pragma once
#include <cstdint>

double String_ToReal(const char* text, bool report, bool* failed);
int64_t String_ToInt64(const char* text, bool report, bool* failed);
// A number (true when above 0.5), or "true" / "false" in any case.
bool String_ToBool(const char* text, bool report, bool* failed);
