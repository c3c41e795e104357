// Date and time builtins: the date value's half-second tail, calendar fields in UTC and
// local time, the 1970 limit, validity, increments, spans, comparisons, texts; alarms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/instance.h"
#include "data/date_time.h"
#include "misc_families.h"

using namespace mathtest;

namespace {

// About 5.787037e-6 of a day, the tail that appears as 0.0000057870 in the printed epoch below.
constexpr double kHalfSecond = 0.5 / 86400.0;

// Runs each test in UTC and sets the global zone flag back to local afterwards, so nothing that
// runs later inherits UTC.
class DateBuiltins : public misctest::MiscTest {
protected:
  void SetUp() override {
    MiscTest::SetUp();
    Call("date_set_timezone", {Real(1)});  // UTC: the same answers on every machine
  }
  void TearDown() override {
    DateTimezoneIsLocal = true;
    MiscTest::TearDown();
  }
  // Leaving out the time means midnight. The fields are read as UTC unless the test has switched
  // to local time.
  static double Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return CallReal("date_create_datetime", {Real(y), Real(mo), Real(d), Real(h), Real(mi), Real(s)});
  }
  static double Field(const char* name, double date) { return CallReal(name, {Real(date)}); }
};

TEST_F(DateBuiltins, EpochCarriesTheHalfSecond) {
  const double v = CallReal("date_create_date", {Real(1970), Real(1), Real(1)});
  // 1 January 1970 is day 25569 counted from 30 December 1899. The comparison is exact, so the
  // tail is part of the result and not noise.
  EXPECT_EQ(v, 25569.0 + kHalfSecond);
  char text[32];
  std::snprintf(text, sizeof text, "%.10f", v);
  EXPECT_STREQ(text, "25569.0000057870");
  EXPECT_EQ(FatalCount(), 0);
}

TEST_F(DateBuiltins, NewYear2000Fields) {
  const double d = Date(2000, 1, 1);
  // 30 years of 365 days plus 7 leap days are 10957 days, and 25569 + 10957 = 36526.
  EXPECT_EQ(d, 36526.0 + kHalfSecond);
  EXPECT_EQ(Field("date_get_year", d), 2000.0);
  EXPECT_EQ(Field("date_get_month", d), 1.0);
  EXPECT_EQ(Field("date_get_day", d), 1.0);
  EXPECT_EQ(Field("date_get_weekday", d), 6.0);  // Saturday
  EXPECT_EQ(Field("date_get_day_of_year", d), 1.0);
  // These results match the day of the year divided by 7 and cut: days 1 and 6 give 0, day 7 gives
  // 1.
  EXPECT_EQ(Field("date_get_week", d), 0.0);
  EXPECT_EQ(Field("date_get_week", Date(2000, 1, 7)), 1.0);
  EXPECT_EQ(Field("date_get_week", Date(2000, 1, 6)), 0.0);
  const double t = Date(2000, 3, 2, 13, 45, 30);
  EXPECT_EQ(Field("date_get_hour", t), 13.0);
  EXPECT_EQ(Field("date_get_minute", t), 45.0);
  EXPECT_EQ(Field("date_get_second", t), 30.0);
  EXPECT_EQ(Field("date_get_day_of_year", t), 62.0);  // 31 + 29 + 2
  // Only the days already over count here, so 2 March adds 61 days and not 62: 61 * 24 + 13 = 1477
  // hours, which make 88665 minutes and 5319930 seconds with the rest added.
  EXPECT_EQ(Field("date_get_hour_of_year", t), (31.0 + 29 + 1) * 24 + 13);
  EXPECT_EQ(Field("date_get_minute_of_year", t), ((31.0 + 29 + 1) * 24 + 13) * 60 + 45);
  EXPECT_EQ(Field("date_get_second_of_year", t), (((31.0 + 29 + 1) * 24 + 13) * 60 + 45) * 60 + 30);
}

TEST_F(DateBuiltins, DatesBefore1970AreFatal) {
  const double v = CallReal("date_create_date", {Real(1969), Real(12), Real(31)});
  EXPECT_EQ(FatalCount(), 1);
  EXPECT_NE(LastError().find("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect"),
            std::string::npos)
      << LastError();
  // -1 second plus the half gives -0.5 seconds, so the result sits half a second before day 25569.
  EXPECT_EQ(v, 25569.0 - kHalfSecond);  // the date value of the failed conversion's -1
  Date(1850, 6, 1);                     // years before 1900 count as 1900: still before 1970
  EXPECT_EQ(FatalCount(), 2);
  Date(3001, 1, 1);  // past the last supported year
  EXPECT_EQ(FatalCount(), 3);
}

