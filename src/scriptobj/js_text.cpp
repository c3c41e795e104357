// UTF-16 views, code-point reading, character tests and time-value arithmetic.
#include "scriptobj/js_text.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/rvalue.h"

namespace {

// One code point by the lead byte (no validation); `length` gets its byte count.
uint32_t Decode(const unsigned char* p, int* length) {
  const unsigned char b = p[0];
  if (b < 0x80) {
    *length = 1;
    return b;
  }
  // The four-byte test has to come before the 0x20 test, because a lead such as 0xF0 has that bit
  // set too and would be taken for a three-byte one.
  if ((b & 0xF8) == 0xF0) {
    *length = 4;
    return (uint32_t(b & 0x07) << 18) | (uint32_t(p[1] & 0x3F) << 12) | (uint32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
  }
  if (b & 0x20) {
    *length = 3;
    return (uint32_t(b & 0x0F) << 12) | (uint32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
  }
  *length = 2;
  return (uint32_t(b & 0x1F) << 6) | (p[1] & 0x3F);
}

// A multi-byte sequence cut short by the terminator is read no further than it.
int SafeLength(const unsigned char* p, int length) {
  // The scan starts at 1, so the result is never below 1 and a caller's loop always moves forward,
  // even when the terminator directly follows the lead byte.
  for (int i = 1; i < length; ++i)
    if (!p[i]) return i;
  return length;
}

// Picks the shortest form by size, putting the top bits in the lead byte and six bits in each
// following one. U+20AC gives 0xE0 + 2, 0x80 + 2 and 0x80 + 0x2C, that is E2 82 AC. Surrogate
// values are not filtered and take the three-byte branch.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 + (c >> 6));
    out += static_cast<char>(0x80 + (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 + (c >> 12));
    out += static_cast<char>(0x80 + ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 + (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 + (c >> 18));
    out += static_cast<char>(0x80 + ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 + ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 + (c & 0x3F));
  }
}

const double kMsPerDay = 86400000.0;
// Days before each month in a common year; MakeDay adds the leap day itself.
const int kMonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

double NaN() { return std::numeric_limits<double>::quiet_NaN(); }
// Infinity is treated like NaN, so the time functions that test with this turn either one into
// NaN.
bool Bad(double d) { return std::isnan(d) || std::isinf(d); }

}  // namespace

// ---- UTF-16 ----------------------------------------------------------------------------------------------
C_UTF16String::C_UTF16String(const char* text) {
  if (!text) return;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  // The first pass only counts units, so that the array can be allocated once. The second pass
  // must decode and step in exactly the same way, or it would write past the end.
  int32_t n = 0;
  for (const unsigned char* q = p; *q;) {
    int len;
    const uint32_t c = Decode(q, &len);
    q += SafeLength(q, len);
    n += c > 0xFFFF ? 2 : 1;
  }
  length = n;
  // At least one element is allocated, so empty but non-null text still gets a real array, with
  // length 0.
  units = new uint16_t[static_cast<size_t>(n > 0 ? n : 1)]();
  int32_t i = 0;
  for (const unsigned char* q = p; *q;) {
    int len;
    const uint32_t c = Decode(q, &len);
    q += SafeLength(q, len);
    if (c > 0xFFFF) {
      // U+1F600 less 0x10000 is 0xF600; its upper bits give 0xD83D and its low ten bits 0xDE00.
      // The low half can use c directly because subtracting 0x10000 leaves those ten bits
      // unchanged.
      units[i++] = static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10));
      units[i++] = static_cast<uint16_t>(0xDC00 + (c & 0x3FF));
    } else {
      units[i++] = static_cast<uint16_t>(c);
    }
  }
}

C_UTF16String::~C_UTF16String() { delete[] units; }

int32_t C_UTF16String::IndexOf(const C_UTF16String& b, int32_t from) const {
  // An empty pattern matches without a search, at `from` or at the end of the string if `from`
  // lies beyond it.
  if (b.length == 0) return from < length ? from : length;
  for (int32_t a = from < 0 ? 0 : from; a + b.length <= length; ++a)
    if (std::memcmp(units + a, b.units, sizeof(uint16_t) * static_cast<size_t>(b.length)) == 0) return a;
  return -1;
}

void C_UTF16String::ToUTF8(RValue* result, int32_t start, int32_t count) const {
  std::string out;
  if (start < 0) start = 0;
  const int32_t end = start + count > length ? length : start + count;
  for (int32_t i = start; i < end; ++i) {
    uint32_t u = units[i];
    // The partner is looked for before `end`, not `length`, so a pair split by the range is not
    // joined. A high half that is the last unit in the range is encoded on its own.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < end) {
      const uint32_t low = units[i + 1];
      if (low >= 0xDC00 && low <= 0xDFFF) {
        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      } else {
        continue;  // the high half is dropped; the next unit stands on its own
      }
    }
    // The result is handed over as a C string, which would end at a zero unit anyway.
    if (u == 0) break;
    AppendUtf8(out, u);
  }
  RValue_SetString(result, out.c_str());
}

