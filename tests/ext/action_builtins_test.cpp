// The action builtins on a lone instance: which quantities the relative flag adds to,
// the nine-direction move, the sprite and timeline actions' fields and flags, the
// questions' answers, and the family's own particle slots.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "core/shell_hooks.h"
#include "ext/action_builtins.h"
#include "gamedata/game_options.h"
#include "scene/event.h"
#include "scene/particle.h"
#include "support/builtin_call.h"

namespace {

// An argument of either kind.
struct Arg {
  // The constructors are deliberately implicit, so a braced list such as {3, "lamp", 0} can mix
  // numbers and texts. A literal leaves text null unless it is a string, and Do tells the two
  // kinds apart by that null.
  Arg(double d) : number(d) {}
  Arg(int i) : number(i) {}
  Arg(const char* t) : text(t) {}
  double number = 0;
  const char* text = nullptr;
};

// The tests share process-wide state (the error text, the relative flag, the game globals, the
// particle tables), so what a test changes there has to be put back. The instance is made anew for
// each test at (100, 200), the base of the expected coordinates.
class Actions : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    g_Error.headless = true;
    // Starts from a copy of the current hooks so that only exitProcess changes; with it a no-op,
    // an exit requested through the hook cannot end the test process.
    ShellHooks services = g_ShellHooks;
    services.exitProcess = [](int) {};
    ShellHooks_Set(services);
    Function_Free();
    InitActionFunctions();
  }
  static void TearDownTestSuite() { Function_Free(); }
  void SetUp() override {
    Error_ResetState();
    g_Event.argumentRelative = false;
    self = new CInstance(100, 200, 100001, -1, false);
  }
  void TearDown() override {
    delete self;
    g_Event.argumentRelative = false;
  }
  // Calls the action on self; the result (undefined unless the action answers).
  RValue Do(const char* name, std::vector<Arg> args = {}) {
    // Arguments live only for the call: they are built here and freed right after it, while the
    // result passes to the caller, who frees it where it may hold a string.
    std::vector<RValue> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      if (args[i].text) RValue_MakeString(&values[i], args[i].text);
      else RValue_MakeReal(&values[i], args[i].number);
    }
    RValue r = testsupport::CallBuiltin(name, values, self, self);
    for (RValue& v : values) RValue_Free(&v);
    return r;
  }
  // For actions that must answer a number. The kind check is not fatal, so a wrong kind is
  // reported under the action's name and the test goes on.
  double Answer(const char* name, std::vector<Arg> args = {}) {
    RValue r = Do(name, std::move(args));
    EXPECT_EQ(r.Kind(), VALUE_NUMBER) << name;
    const double d = r.real;
    RValue_Free(&r);
    return d;
  }
  // A null last text becomes "", so tests can search or compare it without a null check.
  static std::string LastError() { return Error_LastText() ? Error_LastText() : ""; }

  CInstance* self = nullptr;
};

