// Date and time builtins, the alarm builtins and the current-time fields.
//
// UTC conversions are plain calendar arithmetic (proleptic Gregorian) so they behave the
// same on every C library; local time goes through the C library. Both keep the range
// the engine always had: 1970-01-01 00:00:00 UTC to the end of the year 3000.
#include "data/date_time.h"

#include <clocale>
#include <cmath>
#include <locale.h>

#include "core/builtins.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "data/math_builtin_args.h"
#include "platform/os.h"

// Consulted at the moment fields are read or built. Date values count days in UTC and carry no
// zone, so flipping this changes how existing values read, not the values.
bool DateTimezoneIsLocal = true;

namespace {

constexpr double kEpochDay = 25569.0;              // 1970-01-01 as a date value
constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kLastSecond = 32535215999;      // 3000-12-31 23:59:59 UTC

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years run from March here, which puts the leap day at the very end; January and February
  // belong to the year before.
  y -= m <= 2;
  // Rounds the 400-year block down for negative years too, so yoe stays in 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Months count from March = 0, and (153 * n + 2) / 5 is the number of days before month n: 31
  // for April (n = 1), 61 for May (n = 2).
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A block of 400 years has 146097 days, and 719468 days separate 0000-03-01 from 1970-01-01. For
  // 1970-01-01 the year is 1969, era 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 -
  // 719468 = 0.
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years; the month and year are shifted
// back to January-based ones at the end.
void CivilFromDays(int64_t z, int64_t* y, int64_t* m, int64_t* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The corrections take out the leap days so that dividing by 365 holds on the last day of a
  // cycle. Day 1460 is the leap day ending the fourth year: (1460 - 1) / 365 gives year 3, where
  // 1460 / 365 would give 4.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverts the month formula above: day 30 gives 152 / 153 = 0 (March), day 31 gives 157 / 153 =
  // 1 (April).
  const int64_t mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = yoe + era * 400 + (*m <= 2);
}

// Division rounding toward minus infinity, where C++ rounds toward zero: FloorDiv(-1, 12) is -1,
// not 0. The divisor must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// UTC fields (month counted from 0, any field out of its range) to seconds, unchecked.
int64_t UtcSeconds(int64_t year, int64_t month0, int64_t day, int64_t hour, int64_t minute, int64_t second) {
  // The year has to take its share before month0 is reduced, since both lines work from the
  // original month0. Month -1 becomes month 11 of the year before; month 14 becomes month 2 of the
  // year after.
  year += FloorDiv(month0, 12);
  month0 -= FloorDiv(month0, 12) * 12;
  // Counts from the first of the month, so a day beyond the month's end runs into the next one: 31
  // February 2023 comes out as 3 March.
  const int64_t days = DaysFromCivil(year, month0 + 1, 1) + day - 1;
  return days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

// Negative seconds are out of range, which leaves -1 free as the failure value of
// Date_FieldsToSeconds.
bool InRange(int64_t t) { return t >= 0 && t <= kLastSecond; }

// Writes *out after the range check has passed, so a refused time leaves the caller's fields as
// they were.
bool SecondsToUtcFields(int64_t t, std::tm* out) {
  if (!InRange(t)) return false;
  const int64_t days = FloorDiv(t, kSecondsPerDay);
  const int64_t rest = t - days * kSecondsPerDay;
  int64_t y, m, d;
  CivilFromDays(days, &y, &m, &d);
  *out = std::tm{};
  // rest lies in 0..86399. Second 90061 is day 1 with rest 3661, that is 1970-01-02 01:01:01.
  out->tm_sec = int(rest % 60);
  out->tm_min = int(rest / 60 % 60);
  out->tm_hour = int(rest / 3600);
  out->tm_mday = int(d);
  out->tm_mon = int(m - 1);
  out->tm_year = int(y - 1900);
  out->tm_wday = int((days + 4) % 7);  // 1970-01-01 was a Thursday
  // Counted from 0 as std::tm wants it, so 1 January is day 0.
  out->tm_yday = int(days - DaysFromCivil(y, 1, 1));
  return true;
}

bool SecondsToLocalFields(int64_t t, std::tm* out) {
  if (!InRange(t)) return false;
  const std::time_t tt = std::time_t(t);
  // The result points into storage owned by the C library that a later call may overwrite, so it
  // is copied out at once.
  const std::tm* local = std::localtime(&tt);
  if (!local) return false;
  *out = *local;
  return true;
}

bool SecondsToFields(int64_t t, std::tm* out, bool local) {
  return local ? SecondsToLocalFields(t, out) : SecondsToUtcFields(t, out);
}

// The date value's second, truncated toward zero as the engine always did (so values
// up to a second before 1970 still read as 1970-01-01 00:00:00).
bool DateToSeconds(double date, int64_t* out) {
  // Infinities and NaN have no second. This check and the magnitude limit below keep the
  // conversion to int64_t defined; whether the second lies in the supported years is left to the
  // field conversions.
  if (!std::isfinite(date)) return false;
  const double s = (date - kEpochDay) * double(kSecondsPerDay);
  if (!(s > -9.0e18 && s < 9.0e18)) return false;
  *out = int64_t(s);
  return true;
}

// No zone is applied here: the setting matters once the value is split into fields.
double CurrentDate() { return Date_FromSeconds(os::WallClockSeconds()); }

}  // namespace

double Date_FromSeconds(int64_t seconds) { return (double(seconds) + 0.5) / double(kSecondsPerDay) + kEpochDay; }

// Returns false with *out untouched when the date is not finite or lies outside the supported
// range. forceUtc overrides the time-zone setting for callers that do calendar arithmetic.
bool Date_ToFields(double date, std::tm* out, bool forceUtc) {
  int64_t t;
  if (!DateToSeconds(date, &t)) return false;
  return SecondsToFields(t, out, DateTimezoneIsLocal && !forceUtc);
}

// Turns fields back into seconds, or -1 when the result is out of range. Both branches accept
// fields beyond their usual limits and carry them over.
int64_t Date_FieldsToSeconds(std::tm* fields, bool local) {
  if (local) {
    // mktime normalises the struct it is given, so it works on a copy. A tm_isdst of -1 lets the
    // library decide whether daylight saving applies.
    std::tm copy = *fields;
    copy.tm_isdst = -1;
    const std::time_t t = std::mktime(&copy);
    return InRange(int64_t(t)) ? int64_t(t) : -1;
  }
  const int64_t t = UtcSeconds(int64_t(fields->tm_year) + 1900, fields->tm_mon, fields->tm_mday, fields->tm_hour,
                               fields->tm_min, fields->tm_sec);
  return InRange(t) ? t : -1;
}

// Century years are leap years when 400 divides them: 2000 is one, 1900 is not.
bool Date_IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Month counts from 1; a month outside 1..12 has 0 days.
int32_t Date_DaysInMonth(int32_t year, int32_t month) {
  static const int32_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && Date_IsLeapYear(year) ? 29 : kLengths[month - 1];
}

// Seconds from the start of the year to the given moment. Month and day count from 1, hence the
// one day subtracted at the end: 1 February 00:00:00 gives 1 + 31 - 1 = 31 days, or 2678400
// seconds. FieldOf relies on day being allowed past the month's end.
int64_t Date_SecondsOfYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second) {
  if (year < 0) return 0;
  int64_t daysBefore = 0;
  for (int32_t m = 1; m < month && m <= 12; ++m) daysBefore += Date_DaysInMonth(year, m);
  return int64_t(second) + 60 * int64_t(minute) + 3600 * int64_t(hour) + kSecondsPerDay * int64_t(day) +
         kSecondsPerDay * daysBefore - kSecondsPerDay;
}

