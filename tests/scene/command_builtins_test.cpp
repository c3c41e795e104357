// The game builtins as game code calls them: registration, argument defaults, result
// shapes (ids, noone, counts, the bool of position_meeting), the *_list builtins and
// the plane geometry tests.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "command_fixture.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "scene/game_builtins.h"
#include "support/builtin_call.h"

namespace commandtest {
namespace {

using collisiontest::Box;
using collisiontest::g_sprites;

// Coordinates, ids, object indexes and flags alike reach the builtins as reals, so this one helper
// builds every argument the tests pass.
RValue Num(double d) {
  RValue v;
  RValue_MakeReal(&v, d);
  return v;
}

// Calls the registered builtin `name` with self = other = `self`.
RValue Call(const char* name, CInstance* self, std::vector<RValue> args) {
  return testsupport::CallBuiltin(name, args, self, self);
}

double Real(const RValue& v) { return v.real; }

// Each test calls LoadGame itself instead of relying on SetUp, because the major version has to be
// chosen before the game is loaded.
class CommandBuiltinsTest : public CommandTest {
protected:
  // o_box (0: 10 x 10), o_wall (1: solid 10 x 10).
  void LoadGame(uint32_t major = 1) {
    game.writer.gen8().major = major;
    g_sprites[0] = Box(10, 10);
    ASSERT_EQ(0, game.Object(Obj("o_box", 0)));
    ASSERT_EQ(1, game.Object(Obj("o_wall", 0, true)));
    ASSERT_EQ("", LoadAndEnter());
    // Runs after the load because the set of names registered depends on the game's major version:
    // with 2, instance_create is left out.
    InitGameFunctions();
  }
};

TEST_F(CommandBuiltinsTest, RegistersEveryNameWithItsArgumentCount) {
  LoadGame();
  struct Row {
    const char* name;
    // -1 stands for an open argument count: instance_destroy may be called with nothing, or with a
    // target and an event flag.
    int32_t count;
  } rows[] = {{"move_random", 2},          {"place_empty", 2},          {"move_bounce_solid", 1},
              {"collision_line_list", 9},  {"instance_position_list", 4}, {"instance_create", 3},
              {"instance_destroy", -1},    {"instance_deactivate_region_special", 5},
              {"game_end", -1},            {"rectangle_in_circle", 7},  {"path_end", 0}};
  for (const Row& r : rows) {
    int32_t id = -1;
    ASSERT_TRUE(Function_Find(r.name, &id)) << r.name;
    const char* name = nullptr;
    BuiltinFunction fn = nullptr;
    // -99 is no count used in the table, so a row that was not filled in cannot pass for the -1 of
    // instance_destroy or game_end.
    int32_t count = -99;
    Function_GetRow(id, &name, &fn, &count);
    EXPECT_EQ(r.count, count) << r.name;
  }
  int32_t bounce = -1, solid = -1;
  Function_Find("move_bounce", &bounce);
  Function_Find("move_bounce_solid", &solid);
  const char* name = nullptr;
  int32_t count = 0;
  BuiltinFunction a = nullptr, b = nullptr;
  Function_GetRow(bounce, &name, &a, &count);
  Function_GetRow(solid, &name, &b, &count);
  EXPECT_EQ(a, b);
}

TEST_F(CommandBuiltinsTest, Version2GamesHaveNoInstanceCreate) {
  LoadGame(2);
  int32_t id = -1;
  EXPECT_FALSE(Function_Find("instance_create", &id));
  EXPECT_TRUE(Function_Find("instance_create_depth", &id));
}

TEST_F(CommandBuiltinsTest, InstanceResultsAreIdsOrTheirNoneValues) {
  LoadGame();
  const RValue made = Call("instance_create", nullptr, {Num(5), Num(6), Num(0)});
  ASSERT_EQ(VALUE_NUMBER, made.Kind());
  CInstance* i = Instance_Find(static_cast<int32_t>(made.real));
  ASSERT_NE(nullptr, i);
  // Object 9 does not exist. A failed create answers -1, while the searches below answer -4 when
  // they find nothing.
  EXPECT_EQ(-1.0, Real(Call("instance_create_depth", nullptr, {Num(0), Num(0), Num(0), Num(9)})));
  EXPECT_EQ(made.real, Real(Call("instance_find", i, {Num(0), Num(0)})));
  EXPECT_EQ(-4.0, Real(Call("instance_find", i, {Num(0), Num(1)})));
  EXPECT_EQ(-4.0, Real(Call("instance_position", i, {Num(50), Num(50), Num(-3)})));
  EXPECT_EQ(1.0, Real(Call("instance_number", i, {Num(-1)})));
  Call("instance_destroy", i, {});
  // The instance is only marked for removal, so the pointer can still serve as self, but -1 no
  // longer counts it.
  EXPECT_EQ(0.0, Real(Call("instance_number", i, {Num(-1)})));
  EXPECT_EQ(VALUE_UNDEFINED, Call("instance_activate_all", i, {}).Kind());  // no result
}

TEST_F(CommandBuiltinsTest, PlaceEmptyNamesItsTargetOnlyWithExactlyThreeArguments) {
  LoadGame();
  CInstance* me = New(0, 0, 0);
  New(1, 30, 0);
  // At x = 25 the box would cover 25..34 and meet o_wall at 30..39; with two arguments the wall
  // counts.
  EXPECT_EQ(0.0, Real(Call("place_empty", me, {Num(25), Num(0)})));
  EXPECT_EQ(1.0, Real(Call("place_empty", me, {Num(25), Num(0), Num(0)})));  // only o_box counts
  EXPECT_EQ(0.0, Real(Call("place_meeting", me, {Num(25), Num(0), Num(-4)})));
  EXPECT_EQ(1.0, Real(Call("place_meeting", me, {Num(25), Num(0), Num(1)})));
}

TEST_F(CommandBuiltinsTest, PositionMeetingAnswersABool) {
  LoadGame();
  CInstance* box = New(0, 0, 0);
  // -1 targets the caller itself, and (3, 3) lies in its own 0..9 box: unlike place_empty, the
  // point tests do not leave self out.
  const RValue hit = Call("position_meeting", box, {Num(3), Num(3), Num(-1)});
  EXPECT_EQ(VALUE_BOOL, hit.Kind());
  EXPECT_EQ(1.0, hit.real);
  const RValue miss = Call("position_meeting", box, {Num(30), Num(3), Num(-3)});
  EXPECT_EQ(VALUE_BOOL, miss.Kind());
  EXPECT_EQ(0.0, miss.real);
  EXPECT_EQ(0.0, Real(Call("position_empty", box, {Num(3), Num(3)})));
}

TEST_F(CommandBuiltinsTest, ListBuiltinsAppendIdsNearestFirstWhenOrdered) {
  LoadGame();
  CInstance* far = New(0, 40, 0);
  CInstance* near = New(0, 4, 0);
  CInstance* mid = New(0, 20, 0);
  const int32_t list = DsList_Create();
  // The rectangle's centre is the reference point. Distance runs to each instance's position,
  // giving 5 for 20, 15 for 40 and 21 for 4 along x; measured to the nearest box edge, the one at
  // 4 (box 4..13) would be 12 away and come before 40.
  const RValue n = Call("collision_rectangle_list", nullptr,
                        {Num(0), Num(0), Num(50), Num(5), Num(0), Num(1), Num(0), Num(list), Num(1)});
  EXPECT_EQ(3.0, n.real);
  CDS_List* l = DsList_Get(list);
  ASSERT_EQ(3, l->Size());
  // Reference point (25, 2.5): 20 is nearest, then 40, then 4.
  EXPECT_EQ(mid->id, l->Get(0)->real);
  EXPECT_EQ(far->id, l->Get(1)->real);
  EXPECT_EQ(near->id, l->Get(2)->real);
  // Registered with four arguments: a call without the fifth is not ordered.
  l->Clear();
  EXPECT_EQ(1.0, Real(Call("instance_position_list", nullptr, {Num(42), Num(2), Num(-3), Num(list)})));
  EXPECT_EQ(far->id, l->Get(0)->real);
  // A list that does not exist: reported, no result.
  EXPECT_EQ(VALUE_UNDEFINED, Call("instance_place_list", near, {Num(0), Num(0), Num(-3), Num(999), Num(0)}).Kind());
}

TEST_F(CommandBuiltinsTest, DistancesAreMeasuredBetweenBoxes) {
  LoadGame();
  CInstance* me = New(0, 0, 0);
  New(1, 30, 40);  // box 30..39 x 40..49: gap 21 x 31 from me's 0..9 box
  // The box ends at 9, so the gaps are 3 and 4 and the distance is 5.
  EXPECT_DOUBLE_EQ(5.0, Real(Call("distance_to_point", me, {Num(12), Num(13)})));
  EXPECT_DOUBLE_EQ(0.0, Real(Call("distance_to_point", me, {Num(5), Num(9)})));
  EXPECT_NEAR(std::sqrt(21.0 * 21 + 31.0 * 31), Real(Call("distance_to_object", me, {Num(1)})), 1e-4);
  // With no other o_box to measure to, the result is the fixed value 1000000.
  EXPECT_EQ(1000000.0, Real(Call("distance_to_object", me, {Num(0)})));  // only itself
}

TEST_F(CommandBuiltinsTest, SnappedPositionsAndMotionBuiltins) {
  LoadGame();
  CInstance* me = New(0, 32.0005f, 48);
  // 32.0005 is not an exact multiple of 16 but is within the tolerance, and 48 is 3 x 16.
  EXPECT_EQ(1.0, Real(Call("place_snapped", me, {Num(16), Num(16)})));
  EXPECT_EQ(0.0, Real(Call("place_snapped", me, {Num(16), Num(20)})));
  // A step of zero or less leaves that axis unchecked.
  EXPECT_EQ(1.0, Real(Call("place_snapped", me, {Num(0), Num(-1)})));
  Call("motion_set", me, {Num(90), Num(3)});
  // y grows downwards, so direction 90, straight up, gives a negative vspeed.
  EXPECT_NEAR(-3.0f, me->vspeed, 1e-5);
  Call("move_wrap", me, {Num(1), Num(1), Num(0)});
  EXPECT_FLOAT_EQ(32.0005f, me->x);
}

// ---- plane geometry -------------------------------------------------------------------------------
TEST(GameGeometry, PointTests) {
  EXPECT_TRUE(PointInTriangle(1, 1, 0, 0, 10, 0, 0, 10));
  EXPECT_FALSE(PointInTriangle(6, 6, 0, 0, 10, 0, 0, 10));
  EXPECT_TRUE(PointInTriangle(0, 0, 0, 0, 10, 0, 0, 10));   // a vertex is inside
  EXPECT_FALSE(PointInTriangle(5, 5, 0, 0, 10, 0, 0, 10));  // the far edge is not
}

// Result 1 means s lies wholly within d, 2 that they meet in some other way, 0 that they are
// apart. The order matters: the last case has d inside s and gives 2, not 1.
TEST(GameGeometry, RectangleInRectangle) {
  struct Case {
    float s[4], d[4];
    int32_t result;
  } cases[] = {
      {{2, 2, 4, 4}, {0, 0, 10, 10}, 1},  {{4, 4, 2, 2}, {10, 10, 0, 0}, 1},  // corners in any order
      {{5, 5, 15, 15}, {0, 0, 10, 10}, 2}, {{10, 0, 20, 10}, {0, 0, 10, 10}, 2},  // sharing an edge
      {{11, 0, 20, 10}, {0, 0, 10, 10}, 0}, {{0, 0, 10, 10}, {2, 2, 4, 4}, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.result, RectangleInRectangle(c.s[0], c.s[1], c.s[2], c.s[3], c.d[0], c.d[1], c.d[2], c.d[3]))
        << c.s[0] << "," << c.s[1];
}

// Uses the same 0, 1 and 2 as the rectangle test, but here a touch at a single vertex counts as
// apart. The hypotenuse is x + y = 20, so (11, 11), with a sum of 22, is already beyond it.
TEST(GameGeometry, RectangleInTriangle) {
  // Triangle (0,0), (20,0), (0,20).
  struct Case {
    float s[4];
    int32_t result;
  } cases[] = {
      {{1, 1, 3, 3}, 1},          // all corners inside
      {{5, 5, 15, 15}, 2},        // some corners inside
      {{-5, -5, 25, 25}, 2},      // the triangle inside the rectangle
      {{20, -5, 25, 0}, 0},       // touching only at the vertex (20, 0)
      {{11, 11, 20, 20}, 0},      // beyond the hypotenuse
      {{-10, -10, -1, -1}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.result, RectangleInTriangle(c.s[0], c.s[1], c.s[2], c.s[3], 0, 0, 20, 0, 0, 20)) << c.s[0];
}

TEST(GameGeometry, RectangleInCircle) {
  EXPECT_EQ(1, RectangleInCircle(-1, -1, 1, 1, 0, 0, 2));
  EXPECT_EQ(2, RectangleInCircle(0, 0, 10, 10, 0, 0, 5));
  // The corners all lie about 14.1 out, so testing them alone would miss this overlap.
  EXPECT_EQ(2, RectangleInCircle(-10, -10, 10, 10, 0, 0, 1));  // the circle inside the rectangle
  // The nearest corner (5, 5) is about 7.07 away, so there is no contact, though the circle's
  // bounding square reaches that corner.
  EXPECT_EQ(0, RectangleInCircle(5, 5, 10, 10, 0, 0, 5));
}

}  // namespace
}  // namespace commandtest
