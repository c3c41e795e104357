// Helpers shared by the value layer's own files (conversions, getters, operators).
#pragma once
#include <cstdint>

// Truncation toward zero with the hardware's answer for NaN and out-of-range values:
// the most negative integer of the width.
int64_t Real_TruncToInt64(double d);
int32_t Real_TruncToInt32(double d);
// ASCII case-insensitive equality.
bool String_EqualNoCase(const char* a, const char* b);