TEST_F(DateBuiltins, FieldReadsOfUnconvertibleDatesGiveDefaults) {
  for (bool utc : {true, false}) {
    Call("date_set_timezone", {Real(utc ? 1 : 0)});
    // Day 20000 falls in 1954, before the 1970 limit. The fallback depends on the builtin: -1 for
    // the hour and year, 365 for the length of a year, 0 for month length, day of year and leap
    // year.
    EXPECT_EQ(Field("date_get_hour", 20000), -1.0);
    EXPECT_EQ(Field("date_get_year", NAN), -1.0);
    EXPECT_EQ(Field("date_days_in_year", 20000), 365.0);
    EXPECT_EQ(Field("date_days_in_month", 20000), 0.0);
    EXPECT_EQ(Field("date_get_day_of_year", 20000), 0.0);
    EXPECT_EQ(Field("date_leap_year", 20000), 0.0);
    // A start that cannot be converted returns a plain -1, whereas a valid start stepped below
    // 1970 returns a date just under 25569.
    EXPECT_EQ(CallReal("date_inc_day", {Real(20000), Real(1)}), -1.0);
    EXPECT_EQ(CallText("date_datetime_string", {Real(20000)}), "invalid time");
  }
  EXPECT_EQ(FatalCount(), 0);
}

TEST_F(DateBuiltins, Validity) {
  // 2100 is divisible by 100 but not by 400, so it has no 29 February. 1969 fails the 1970 limit.
  // The arguments are a list because the datetime check takes six numbers and the others three.
  struct Case {
    const char* name;
    std::vector<double> args;
    double expected;
  } cases[] = {
      {"date_valid_date", {2020, 2, 29}, 1},   {"date_valid_date", {2019, 2, 29}, 0},
      {"date_valid_date", {1969, 1, 1}, 0},    {"date_valid_date", {2000, 13, 1}, 0},
      {"date_valid_date", {2000, 4, 31}, 0},   {"date_valid_date", {2000, 1, 0}, 0},
      {"date_valid_time", {24, 0, 0}, 0},      {"date_valid_time", {-1, 0, 0}, 0},
      {"date_valid_time", {23, 59, 59}, 1},    {"date_valid_time", {0, 60, 0}, 0},
      {"date_valid_datetime", {2000, 2, 29, 23, 59, 59}, 1},
      {"date_valid_datetime", {2100, 2, 29, 0, 0, 0}, 0},
      {"date_valid_datetime", {2000, 1, 1, 0, 0, -1}, 0},
  };
  for (const Case& c : cases) {
    std::vector<RValue> args;
    for (double d : c.args) args.push_back(Real(d));
    EXPECT_EQ(CallReal(c.name, args), c.expected) << c.name << " " << c.args[0] << "," << c.args[1];
  }
}

TEST_F(DateBuiltins, MonthLengthsAndLeapYears) {
  EXPECT_EQ(Field("date_days_in_month", Date(2100, 2, 10)), 28.0);
  EXPECT_EQ(Field("date_days_in_month", Date(2000, 2, 10)), 29.0);
  EXPECT_EQ(Field("date_days_in_month", Date(2021, 4, 10)), 30.0);
  EXPECT_EQ(Field("date_days_in_year", Date(2000, 6, 1)), 366.0);
  EXPECT_EQ(Field("date_days_in_year", Date(2100, 6, 1)), 365.0);
  EXPECT_EQ(Field("date_leap_year", Date(2024, 6, 1)), 1.0);
}