uint32_t JS_Utf8Reader::Next() {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pos);
  if (!*p) {
    // The terminator is consumed as well, leaving pos one past it. The caller must stop at the 0,
    // since another call would read beyond the string.
    ++pos;
    return 0;
  }
  int len;
  const uint32_t c = Decode(p, &len);
  pos += SafeLength(p, len);
  return c;
}

// Finds a UTF-16 unit by walking the UTF-8 text from its start, so the cost grows with the index.
// `after` is set past the whole code point, even when the index names only the first half of a
// pair. Past the end the result is 0 and `after` points at the terminator.
uint16_t JS_Utf8UnitAt(const char* text, int32_t index, const char** after) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
  int32_t unit = 0;
  while (*p) {
    int len;
    const uint32_t c = Decode(p, &len);
    p += SafeLength(p, len);
    const int32_t width = c > 0xFFFF ? 2 : 1;
    if (index < unit + width) {
      if (after) *after = reinterpret_cast<const char*>(p);
      if (width == 1) return static_cast<uint16_t>(c);
      return index == unit ? static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10))
                           : static_cast<uint16_t>(0xDC00 + (c & 0x3FF));
    }
    unit += width;
  }
  if (after) *after = reinterpret_cast<const char*>(p);
  return 0;
}

// ---- character and number tests --------------------------------------------------------------------------
bool JS_IsSpace(uint32_t c) {
  if (c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32 || c == 0xA0 || c == 0x2028) return true;
  // The remaining ranges all lie above 0xA0, so ordinary ASCII text is settled here.
  if (c <= 0xA0 || c > 0x10FFFF) return false;
  // Separators (Zs, Zl, Zp), format characters (Cf), surrogates (Cs) and private use (Co).
  if (c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000)
    return true;
  if (c == 0xAD || (c >= 0x600 && c <= 0x605) || c == 0x61C || c == 0x6DD || c == 0x70F || c == 0x180E ||
      (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
      (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) || c == 0xE0001 ||
      (c >= 0xE0020 && c <= 0xE007F))
    return true;
  if (c >= 0xD800 && c <= 0xDFFF) return true;
  // The two upper ranges stop at FFFD because the last two code points of a plane are
  // noncharacters, not private use.
  if ((c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) || (c >= 0x100000 && c <= 0x10FFFD)) return true;
  return false;
}

int JS_DigitValue(uint32_t c, int radix) {
  // Two 36-character halves, lower and upper case, both starting with the digits, so one index
  // serves both. 'F' in radix 16 matches at 36 + 15 and gives 15; 'a' in radix 10 is never reached
  // and gives -1.
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int i = 0; i < radix && i < 36; ++i)
    if (c == static_cast<unsigned char>(kDigits[i]) || c == static_cast<unsigned char>(kDigits[36 + i])) return i;
  return -1;
}

bool JS_IsDigit(uint32_t c, int radix) { return JS_DigitValue(c, radix) >= 0; }
// Differs from d >= 0 for negative zero, which yields false here.
bool JS_SignBitClear(double d) { return !std::signbit(d); }

bool JS_IsNonFinite(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  // An exponent field of all ones marks both infinities and every NaN.
  return ((bits >> 52) & 0x7FF) == 0x7FF;
}

bool JS_IsGlobalBuiltinName(const char* name) {
  static const char* const kNames[] = {
      "application_surface", "argument", "argument0", "argument1", "argument2", "argument3", "argument4",
      "argument5", "argument6", "argument7", "argument8", "argument9", "argument10", "argument11", "argument12",
      "argument13", "argument14", "argument15", "argument_count", "argument_relative", "async_load",
      "background_alpha", "background_blend", "background_color", "background_colour", "background_foreground",
      "background_height", "background_hspeed", "background_htiled", "background_index", "background_showcolor",
      "background_showcolour", "background_visible", "background_vspeed", "background_vtiled", "background_width",
      "background_x", "background_xscale", "background_y", "background_yscale", "browser_height", "browser_width",
      "caption_health", "caption_lives", "caption_score", "current_day", "current_hour", "current_minute",
      "current_month", "current_second", "current_time", "current_weekday", "current_year", "cursor_sprite",
      "debug_mode", "delta_time", "display_aa", "error_last", "error_occurred", "event_action", "event_number",
      "event_object", "event_type", "fps", "fps_real", "game_display_name", "game_id", "game_project_name",
      "game_save_id", "tarnwick_version", "health", "instance_count", "instance_id", "keyboard_key",
      "keyboard_lastchar", "keyboard_lastkey", "keyboard_string", "lives", "mouse_button", "mouse_lastbutton",
      "mouse_x", "mouse_y", "os_browser", "os_device", "os_type", "os_version", "pointer_invalid", "pointer_null",
      "program_directory", "room", "room_caption", "room_first", "room_height", "room_last", "room_persistent",
      "room_speed", "room_width", "score", "secure_mode", "show_health", "show_lives", "show_score",
      "temp_directory", "transition_color", "transition_kind", "transition_steps", "undefined", "view_angle",
      "view_current", "view_enabled", "view_hborder", "view_hport", "view_hspeed", "view_hview", "view_object",
      "view_surface_id", "view_camera", "view_vborder", "view_visible", "view_vspeed", "view_wport", "view_wview",
      "view_xport", "view_xview", "view_yport", "view_yview"};
  if (!name) return false;
  // Exact, case-sensitive linear search; the loop takes its bounds from the array, so names can be
  // added without updating a count.
  for (const char* n : kNames)
    if (std::strcmp(n, name) == 0) return true;
  return false;
}