TEST_F(Actions, TheRelativeFlagAddsToPositionsAndQuantities) {
  // Each row runs twice, once with the flag off and once with it on; field picks the one quantity
  // compared with absolute or relative.
  struct Case {
    const char* action;
    std::vector<Arg> args;
    std::function<double(const CInstance&)> field;
    double absolute, relative;
  };
  // The relative column is the argument plus the starting value: x 100 + 5 = 105, y 200 - 10 =
  // 190, hspeed 1 + 3 = 4. Gravity direction 270 + 90 is expected as 360, not wrapped to 0. Alarm
  // 3 starts at 10 and gives 40.
  const std::vector<Case> cases = {
      {"action_move_to", {5, -10}, [](const CInstance& i) { return i.x; }, 5, 105},
      {"action_move_to", {5, -10}, [](const CInstance& i) { return i.y; }, -10, 190},
      {"action_set_hspeed", {3}, [](const CInstance& i) { return i.hspeed; }, 3, 4},
      {"action_set_vspeed", {-3}, [](const CInstance& i) { return i.vspeed; }, -3, -2},
      {"action_set_gravity", {90, 0.5}, [](const CInstance& i) { return i.gravityDirection; }, 90, 360},
      {"action_set_gravity", {90, 0.5}, [](const CInstance& i) { return i.gravity; }, 0.5, 0.75},
      {"action_set_friction", {0.25}, [](const CInstance& i) { return i.friction; }, 0.25, 0.5},
      // An alarm that is not running is set to the steps either way.
      {"action_set_alarm", {30, 2}, [](const CInstance& i) { return i.alarm[2]; }, 30, 30},
      {"action_set_alarm", {30, 3}, [](const CInstance& i) { return i.alarm[3]; }, 30, 40},
      // Without a path state the current position counts as 0.
      {"action_path_position", {0.5}, [](const CInstance& i) { return i.pathTimeline->pathPosition; }, 0.5, 0.5},
      // Without a timeline state the current speed counts as -1.
      {"action_set_timeline_speed", {3}, [](const CInstance& i) { return i.pathTimeline->timelineSpeed; }, 3, 2},
      {"action_set_timeline_position", {4}, [](const CInstance& i) { return i.pathTimeline->timelinePosition; }, 4, 3},
      // A planned step of 5 toward (100, 0), or toward (200, 200) when relative.
      {"action_linear_step", {100, 0, 5, 0}, [](const CInstance& i) { return i.x; }, 100, 105},
      {"action_linear_step", {100, 0, 5, 0}, [](const CInstance& i) { return i.y; }, 195, 200},
  };
  for (const Case& c : cases) {
    for (bool relative : {false, true}) {
      // Every run needs an untouched instance: a relative action adds to what the previous run
      // left, and the path and timeline rows depend on no such state existing yet. TearDown
      // deletes the last one.
      delete self;
      self = new CInstance(100, 200, 100001, -1, false);
      self->SetHSpeed(1);
      self->SetVSpeed(1);
      self->gravityDirection = 270;
      self->gravity = 0.25;
      self->friction = 0.25;
      // Only alarm 3 is given a count; alarm 2 keeps its constructed state, which is what the two
      // alarm rows contrast.
      self->alarm[3] = 10;
      g_Event.argumentRelative = relative;
      RValue r = Do(c.action, c.args);
      RValue_Free(&r);
      EXPECT_FLOAT_EQ(c.field(*self), relative ? c.relative : c.absolute) << c.action << (relative ? " relative" : "");
    }
  }
}