TEST_F(DateBuiltins, IncrementsNormaliseInUtc) {
  // A step changes one field and the surplus carries over. 31 January plus a month is 31 February
  // 2021, a month of 28 days, so it becomes 3 March; 29 February 2020 plus a year becomes 1 March
  // 2021. Going back 13 months from January 2000 reaches December 1998.
  struct Case {
    const char* name;
    double from;
    double amount;
    double expected;
  } cases[] = {
      {"date_inc_month", Date(2021, 1, 31), 1, Date(2021, 3, 3)},
      {"date_inc_year", Date(2020, 2, 29), 1, Date(2021, 3, 1)},
      {"date_inc_day", Date(2000, 3, 1), -1, Date(2000, 2, 29)},
      {"date_inc_week", Date(2000, 12, 28), 1, Date(2001, 1, 4)},
      {"date_inc_hour", Date(2000, 1, 1, 23), 2, Date(2000, 1, 2, 1)},
      {"date_inc_minute", Date(2000, 1, 1), -1, Date(1999, 12, 31, 23, 59)},
      {"date_inc_second", Date(2000, 1, 1), 86400, Date(2000, 1, 2)},
      {"date_inc_month", Date(2000, 1, 15), -13, Date(1998, 12, 15)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CallReal(c.name, {Real(c.from), Real(c.amount)}), c.expected) << c.name << " " << c.amount;
  }
  // Before 1970 after the step: the value of a failed conversion, without an error.
  EXPECT_EQ(CallReal("date_inc_year", {Real(Date(1971, 1, 1)), Real(-2)}), 25569.0 - kHalfSecond);
  // Creating a date before 1970 is fatal, but stepping back to one is not.
  EXPECT_EQ(FatalCount(), 0);
}

TEST_F(DateBuiltins, SpansKeepTheirFraction) {
  const double d = Date(2010, 5, 5);
  EXPECT_EQ(CallReal("date_day_span", {Real(d), Real(d + 0.5)}), 0.5);
  // The later date comes first here and the span is still positive, so the order of the arguments
  // does not matter.
  EXPECT_EQ(CallReal("date_hour_span", {Real(d + 0.5), Real(d)}), 12.0);
  EXPECT_EQ(CallReal("date_minute_span", {Real(d), Real(d + 1)}), 1440.0);
  EXPECT_EQ(CallReal("date_second_span", {Real(d), Real(d + 1)}), 86400.0);
  EXPECT_EQ(CallReal("date_week_span", {Real(d), Real(d + 14)}), 14 * 0.14285714285714285);
  // A month is 365.25 / 12 = 30.4375 days. Subtracting values near 40000 can lose the last bits,
  // so these two checks allow a few units of rounding.
  EXPECT_DOUBLE_EQ(CallReal("date_month_span", {Real(d), Real(d + 30.4375)}), 1.0);
  EXPECT_DOUBLE_EQ(CallReal("date_year_span", {Real(d), Real(d + 365.25)}), 1.0);
}

TEST_F(DateBuiltins, ComparisonsAndParts) {
  const double d = 40000;
  // The date comparison looks at whole days and the time comparison at the fraction, so the same
  // pair is equal in one and 1 in the other.
  EXPECT_EQ(CallReal("date_compare_date", {Real(d + 0.9), Real(d + 0.1)}), 0.0);
  EXPECT_EQ(CallReal("date_compare_time", {Real(d + 0.9), Real(d + 0.1)}), 1.0);
  EXPECT_EQ(CallReal("date_compare_date", {Real(d), Real(d + 1)}), -1.0);
  EXPECT_EQ(CallReal("date_compare_datetime", {Real(d + 0.5), Real(d + 0.5)}), 0.0);
  EXPECT_EQ(CallReal("date_compare_datetime", {Real(d + 0.5), Real(d + 0.25)}), 1.0);
  EXPECT_EQ(CallReal("date_compare_datetime", {Real(d), Real(d + 0.25)}), -1.0);
  EXPECT_EQ(CallReal("date_date_of", {Real(d + 0.75)}), d);
  EXPECT_EQ(CallReal("date_time_of", {Real(d + 0.75)}), 0.75);
}

TEST_F(DateBuiltins, TimeAloneIsAFractionOfADay) {
  // 6 / 24 = 0.25 exactly: a time on its own carries no half-second tail, unlike a date.
  EXPECT_EQ(CallReal("date_create_time", {Real(6), Real(0), Real(0)}), 0.25);
  EXPECT_DOUBLE_EQ(CallReal("date_create_time", {Real(12), Real(30), Real(30)}), (12 * 3600 + 30 * 60 + 30) / 86400.0);
  EXPECT_EQ(FatalCount(), 0);
}

TEST_F(DateBuiltins, TimezoneSetting) {
  EXPECT_EQ(CallReal("date_get_timezone", {}), 1.0);
  EXPECT_EQ(CallReal("date_set_timezone", {Real(0)}), 0.0);
  EXPECT_EQ(CallReal("date_get_timezone", {}), 0.0);
  Call("date_set_timezone", {Real(5)});  // anything but 0 selects UTC
  EXPECT_EQ(CallReal("date_get_timezone", {}), 1.0);
}