// ---- time values ------------------------------------------------------------------------------------------
double DayFromYear(double y) {
  // Day number of 1 January, with 1970 as day 0. The floors add the leap days of the years already
  // completed: for 2000 this is 10950 + 7 - 0 + 0 = 10957, and 2000's own leap day first counts in
  // 2001. Expects a whole year, which is why TimeFromYear floors its argument.
  return 365.0 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) + std::floor((y - 1601) / 400);
}

double TimeFromYear(double y) { return kMsPerDay * DayFromYear(std::floor(y)); }

double DaysInYear(double y) {
  if (std::fmod(y, 4) != 0) return 365;
  if (std::fmod(y, 100) == 0 && std::fmod(y, 400) != 0) return 365;
  return 366;
}

double YearFromTime(double t) {
  if (Bad(t)) return NaN();
  // The mean year length gives only an estimate near year boundaries. The two loops correct it
  // until the year starts at or before t and the next one starts after t.
  double y = std::floor(t / (kMsPerDay * 365.2425)) + 1970;
  while (TimeFromYear(y) > t) y -= 1;
  while (TimeFromYear(y + 1) <= t) y += 1;
  return y;
}

double MonthFromTime(double t) {
  const double y = YearFromTime(t);
  // Zero-based day within the year. For a NaN time it is NaN too, every comparison below fails and
  // the result is -1.
  const double d = std::floor(t / kMsPerDay) - DayFromYear(y);
  const int leap = DaysInYear(y) == 366 ? 1 : 0;
  if (d >= 0 && d < 31) return 0;
  if (d >= 31 && d < 59 + leap) return 1;
  // First day after each month from March on, in a common year. Day 59 is below 90 and gives 2
  // (March), but in a leap year the February test takes it as the 29th.
  static const int kEnds[] = {90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
  for (int m = 0; m < 10; ++m)
    if (d >= 31 && d < kEnds[m] + leap) return m + 2;
  return -1;
}

double DateFromTime(double t) {
  const double y = YearFromTime(t);
  const double d = std::floor(t / kMsPerDay) - DayFromYear(y);
  const int leap = DaysInYear(y) == 366 ? 1 : 0;
  int m = static_cast<int>(MonthFromTime(t));
  if (m == 0) return d + 1;
  if (m == 1) return d - 30;
  // Each entry is one less than the month's first day, which makes the result one-based: 1 March
  // is day 59 in a common year, 59 - 58 = 1, and day 60 in a leap year, 60 - 58 - 1 = 1.
  static const int kOffsets[] = {58, 89, 119, 150, 180, 211, 242, 272, 303, 333};
  // Keeps the index inside the table when the month is -1 for a NaN time; d is NaN then, so the
  // result is as well.
  if (m < 2 || m > 11) m = 11;
  return d - kOffsets[m - 2] - leap;
}

double MakeTime(double h, double m, double s, double ms) {
  if (Bad(h) || Bad(m) || Bad(s) || Bad(ms)) return NaN();
  // Parts are not limited to their usual ranges: 25 hours simply gives 90000000 ms, running into
  // the next day.
  return std::floor(h) * 3600000.0 + std::floor(m) * 60000.0 + std::floor(s) * 1000.0 + std::floor(ms);
}

double MakeDay(double year, double month, double date) {
  if (Bad(year) || Bad(month) || Bad(date)) return NaN();
  const double m = std::floor(month);
  // Months outside 0 to 11 carry into the year. Month 14 of 2023 becomes month 2 of 2024, and
  // month -1 becomes month 11 of the year before, so mn is always a valid table index.
  const double ym = std::floor(year) + std::floor(m / 12);
  const double mn = m - 12 * std::floor(m / 12);
  double start = TimeFromYear(ym) + kMonthStart[static_cast<int>(mn)] * kMsPerDay;
  if (mn >= 2 && DaysInYear(ym) == 366) start += kMsPerDay;
  // The date is one-based and may also overflow: date 0 is the last day of the previous month. The
  // result is a day number, to be combined with MakeTime's milliseconds in MakeDate.
  return std::floor(start / kMsPerDay) + std::floor(date) - 1;
}

double MakeDate(double day, double time) {
  if (Bad(day) || Bad(time)) return NaN();
  return day * kMsPerDay + time;
}

double TimeClip(double time) {
  // The limit is 100 million days either side of 1970, and the limit itself is still accepted.
  if (Bad(time) || std::fabs(time) > 8.64e15) return NaN();
  return std::floor(time);
}