TEST_F(Actions, TheGameStateActionsAddWhenRelativeAndKeepWholeNumbers) {
  g_GameGlobals.score = 10;
  g_GameGlobals.lives = 3;
  g_GameGlobals.health = 100;
  Do("action_set_score", {7});
  EXPECT_EQ(g_GameGlobals.score, 7);
  // From here the calls add: score 7 + 5 = 12, lives 3 - 1 = 2, health 100 - 150 = -50. Health is
  // expected to go below zero without clamping.
  g_Event.argumentRelative = true;
  Do("action_set_score", {5});
  Do("action_set_life", {-1});
  Do("action_set_health", {-150});
  EXPECT_EQ(g_GameGlobals.score, 12);
  EXPECT_EQ(g_GameGlobals.lives, 2);
  EXPECT_EQ(g_GameGlobals.health, -50);
  // The game's value stands on the left: score 12 against 13 answers 1 under operation 1 (less)
  // and 0 under operation 2 (greater). Operation 7 on equal lives still answers 1.
  struct Case {
    const char* question;
    double value, operation, answer;
  } cases[] = {
      {"action_if_score", 12, 0, 1}, {"action_if_score", 13, 1, 1}, {"action_if_score", 13, 2, 0},
      {"action_if_life", 2, 7, 1},   {"action_if_life", 1, 2, 1},   {"action_if_health", -50, 3, 1},
      {"action_if_health", 0, 1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Answer(c.question, {c.value, c.operation}), c.answer) << c.question << " " << c.value << " " << c.operation;
  // The fixture does not reset these globals, so the test restores the defaults for whatever runs
  // next.
  g_GameGlobals = GameGlobals{};
}

TEST_F(Actions, MovingInOneOfNineDirections) {
  // Only the middle cell: the instance stops whatever the speed asked for.
  Do("action_move", {"000010000", 4});
  EXPECT_EQ(self->speed, 0);
  EXPECT_EQ(self->direction, 0);
  // Only the top-right cell.
  Do("action_move", {"000000001", 4});
  // The ninth character stands for the top-right cell, hence direction 45 at the full speed of 4.
  EXPECT_FLOAT_EQ(self->speed, 4);
  EXPECT_FLOAT_EQ(self->direction, 45);
  // No cell set: nothing changes.
  Do("action_move", {"000000000", 9});
  // The speed of 9 is ignored along with the direction, so the 4 from the move before must still
  // be there.
  EXPECT_FLOAT_EQ(self->speed, 4);
  // Five characters, ten characters and a number instead of a text: each must be refused with the
  // error and leave the speed at 4 rather than 2.
  for (Arg wrong : {Arg("00001"), Arg("0000100000"), Arg(5.0)}) {
    // Cleared on each pass, otherwise the message from the previous wrong argument would satisfy
    // the check.
    Error_ResetState();
    Do("action_move", {wrong, 2});
    EXPECT_NE(LastError().find("Wrong argument to action_move()."), std::string::npos);
    EXPECT_FLOAT_EQ(self->speed, 4);
  }
}

TEST_F(Actions, SpriteTransformsAndColoursKeepThePlainDrawFlagInStep) {
  // The last argument, 3, mirrors both axes, so scales 2 and 3 are stored as -2 and -3.
  Do("action_sprite_transform", {2, 3, 45, 3});
  EXPECT_EQ(self->imageXScale, -2);
  EXPECT_EQ(self->imageYScale, -3);
  EXPECT_EQ(self->imageAngle, 45);
  EXPECT_EQ(self->instanceFlags & INSTANCE_PLAIN_DRAW, 0u);
  // Back to the identity transform, so that the flag checked next is cleared by the colour and
  // alpha alone, and can return once those are plain again.
  Do("action_sprite_transform", {1, 1, 0, 0});
  Do("action_sprite_colour", {0xFF, 0.5});
  EXPECT_EQ(self->imageBlend, 0xFFu);
  EXPECT_EQ(self->instanceFlags & INSTANCE_PLAIN_DRAW, 0u);
  Do("action_sprite_color", {0xFFFFFF, 1});
  EXPECT_NE(self->instanceFlags & INSTANCE_PLAIN_DRAW, 0u);
}

TEST_F(Actions, TimelineActionsSetTheStateAndTheRunningAndLoopingFlags) {
  // The third argument, 1, leaves the timeline stopped at position 12, while the fourth sets
  // looping.
  Do("action_timeline_set", {3, 12, 1, 1});
  // Fatal on failure, because the lines below dereference the state.
  ASSERT_NE(self->pathTimeline, nullptr);
  EXPECT_EQ(self->pathTimeline->timelineIndex, 3);
  EXPECT_EQ(self->pathTimeline->timelinePosition, 12);
  EXPECT_EQ(self->instanceFlags & INSTANCE_TIMELINE_RUNNING, 0u);
  EXPECT_NE(self->instanceFlags & INSTANCE_TIMELINE_LOOPS, 0u);
  Do("action_timeline_start");
  EXPECT_NE(self->instanceFlags & INSTANCE_TIMELINE_RUNNING, 0u);
  Do("action_timeline_stop");
  // Stopping also rewinds, from 12 to 0, besides clearing the running flag.
  EXPECT_EQ(self->pathTimeline->timelinePosition, 0);
  EXPECT_EQ(self->instanceFlags & INSTANCE_TIMELINE_RUNNING, 0u);
  Do("action_set_timeline", {4, 2});
  EXPECT_EQ(self->pathTimeline->timelineIndex, 4);
  // The timeline was stopped just before, so the flag shows that this action starts it by itself.
  EXPECT_NE(self->instanceFlags & INSTANCE_TIMELINE_RUNNING, 0u);
}

TEST_F(Actions, QuestionsAnswerOneOrZero) {
  // The x field places the instance for the alignment rows; y stays at 200. A snap of 0 leaves
  // that axis unchecked, so 13.7 counts as aligned. With a snap of 16, 32.0004 passes and 32.002
  // does not, which puts the tolerance between those offsets.
  struct Case {
    const char* question;
    std::vector<Arg> args;
    double x;
    double answer;
  } cases[] = {
      {"action_if_aligned", {0, 0}, 13.7, 1},
      {"action_if_aligned", {16, 0}, 32.0004, 1},
      {"action_if_aligned", {16, 0}, 32.002, 0},
      {"action_if_aligned", {0, 7}, 1, 0},  // y is 200: 3 from the nearest multiple of 7
      {"action_if_variable", {2, 3, 1}, 0, 1},
      {"action_if_variable", {2, 3, 4}, 0, 0},
      {"action_if_variable", {3, 3, 3}, 0, 1},
      {"action_if_variable", {3, 3, 9}, 0, 1},
      // A number and a text that is no number: not equal, larger, no error.
      {"action_if_variable", {3, "lamp", 0}, 0, 0},
      {"action_if_variable", {3, "lamp", 2}, 0, 1},
      {"action_if_dice", {1}, 0, 1},
      {"action_if_dice", {0.5}, 0, 1},
  };
  for (const Case& c : cases) {
    self->x = float(c.x);
    EXPECT_EQ(Answer(c.question, c.args), c.answer) << c.question << " at x " << c.x;
  }
  // Covers all the rows above, since nothing has reset the error since SetUp.
  EXPECT_EQ(LastError(), "");
  // The argument comes back as it was given, here a text, so Answer with its number check would
  // not fit and the string must be freed.
  RValue r = Do("action_if", {"kept"});
  EXPECT_STREQ(RValue_GetCString(&r), "kept");
  RValue_Free(&r);
}

TEST_F(Actions, TheFamilysParticleSlotsAreMadeOnFirstUse) {
  Error_ResetState();
  Do("action_partemit_burst", {0, 0, 10});
  EXPECT_NE(LastError().find("The particle emitter must first be created."), std::string::npos);
  // Counts are compared with this baseline rather than with zero, because the loaded types are
  // global and others may already exist.
  const int32_t types = ParticleType_CountLoaded();
  Do("action_parttype_life", {5, 10, 20});
  EXPECT_EQ(ParticleType_CountLoaded(), types + 1);
  Do("action_parttype_life", {5, 10, 30});
  EXPECT_EQ(ParticleType_CountLoaded(), types + 1);  // the slot keeps its type
  Do("action_partemit_create", {0, 0, 0, 10, 0, 10});
  // Taken after the create call, so the destroy must lower it by exactly one.
  const int32_t emitters = ParticleEmitter_CountLoaded();
  Do("action_partemit_destroy", {0});
  EXPECT_EQ(ParticleEmitter_CountLoaded(), emitters - 1);
  Do("action_partsyst_destroy");
  Do("action_partsyst_create", {0});
  Do("action_parttype_life", {5, 10, 20});
  // Slot 5 makes a second type after the reset, and the first one is still counted, hence two
  // above the baseline.
  EXPECT_EQ(ParticleType_CountLoaded(), types + 2);  // the slots were reset with the system
  // Removes the types and the system left behind, which would otherwise outlive this test.
  Particle_ClearAll();
}

}  // namespace