// Whatever the machine's zone, local fields made into a date read back as the same
// fields, and increments stay in UTC.
TEST_F(DateBuiltins, LocalTimeRoundTrips) {
  Call("date_set_timezone", {Real(0)});
  const double d = Date(2015, 7, 14, 9, 26, 53);
  EXPECT_EQ(Field("date_get_year", d), 2015.0);
  EXPECT_EQ(Field("date_get_month", d), 7.0);
  EXPECT_EQ(Field("date_get_day", d), 14.0);
  EXPECT_EQ(Field("date_get_hour", d), 9.0);
  EXPECT_EQ(Field("date_get_minute", d), 26.0);
  EXPECT_EQ(Field("date_get_second", d), 53.0);
  // The step is one real hour in any zone; 1e-9 of a day, about 0.09 ms, covers the rounding of
  // the subtraction.
  EXPECT_NEAR(CallReal("date_inc_hour", {Real(d), Real(1)}) - d, 1.0 / 24, 1e-9);
}

TEST_F(DateBuiltins, CurrentTimeAndToday) {
  const double now = CallReal("date_current_datetime", {});
  EXPECT_GT(now, Date(2020, 1, 1));
  // A whole second plus the half: the fraction of the day's seconds is x.5 / 86400.
  const double seconds = (now - 25569.0) * 86400.0;
  EXPECT_NEAR(seconds - std::floor(seconds), 0.5, 1e-3);
  EXPECT_EQ(CallReal("date_is_today", {Real(now)}), 1.0);
  EXPECT_EQ(CallReal("date_is_today", {Real(now - 1)}), 0.0);
  // 366 days on can be the same day and month when a 29 February lies between, so the year has to
  // match too.
  EXPECT_EQ(CallReal("date_is_today", {Real(now + 366)}), 0.0);
  const std::tm* fields = Date_CurrentTime();
  EXPECT_EQ(fields->tm_year + 1900.0, Field("date_get_year", now));
}

TEST_F(DateBuiltins, TextFormsOfAValidDate) {
  const std::string datetime = CallText("date_datetime_string", {Real(Date(2001, 2, 3, 4, 5, 6))});
  EXPECT_NE(datetime, "invalid time");
  EXPECT_NE(datetime.find("2001"), std::string::npos) << datetime;
  const std::string time = CallText("date_time_string", {Real(Date(2001, 2, 3, 4, 5, 6))});
  EXPECT_NE(time.find("05"), std::string::npos) << time;
  EXPECT_FALSE(CallText("date_date_string", {Real(Date(2001, 2, 3))}).empty());
}

// ---- alarms -----------------------------------------------------------------------------------
RValue CallAs(CInstance* self, const char* name, std::vector<RValue> args) {
  int32_t id = -1;
  EXPECT_TRUE(Function_Find(name, &id)) << name;
  // The builtin takes an array of pointers, and these point into args, so args must not grow once
  // they are collected.
  std::vector<RValue*> pointers;
  for (RValue& a : args) pointers.push_back(&a);
  RValue result;
  RValue_MakeUndefined(&result);
  // Arguments are not released here, so pass values that own nothing, such as the numbers below.
  Function_CallBuiltin(self, nullptr, result, int(args.size()), id, pointers.data());
  return result;
}

TEST_F(DateBuiltins, AlarmsOfTheCallingInstance) {
  CInstance instance(0, 0, 100001, -1, false);
  CallAs(&instance, "alarm_set", {Real(3), Real(25)});
  EXPECT_EQ(instance.alarm[3], 25);
  EXPECT_EQ(CallAs(&instance, "alarm_get", {Real(3)}).real, 25.0);
  // An alarm that was never set reads as -1, the same answer as for a bad index or no instance.
  EXPECT_EQ(CallAs(&instance, "alarm_get", {Real(0)}).real, -1.0);
  EXPECT_EQ(CallAs(&instance, "alarm_get", {Real(12)}).real, -1.0);
  CallAs(&instance, "alarm_set", {Real(12), Real(5)});
  // A stray write through index 12 would leave a 5 somewhere in the array.
  for (int32_t a : instance.alarm) EXPECT_TRUE(a == -1 || a == 25);
  EXPECT_EQ(CallAs(nullptr, "alarm_get", {Real(3)}).real, -1.0);
  CallAs(nullptr, "alarm_set", {Real(3), Real(1)});  // no instance: nothing to set
  EXPECT_EQ(FatalCount(), 0);
}

}  // namespace
