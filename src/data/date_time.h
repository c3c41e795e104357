// Dates and times for game code: a date value is a double counting days since
// 1899-12-30 00:00 UTC (day 25569 is 1970-01-01), its fraction the time of day. A date
// value always measures UTC; the time-zone setting only decides whether calendar fields
// are read from it and made into it as local time or as UTC.
#pragma once
#include <cstdint>
#include <ctime>

// Local time (the default) or UTC for the field conversions; date_set_timezone sets it.
extern bool DateTimezoneIsLocal;

// Seconds since 1970 as a date value. The half second keeps the value inside its
// second, so truncating it back gives the same second.
double Date_FromSeconds(int64_t seconds);
// Calendar fields of a date value in the current setting (or UTC when forced); false
// before 1970-01-01 00:00 UTC, after the year 3000, and for NaN or infinite values.
bool Date_ToFields(double date, std::tm* out, bool forceUtc = false);
// Fields (normalised like the C library's mktime: month 13 is next January, day 0 the
// last day of the month before) to seconds; -1 outside the supported range.
int64_t Date_FieldsToSeconds(std::tm* fields, bool local);

bool Date_IsLeapYear(int32_t year);
int32_t Date_DaysInMonth(int32_t year, int32_t month);  // month 1..12; 0 outside
// Seconds from the start of the year to the given moment, counting `day` from 1 so
// that day 1 starts at 0; 0 for a negative year.
int64_t Date_SecondsOfYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
bool Date_IsValid(int32_t day, int32_t month, int32_t year);

// The current time's fields in the current setting; the current_year ... current_second
// builtin variables read them. Valid until the next call.
const std::tm* Date_CurrentTime();

// Registration, called by InitMiscFunctions in its order: alarm_set and alarm_get; the
// 49 date builtins.
void InitAlarmFunctions();
void InitDateFunctions();