// Takes the day first, the reverse of the builtins' argument order, so their calls swap the
// values.
bool Date_IsValid(int32_t day, int32_t month, int32_t year) {
  if (year < 1970 || month < 1 || month > 12) return false;
  return day >= 1 && day <= Date_DaysInMonth(year, month);
}

const std::tm* Date_CurrentTime() {
  // One buffer serves every call: the returned pointer must not be freed, and its contents change
  // with the next call. A time that cannot be converted gives all-zero fields.
  static std::tm fields;
  if (!SecondsToFields(os::WallClockSeconds(), &fields, DateTimezoneIsLocal)) fields = std::tm{};
  return &fields;
}

// ---- creation and validity ---------------------------------------------------------------
namespace {

// Shared by the builtins that create dates. The fields are read in the zone of the current
// setting, and excess values carry over: month 13 is January of the next year.
void CreateDate(RValue& result, int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s) {
  std::tm fields{};
  // Years below 1900 are held at 1900, which lies before 1970 and therefore fails the range check
  // below.
  fields.tm_year = y < 1900 ? 0 : y - 1900;
  fields.tm_mon = mo - 1;
  fields.tm_mday = d;
  fields.tm_hour = h;
  fields.tm_min = mi;
  fields.tm_sec = s;
  fields.tm_isdst = -1;
  const int64_t t = Date_FieldsToSeconds(&fields, DateTimezoneIsLocal);
  // -1 stands for every conversion failure, a date past the year 3000 included.
  if (t == -1) Error_Fatal("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
  RValue_SetReal(&result, Date_FromSeconds(t));
}

// The unsigned casts refuse negative values with the same comparison, since -1 becomes 4294967295.
// A leap second, 60, is refused too.
bool ValidTime(int32_t h, int32_t mi, int32_t s) { return uint32_t(h) < 24 && uint32_t(mi) < 60 && uint32_t(s) < 60; }

}  // namespace

static BUILTIN(F_DateCurrent) { RValue_SetReal(&result, CurrentDate()); }

static BUILTIN(F_DateCreateDatetime) {
  NEED_ARGS(6);
  CreateDate(result, VXGI32(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2), VXGI32(arg, 3), VXGI32(arg, 4), VXGI32(arg, 5));
}

// Midnight at the start of the day, in the zone of the current setting.
static BUILTIN(F_DateCreateDate) {
  NEED_ARGS(3);
  CreateDate(result, VXGI32(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2), 0, 0, 0);
}

// A time alone is a fraction of a day: the date of 0 January 1900 the engine once made
// here lies before 1970 and could only end the game.
static BUILTIN(F_DateCreateTime) {
  NEED_ARGS(3);
  // Computed in double, so large hour counts do not overflow 32 bits. 6:00:00 gives 21600 / 86400
  // = 0.25.
  const double seconds = double(VXGI32(arg, 0)) * 3600.0 + double(VXGI32(arg, 1)) * 60.0 + double(VXGI32(arg, 2));
  RValue_SetReal(&result, seconds / double(kSecondsPerDay));
}

static BUILTIN(F_DateValidDatetime) {
  NEED_ARGS(6);
  const int32_t y = VXGI32(arg, 0), mo = VXGI32(arg, 1), d = VXGI32(arg, 2);
  const int32_t h = VXGI32(arg, 3), mi = VXGI32(arg, 4), s = VXGI32(arg, 5);
  RValue_SetReal(&result, Date_IsValid(d, mo, y) && ValidTime(h, mi, s) ? 1.0 : 0.0);
}

static BUILTIN(F_DateValidDate) {
  NEED_ARGS(3);
  const int32_t y = VXGI32(arg, 0), mo = VXGI32(arg, 1), d = VXGI32(arg, 2);
  RValue_SetReal(&result, Date_IsValid(d, mo, y) ? 1.0 : 0.0);
}

static BUILTIN(F_DateValidTime) {
  NEED_ARGS(3);
  RValue_SetReal(&result, ValidTime(VXGI32(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2)) ? 1.0 : 0.0);
}

// ---- increments ---------------------------------------------------------------------------
namespace {

enum class Unit { Year, Month, Week, Day, Hour, Minute, Second };

// Always in UTC fields, whatever the setting, so a day step never meets a missing or
// doubled hour; months and years keep the day number and let it run over.
void Increment(RValue& result, RValue* arg, Unit unit) {
  // Stays the result when the date cannot be split into fields.
  RValue_SetReal(&result, -1.0);
  const double date = VXGR(arg, 0);
  // Widened to 64 bits so that 7 * amount and the sums below cannot overflow.
  const int64_t amount = VXGI32(arg, 1);
  std::tm f;
  if (!Date_ToFields(date, &f, true)) return;
  // The month stays counted from 0, as UtcSeconds expects it.
  int64_t y = int64_t(f.tm_year) + 1900, mo = f.tm_mon, d = f.tm_mday;
  int64_t h = f.tm_hour, mi = f.tm_min, s = f.tm_sec;
  switch (unit) {
    case Unit::Year: y += amount; break;
    case Unit::Month: mo += amount; break;
    case Unit::Week: d += 7 * amount; break;
    case Unit::Day: d += amount; break;
    case Unit::Hour: h += amount; break;
    case Unit::Minute: mi += amount; break;
    case Unit::Second: s += amount; break;
  }
  // The carry happens here: 31 January 2023 plus one month is 31 February, so 3 March; 29 February
  // 2020 plus one year is 1 March 2021. A fraction of a second in the input is dropped, and
  // Date_FromSeconds puts its half second in its place.
  int64_t t = UtcSeconds(y, mo, d, h, mi, s);
  // A result outside the range turns into the date value of second -1, just below 25569, and not
  // into the plain -1 of an unreadable date.
  if (!InRange(t)) t = -1;
  RValue_SetReal(&result, Date_FromSeconds(t));
}

}  // namespace

static BUILTIN(F_DateIncYear) { NEED_ARGS(2); Increment(result, arg, Unit::Year); }
static BUILTIN(F_DateIncMonth) { NEED_ARGS(2); Increment(result, arg, Unit::Month); }
static BUILTIN(F_DateIncWeek) { NEED_ARGS(2); Increment(result, arg, Unit::Week); }
static BUILTIN(F_DateIncDay) { NEED_ARGS(2); Increment(result, arg, Unit::Day); }
static BUILTIN(F_DateIncHour) { NEED_ARGS(2); Increment(result, arg, Unit::Hour); }
static BUILTIN(F_DateIncMinute) { NEED_ARGS(2); Increment(result, arg, Unit::Minute); }
static BUILTIN(F_DateIncSecond) { NEED_ARGS(2); Increment(result, arg, Unit::Second); }

// ---- fields --------------------------------------------------------------------------------
namespace {

// Used as a template argument of GetField, so each enumerator registered below gets a builtin
// function of its own.
enum class Field {
  Year, Month, Week, Day, Hour, Minute, Second, Weekday, DayOfYear, HourOfYear, MinuteOfYear, SecondOfYear,
  DaysInMonth, DaysInYear, LeapYear,
};

// The answer of a getter whose date cannot be read. It differs by field: the week gives -1 while
// the day of the year gives 0, and the days in the year give 365.
double FieldDefault(Field field) {
  switch (field) {
    case Field::DayOfYear:
    case Field::HourOfYear:
    case Field::MinuteOfYear:
    case Field::SecondOfYear:
    case Field::DaysInMonth:
    case Field::LeapYear:
      return 0.0;
    case Field::DaysInYear: return 365.0;
    default: return -1.0;
  }
}

double FieldOf(const std::tm& f, Field field) {
  const int32_t year = f.tm_year + 1900;
  switch (field) {
    case Field::Year: return year;
    case Field::Month: return f.tm_mon + 1;
    case Field::Day: return f.tm_mday;
    case Field::Hour: return f.tm_hour;
    case Field::Minute: return f.tm_min;
    case Field::Second: return f.tm_sec;
    // Sunday is 0.
    case Field::Weekday: return f.tm_wday;
    case Field::Week:
    case Field::DayOfYear: {
      // Passing the next day makes the count start at 1: 1 January gives 86400 / 86400 = 1. The
      // week is that day divided by 7, so 1 to 6 January are week 0 and 7 January begins week 1.
      const int64_t day = Date_SecondsOfYear(year, f.tm_mon + 1, f.tm_mday + 1, f.tm_hour, f.tm_min, f.tm_sec) / 86400;
      return field == Field::Week ? std::floor(double(day) / 7.0) : double(day);
    }
    case Field::HourOfYear:
    case Field::MinuteOfYear:
    case Field::SecondOfYear: {
      // Here the day itself is passed, so these counts start at 0: 2 January 03:00 is hour 27.
      const int64_t s = Date_SecondsOfYear(year, f.tm_mon + 1, f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec);
      return field == Field::HourOfYear ? double(s / 3600) : field == Field::MinuteOfYear ? double(s / 60) : double(s);
    }
    case Field::DaysInMonth: return Date_DaysInMonth(year, f.tm_mon + 1);
    case Field::DaysInYear: return Date_IsLeapYear(year) ? 366.0 : 365.0;
    case Field::LeapYear: return Date_IsLeapYear(year) ? 1.0 : 0.0;
  }
  // The switch names every enumerator and has no default, which lets a compiler warn when a new
  // field is added without a case.
  return 0.0;
}

template <Field F>
void GetField(RValue& result, CInstance*, CInstance*, int argc, RValue* arg) {
  NEED_ARGS(1);
  const double date = VXGR(arg, 0);
  std::tm fields;
  // fields is filled in only when the conversion succeeds, and FieldOf runs only then.
  RValue_SetReal(&result, Date_ToFields(date, &fields) ? FieldOf(fields, F) : FieldDefault(F));
}

}  // namespace

// ---- spans and comparisons -----------------------------------------------------------------
namespace {

// Which picks the factor and must lie in 0..6, in the order year, month, week, day, hour, minute,
// second that InitDateFunctions uses. A year counts as 365.25 days and a month as a twelfth of
// that. The order of the two dates does not matter and the result keeps its fraction: 10.5 days
// are 1.5 weeks.
template <int Which>
void Span(RValue& result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Factors as the engine multiplies them (reciprocals, not divisions), to the last bit.
  static constexpr double kFactors[] = {0.0027378507871321013, 0.03285420944558522, 0.14285714285714285, 1.0,
                                        24.0, 1440.0, 86400.0};
  NEED_ARGS(2);
  const double a = VXGR(arg, 0);
  const double b = VXGR(arg, 1);
  RValue_SetReal(&result, std::fabs(a - b) * kFactors[Which]);
}

// Exact, without a tolerance. Two dates built from the same second are the same double and so
// compare equal; a NaN on either side gives -1.
double CompareReals(double a, double b) { return a == b ? 0.0 : a > b ? 1.0 : -1.0; }

}  // namespace

static BUILTIN(F_DateCompareDatetime) {
  NEED_ARGS(2);
  const double a = VXGR(arg, 0);
  const double b = VXGR(arg, 1);
  RValue_SetReal(&result, CompareReals(a, b));
}

// Compares day numbers counted in UTC; the time-zone setting plays no part, unlike in
// date_is_today.
static BUILTIN(F_DateCompareDate) {
  NEED_ARGS(2);
  const int32_t a = VXGI32(arg, 0);
  const int32_t b = VXGI32(arg, 1);
  RValue_SetReal(&result, a == b ? 0.0 : a > b ? 1.0 : -1.0);
}

static BUILTIN(F_DateCompareTime) {
  NEED_ARGS(2);
  double whole;
  // modf keeps the fraction and stores the whole days in a variable nobody reads: 2.25 and 7.25
  // compare as equal times.
  const double a = std::modf(VXGR(arg, 0), &whole);
  const double b = std::modf(VXGR(arg, 1), &whole);
  RValue_SetReal(&result, CompareReals(a, b));
}

static BUILTIN(F_DateDateOf) {
  NEED_ARGS(1);
  // Truncates toward zero, as modf does in date_time_of, so the two parts add up to the original
  // value: -1.5 splits into -1 and -0.5.
  RValue_SetReal(&result, std::trunc(VXGR(arg, 0)));
}

static BUILTIN(F_DateTimeOf) {
  NEED_ARGS(1);
  double whole;
  RValue_SetReal(&result, std::modf(VXGR(arg, 0), &whole));
}

// ---- text forms -----------------------------------------------------------------------------
namespace {

// The user's own locale for the date texts, through a locale object of its own: the
// process-wide locale stays "C", so no other thread ever formats a number with the
// user's decimal separator while a date text is being made.
void DateText(RValue& result, RValue* arg, int argc, const char* format) {
  NEED_ARGS(1);
  const double date = VXGR(arg, 0);
  std::tm fields;
  // An unreadable date yields this text as the result instead of raising an error.
  if (!Date_ToFields(date, &fields)) {
    RValue_SetString(&result, "invalid time");
    return;
  }
  char text[1024];
  size_t n = 0;
  // The empty name selects the locale from the user's environment, and the mask limits that to
  // time formats. newlocale fails when that locale is not available; the text is then made with
  // the process-wide one.
  if (locale_t user = newlocale(LC_TIME_MASK, "", locale_t(0))) {
    n = strftime_l(text, sizeof text, format, &fields, user);
    freelocale(user);
  } else {
    n = std::strftime(text, sizeof text, format, &fields);
  }
  // The length is passed along because strftime returns 0 and leaves the buffer unspecified when
  // the text does not fit.
  RValue_SetStringN(&result, text, n);
}

}  // namespace

static BUILTIN(F_DateDatetimeString) { DateText(result, arg, argc, "%c"); }
static BUILTIN(F_DateDateString) { DateText(result, arg, argc, "%x"); }
static BUILTIN(F_DateTimeString) { DateText(result, arg, argc, "%X"); }

// ---- today and the time-zone setting ------------------------------------------------------
static BUILTIN(F_DateIsToday) {
  NEED_ARGS(1);
  const double date = VXGR(arg, 0);
  std::tm fields;
  bool today = false;
  if (Date_ToFields(date, &fields)) {
    // Points to the shared buffer of Date_CurrentTime, while fields is local, so the two do not
    // overwrite each other. Both were split with the same zone setting, so the day changes at
    // local midnight or at UTC midnight accordingly.
    const std::tm* now = Date_CurrentTime();
    today = fields.tm_year == now->tm_year && fields.tm_mon == now->tm_mon && fields.tm_yday == now->tm_yday;
  }
  RValue_SetReal(&result, today ? 1.0 : 0.0);
}

static BUILTIN(F_DateSetTimezone) {
  NEED_ARGS(1);
  // 0 selects local time and any other number UTC, so after setting 5 date_get_timezone answers 1.
  DateTimezoneIsLocal = VXGI32(arg, 0) == 0;
  RValue_SetReal(&result, 0.0);
}

static BUILTIN(F_DateGetTimezone) { RValue_SetReal(&result, DateTimezoneIsLocal ? 0.0 : 1.0); }

// ---- alarms ---------------------------------------------------------------------------------
// A call with no calling instance (a script run outside any event) has no alarms.
static BUILTIN(F_AlarmGet) {
  NEED_ARGS(1);
  const int32_t slot = VXGI32(arg, 0);
  RValue_SetReal(&result, self ? double(self->GetAlarm(slot)) : -1.0);
}

static BUILTIN(F_AlarmSet) {
  NEED_ARGS(2);
  const int32_t slot = VXGI32(arg, 0);
  const int32_t value = VXGI32(arg, 1);
  // Without an instance the call does nothing and leaves result unwritten.
  if (self) self->SetAlarm(slot, value);
}

void InitAlarmFunctions() {
  Function_Add("alarm_set", F_AlarmSet, 2);
  Function_Add("alarm_get", F_AlarmGet, 1);
}

void InitDateFunctions() {
  // Three names share one function, so each of them returns the date together with the time of
  // day.
  Function_Add("date_current_datetime", F_DateCurrent, 0);
  Function_Add("date_current_date", F_DateCurrent, 0);
  Function_Add("date_current_time", F_DateCurrent, 0);
  Function_Add("date_create_datetime", F_DateCreateDatetime, 6);
  Function_Add("date_create_date", F_DateCreateDate, 3);
  Function_Add("date_create_time", F_DateCreateTime, 3);
  Function_Add("date_valid_datetime", F_DateValidDatetime, 6);
  Function_Add("date_valid_date", F_DateValidDate, 3);
  Function_Add("date_valid_time", F_DateValidTime, 3);
  Function_Add("date_inc_year", F_DateIncYear, 2);
  Function_Add("date_inc_month", F_DateIncMonth, 2);
  Function_Add("date_inc_week", F_DateIncWeek, 2);
  Function_Add("date_inc_day", F_DateIncDay, 2);
  Function_Add("date_inc_hour", F_DateIncHour, 2);
  Function_Add("date_inc_minute", F_DateIncMinute, 2);
  Function_Add("date_inc_second", F_DateIncSecond, 2);
  Function_Add("date_get_year", GetField<Field::Year>, 1);
  Function_Add("date_get_month", GetField<Field::Month>, 1);
  Function_Add("date_get_week", GetField<Field::Week>, 1);
  Function_Add("date_get_day", GetField<Field::Day>, 1);
  Function_Add("date_get_hour", GetField<Field::Hour>, 1);
  Function_Add("date_get_minute", GetField<Field::Minute>, 1);
  Function_Add("date_get_second", GetField<Field::Second>, 1);
  Function_Add("date_get_weekday", GetField<Field::Weekday>, 1);
  Function_Add("date_get_day_of_year", GetField<Field::DayOfYear>, 1);
  Function_Add("date_get_hour_of_year", GetField<Field::HourOfYear>, 1);
  Function_Add("date_get_minute_of_year", GetField<Field::MinuteOfYear>, 1);
  Function_Add("date_get_second_of_year", GetField<Field::SecondOfYear>, 1);
  // The template argument is the index into kFactors, so these rows and that table have to keep
  // the same order.
  Function_Add("date_year_span", Span<0>, 2);
  Function_Add("date_month_span", Span<1>, 2);
  Function_Add("date_week_span", Span<2>, 2);
  Function_Add("date_day_span", Span<3>, 2);
  Function_Add("date_hour_span", Span<4>, 2);
  Function_Add("date_minute_span", Span<5>, 2);
  Function_Add("date_second_span", Span<6>, 2);
  Function_Add("date_compare_datetime", F_DateCompareDatetime, 2);
  Function_Add("date_compare_date", F_DateCompareDate, 2);
  Function_Add("date_compare_time", F_DateCompareTime, 2);
  Function_Add("date_date_of", F_DateDateOf, 1);
  Function_Add("date_time_of", F_DateTimeOf, 1);
  Function_Add("date_datetime_string", F_DateDatetimeString, 1);
  Function_Add("date_date_string", F_DateDateString, 1);
  Function_Add("date_time_string", F_DateTimeString, 1);
  Function_Add("date_days_in_month", GetField<Field::DaysInMonth>, 1);
  Function_Add("date_days_in_year", GetField<Field::DaysInYear>, 1);
  Function_Add("date_leap_year", GetField<Field::LeapYear>, 1);
  Function_Add("date_is_today", F_DateIsToday, 1);
  Function_Add("date_set_timezone", F_DateSetTimezone, 1);
  Function_Add("date_get_timezone", F_DateGetTimezone, 0);
}
