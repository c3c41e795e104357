// The registry as start-up fills it, and the number conversions every setter applies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "builtin_var_fixture.h"
#include "core/builtin_var.h"

namespace vartest {
namespace {

// The sampled rows sit at the joins between groups, where an inserted or dropped row would show.
// The sixteen numbered arguments take rows 88 to 103, so argument_count must be 104, and
// browser_height at 211 closes a table of 212. The instance mark, 86, is one past layer, the row
// of argument_relative.
TEST_F(BuiltinVarTest, StartUpRegistersEveryRowInItsOrder) {
  EXPECT_EQ(212, Variable_BuiltIn_Count());
  EXPECT_EQ(86, Variable_BuiltIn_InstanceMark());
  struct Case {
    const char* name;
    int32_t row;
  } cases[] = {{"x", 0},          {"alarm", 16},       {"layer", 85},         {"argument_relative", 86},
               {"argument", 87},  {"argument0", 88},   {"argument15", 103},   {"argument_count", 104},
               {"room", 111},     {"room_speed", 132}, {"mouse_x", 172},      {"application_surface", 204},
               {"font_texture_page_size", 205},       {"os_type", 206},      {"browser_height", 211}};
  for (const Case& c : cases) EXPECT_EQ(c.row, Variable_BuiltIn_Find(c.name)) << c.name;
  // A second start-up (the run loop's restart) builds the same registry.
  Variable_BuiltIn_Init();
  // A start-up that appended instead of rebuilding would give 424 here.
  EXPECT_EQ(212, Variable_BuiltIn_Count());
  EXPECT_EQ(0, Variable_BuiltIn_Find("x"));
}

TEST_F(BuiltinVarTest, ReadOnlyRowsRefuseWrites) {
  for (const char* name : {"in_collision_tree", "object_index", "id", "bbox_left", "bbox_right", "bbox_top",
                           "bbox_bottom", "image_number", "sprite_width", "path_index", "async_load", "delta_time",
                           "argument_count", "NaN", "room_first", "instance_count", "instance_id", "view_current",
                           "mouse_x", "fps", "current_time", "application_surface", "os_type"}) {
    const BuiltinVariableRow* row = Variable_BuiltIn_Row(Row(name));
    // Stops the test before a missing row is dereferenced below.
    ASSERT_NE(nullptr, row);
    EXPECT_FALSE(row->settable) << name;
    // The write passes no instance even for rows such as bbox_left, so the refusal must not depend
    // on one.
    EXPECT_FALSE(Set(nullptr, name, 1.0)) << name;
  }
  for (const char* name : {"x", "alarm", "layer", "room", "room_speed", "caption_score", "keyboard_string"})
    EXPECT_TRUE(Variable_BuiltIn_Row(Row(name))->settable) << name;
}

TEST_F(BuiltinVarTest, ColourSpellingsShareOneAccessorPair) {
  const BuiltinVariableRow* a = Variable_BuiltIn_Row(Row("background_color"));
  const BuiltinVariableRow* b = Variable_BuiltIn_Row(Row("background_colour"));
  EXPECT_EQ(a->getter, b->getter);
  EXPECT_EQ(a->setter, b->setter);
  EXPECT_EQ(Variable_BuiltIn_Row(Row("background_showcolor"))->setter,
            Variable_BuiltIn_Row(Row("background_showcolour"))->setter);
}

// Ties go to the even neighbour, so 1.5 and 2.5 both give 2. Input that is not finite, or whose
// rounded value does not fit in int32_t, gives 0 and is not clamped: 2147483647.6 would round to
// 2147483648, one too many.
TEST(BuiltinVarConvert, RoundsToNearestWithTiesToEven) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double in;
    int32_t out;
  } cases[] = {{0.5, 0},          {1.5, 2},          {2.5, 2},         {3.5, 4},        {-0.5, 0},
               {-1.5, -2},        {0.6, 1},          {-2.6, -3},       {nan, 0},        {inf, 0},
               {-inf, 0},         {2147483647.0, 2147483647},          {2147483647.6, 0},
               {-2147483648.0, -2147483648LL},       {-2147483648.6, 0}, {1e20, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.out, BuiltinVar_Round(c.in)) << c.in;
}

// Both rules agree with testing the rounded value, so 0.5 is false and 0.6 is true. Negative
// numbers tell them apart: -3 fails rule A but passes rule B.
TEST(BuiltinVarConvert, RulesAndNarrowing) {
  RValue v;
  struct Case {
    double in;
    bool ruleA, ruleB;
  } cases[] = {{0.6, true, true}, {0.5, false, false}, {-3, false, true}, {-1, false, true},
               {0.4, false, false}, {1.5, true, true}, {2, true, true}};
  for (const Case& c : cases) {
    RValue_MakeReal(&v, c.in);
    EXPECT_EQ(c.ruleA, BuiltinVar_RuleA(&v)) << c.in;
    EXPECT_EQ(c.ruleB, BuiltinVar_RuleB(&v)) << c.in;
  }
  RValue_MakeReal(&v, 0.1);
  // The nearest float to 0.1, widened back to double, is exactly this number, so an exact
  // comparison holds.
  EXPECT_EQ(0.10000000149011612, static_cast<double>(BuiltinVar_Float(&v)));
  // IF rounds the float: 2.5000001 narrows to 2.5 and so rounds to 2, where I gives 3.
  RValue_MakeReal(&v, 2.50000001);
  EXPECT_EQ(3, BuiltinVar_Int(&v));
  EXPECT_EQ(2, BuiltinVar_IntOfFloat(&v));
  RValue_MakeReal(&v, -2.9);
  // Truncation drops the fraction towards zero; rounding would give -3.
  EXPECT_EQ(-2, BuiltinVar_Trunc(&v));
  // A numeric string goes through the value conversion.
  RValue_MakeString(&v, "7.5");
  EXPECT_EQ(8, BuiltinVar_Int(&v));
  RValue_Free(&v);
}

// Valid subscripts run from 0 to one below the size, so 12 of 12 is already outside.
TEST(BuiltinVarConvert, OutOfRangeSubscriptSelectsEntryZero) {
  EXPECT_EQ(3, BuiltinVar_Entry(3, 12));
  EXPECT_EQ(0, BuiltinVar_Entry(12, 12));
  EXPECT_EQ(0, BuiltinVar_Entry(-1, 12));
  EXPECT_EQ(0, BuiltinVar_Entry(ARRAY_INDEX_NONE, 8));
}

}  // namespace
}  // namespace vartest
