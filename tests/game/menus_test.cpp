// The menus on the built data file, in this process: the start screen, the level select's
// grid from the player's progress, entering a level and coming back, the two sides and the
// bridges, the modes, the credits, the room transitions and the translations, each driven
// by injected clicks and keys as a player would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "game_run.h"
#include "gfx/gr_batch.h"
#include "screen_tour.h"
#include "scripts.h"
#include "support/game_pointer.h"

namespace {

using namespace kit;
using gamepointer::Calibrate;
using gamepointer::Click;
using gamepointer::Tap;
using gamepointer::ToWindow;
using gametest::GameRun;

constexpr int kGo = 3;          // the frame in which a test sends the game to its room
// Tests that click a level button wait for this frame and convert its position shortly before; the
// mode buttons are clicked earlier, at kGo + 7.
constexpr int kArrived = 75;    // every level button has slid in by then
constexpr int kKeyEsc = 27;
constexpr int kKeyTab = 9;
constexpr int kKeyP = 80;
// Progress counts points through a level's steps, so 60 is two whole steps and 10 points: the
// level then starts at step 3 with 10 points.
constexpr double kStep = 25;    // points of one difficulty step

// A snapshot of one grid cell, copied out so that it can be checked after the run has ended. An
// open button has its room in `target`; a placeholder has target 0 and a non-zero `locked`, the
// number of steps still missing. `x` and `y` are the cell's start position, not where it is while
// it slides in.
struct Button {
  int32_t object;
  int32_t target;
  double locked, x, y, isNew;
};

// The helpers below that read instances and globals work on the running game, so the tests call
// them from inside the callbacks given to Run, copy what they need into locals and assert on those
// once Run has returned.
class MenusTest : public gametest::GameRunTest {
protected:
  // A substring search over the captured output, not a match of complete lines: "ERROR" is found
  // wherever it stands, also inside a longer message.
  static bool Has(const std::string& output, const std::string& line) {
    return output.find(line) != std::string::npos;
  }
  // The level buttons and locked placeholders of the grid, in creation order.
  static std::vector<Button> Grid() {
    std::vector<Button> out;
    for (int32_t i = 0; i < instance_number(o_levelsparent); ++i) {
      CInstance* b = instance_find(o_levelsparent, i);
      // An instance with neither a target nor a lock count is not a cell of the grid, so it is
      // left out of the counts and comparisons.
      if (eq(var(b, v_target), 0) && eq(var(b, v_locked), 0)) continue;
      out.push_back({get(b, v_object_index).I32(), var(b, v_target).I32(), var(b, v_locked).Real(),
                     get(b, v_xstart).Real(), get(b, v_ystart).Real(), var(b, v_new).Real()});
    }
    return out;
  }
  // The first cell leading to `room`, or null when none does, as for a level that is still locked.
  // The side switch is found the same way: its target is rm_LevelSelect itself.
  static CInstance* ButtonFor(int32_t room) {
    for (int32_t i = 0; i < instance_number(o_levelsparent); ++i) {
      CInstance* b = instance_find(o_levelsparent, i);
      if (eq(var(b, v_target), room)) return b;
    }
    return nullptr;
  }
  // Levels beaten whole, `steps` difficulty steps in all (five a level, the rest as
  // progress of the next level).
  static void Beat(int steps) {
    // The order decides which levels get the steps. Beat(12) beats the first two rooms and gives
    // the third a progress of 50; Beat(32) beats six and gives the seventh 50. The tutorial is not
    // in the list, so it adds no step to the total. Eight rooms hold at most 40 steps; anything
    // above that is dropped.
    const int32_t rooms[] = {rm_MullerLyer, rm_Zollner, rm_ColoredShadows, rm_Ebbinghaus, rm_CheckerShadow,
                             rm_TIllusion, rm_IllusoryContour, rm_Ponzo};
    for (int32_t r : rooms) {
      if (steps >= 5) {
        // In `completed`, 0 is a beaten level whose reveal has already been shown, so the grid
        // opens without playing it. Elsewhere in these tests -2 is a level not beaten and -1 one
        // beaten with its reveal still to come.
        global(v_completed).Elem(r) = 0;
        steps -= 5;
      } else {
        // Once the steps have run out, the rooms that remain get a progress of 0, so no earlier
        // value is left in them.
        global(v_progress).Elem(r) = steps * kStep;
        steps = 0;
      }
    }
  }
  static int32_t FocusedId() { return get_on(o_focus, v_focusedinstance).I32(); }
  // The current room is read through an instance, so o_KORVATEL has to exist whenever this is
  // called.
  static int32_t Room() { return get(instance_find(o_KORVATEL, 0), v_room).I32(); }
};

// ---- the start screen --------------------------------------------------------------------

TEST_F(MenusTest, StartScreenMovesOnOnTheBackKeyOrAfter420StepsThroughATransition) {
  struct Case {
    int keyAt;  // 0: no key
    int earliest, latest;
    bool debug;  // started with "-debug": the same road
  };
  // With the key at frame 20 the transition must be there by frame 22. Without it the 420 steps
  // have to run out, with a few frames of slack on either side, and "-debug" must not change that.
  for (const Case c : {Case{20, 20, 22, false}, Case{0, 419, 423, false}, Case{0, 419, 423, true}}) {
    SCOPED_TRACE(testing::Message() << c.keyAt << (c.debug ? " -debug" : ""));
    int transitionAt = -1, arrivedAt = -1, target = 0;
    double warningSprite = -1;
    bool automated = true;
    // The first callback watches the game after its flags and ends the run by returning true; the
    // second injects the input. The locals they capture carry the findings out to the assertions.
    GameRun r = Run(
        c.debug ? std::vector<std::string>{"-debug"} : std::vector<std::string>{},
        [&](int frame) {
          // Only the runs without a key get as far as frame 400, which is why the sprite is
          // checked for those alone; with the key it stays -1.
          if (frame == 400) warningSprite = get(instance_find(o_loading, 0), v_sprite_index).Real();
          if (transitionAt < 0 && instance_exists(o_transition)) {
            transitionAt = frame;
            target = get_on(o_transition, v_target).I32();
          }
          // Looked for only once a transition has been seen, so a play-through that started
          // without one leaves arrivedAt at -1 and fails the timing checks.
          if (transitionAt > 0 && instance_exists(o_autoQA)) {
            arrivedAt = frame;
            automated = truthy(get_on(o_autoQA, v_titlescreen));
            return true;
          }
          return false;
        },
        [&](int frame) {
          if (c.keyAt) Tap(frame, c.keyAt, kKeyEsc);
        });
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
    EXPECT_GE(transitionAt, c.earliest);
    EXPECT_LE(transitionAt, c.latest);
    // A negative target is no room. This one leads to the title sequence, while the close button's
    // -3 ends the game.
    EXPECT_EQ(target, -4);
    // At full cover the title sequence starts: the play-through in its title-screen mode,
    // 14 or 15 frames after the transition is seen, by the stage that created it.
    EXPECT_GE(arrivedAt - transitionAt, 14);
    EXPECT_LE(arrivedAt - transitionAt, 15);
    EXPECT_TRUE(automated);
    if (!c.keyAt) {
      EXPECT_EQ(warningSprite, 83);
    }
  }
}

// The benchmarks fix what the title sequence plays through VX_TITLE_LEVEL (a level's
// room name, with or without "rm_") and VX_TITLE_STEP (the step of each visit in turn);
// a name that is no level of the tour leaves the seeded choice, flash-lag or Cornsweet
// with one of steps 3 to 5.
TEST_F(MenusTest, TheTitleSequencePlaysTheLevelAndStepTheEnvironmentNames) {
  struct Case {
    const char* level;
    const char* steps;
    int32_t room;  // -1: the seeded choice
    int step;      // the one step on, 0: one of 3 to 5
  };
  const Case cases[] = {{"CheckerShadow", "3", rm_CheckerShadow, 3},
                        {"rm_Ebbinghaus", "5,1", rm_Ebbinghaus, 5},
                        {"Jastrow", "1", rm_Jastrow, 1},
                        {"NoSuchLevel", "9", -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // The game runs in this process and sees its environment, so the variables have to be set
    // before Run. The step list has one entry for each visit; this test stops at the first, so
    // "5,1" must give step 5.
    setenv("VX_TITLE_LEVEL", c.level, 1);
    setenv("VX_TITLE_STEP", c.steps, 1);
    int32_t room = -1;
    std::vector<double> steps;
    GameRun r = Run(
        {},
        [&](int) {
          // Both must exist: the play-through alone may still be on its way to a level, and the
          // room and flags are read only once a level's controller is there too. If that never
          // happens `steps` stays empty and the size check fails.
          if (!instance_exists(o_autoQA) || !instance_exists(o_controllerparent)) return false;
          room = Room();
          for (int i = 0; i < 5; ++i) steps.push_back(global(v_distractions).At(i).Real());
          return true;
        },
        [&](int frame) { Tap(frame, 20, kKeyEsc); });
    // Cleared before the first ASSERT, which leaves the test on failure and would otherwise hand
    // the variables to the tests that follow.
    unsetenv("VX_TITLE_LEVEL");
    unsetenv("VX_TITLE_STEP");
    ASSERT_EQ(r.code, 0) << r.output;
    ASSERT_EQ(steps.size(), 5u);
    if (c.room >= 0) {
      EXPECT_EQ(room, c.room);
    } else {
      EXPECT_TRUE(room == rm_FlashLag || room == rm_Cornsweet) << room;
    }
    int on = 0, which = 0;
    for (int i = 0; i < 5; ++i) {
      if (steps[size_t(i)] != 0) {
        ++on;
        // Flag 0 stands for step 2 and flag 3 for step 5; step 1 is the plain level with no flag
        // set. `which` keeps the last flag found, so it means something only together with `on`
        // being 1.
        which = i + 2;
      }
    }
    if (c.step == 1) {
      EXPECT_EQ(on, 0);
    } else if (c.step) {
      EXPECT_EQ(on, 1);
      EXPECT_EQ(which, c.step);
    } else {
      EXPECT_EQ(on, 1);
      EXPECT_TRUE(which >= 3 && which <= 5) << which;
    }
  }
}

// The warning's text is drawn in black, so it is readable only on its light card: the card
// and its teal top edge are there, at their full colours, from the eye's frame 9 on, and
// they fade in from black as the eye opens rather than appearing at once; during the intro
// there is no card. Once it is fully there its opaque body is drawn without blending.
TEST_F(MenusTest, TheWarningsCardFadesInAsTheEyeOpensAndThenStays) {
  struct Seen {
    int32_t sprite;
    double image;
    uint8_t card, edgeGreen;  // a clear spot of the card (green channel), and of its top edge
    uint64_t unblended;       // draws left unblended in the frame (the runner counts them a frame)
  };
  // Window pixels that hold only for the 1280x720 display set below: a spot of the card without
  // text, and one on its top edge in the same column.
  constexpr int kCardX = 1100, kCardY = 690, kEdgeY = 473;
  std::vector<Seen> seen;
  setenv("VX_HEADLESS_DISPLAY", "1280x720", 1);
  GameRun r = Run({}, [&](int frame) {
    CInstance* loading = instance_find(o_loading, 0);
    // With the start screen gone there is nothing left to look at; the run ends early and the
    // count of pictures below fails.
    if (!loading) return true;
    if (frame >= 110) {
      const screens::Picture p = screens::CaptureWindow();
      // Four bytes a pixel, row after row, with green second. For (1100, 690) in a 1280 wide
      // picture that is (690 * 1280 + 1100) * 4 + 1 = 3537201.
      const auto green = [&](int x, int y) { return p.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4 + 1]; };
      // Has to come before the first call of `green`, whose fixed coordinates could lie outside a
      // smaller picture.
      if (p.width != 1280 || p.height != 720) return true;
      seen.push_back({get(loading, v_sprite_index).I32(), get(loading, v_image_index).Real(), green(kCardX, kCardY),
                      green(kCardX, kEdgeY), g_GRBatchStats.drawnUnblended});
    }
    return frame >= 180;
  });
  unsetenv("VX_HEADLESS_DISPLAY");
  ASSERT_EQ(r.code, 0) << r.output;
  // One picture for each frame from 110 to 180, both included. This also guards front() and back()
  // below, which need a non-empty vector.
  ASSERT_EQ(seen.size(), 71u);
  ASSERT_EQ(seen.front().sprite, Spr::Intro);
  ASSERT_EQ(seen.back().sprite, Spr::WarningScreen);
  // A set, so a shade held for several frames counts once. Five different values between black and
  // the full colour show a gradual fade; a card that jumped to its colour would leave the set
  // empty.
  std::set<uint8_t> between;  // the card's shades on the way in
  uint8_t last = 0;
  for (const Seen& s : seen) {
    SCOPED_TRACE(testing::Message() << "sprite " << s.sprite << ", image " << s.image);
    if (s.sprite == Spr::Intro) {
      EXPECT_EQ(s.card, 0);
      continue;
    }
    // `last` starts at 0 and follows the card only after the intro, so the comparison covers the
    // opening and the time after it as one rising sequence.
    EXPECT_GE(s.card, last);  // it never darkens again
    last = s.card;
    if (s.image < 2) EXPECT_EQ(s.card, 0);
    if (s.image >= 9) {
      EXPECT_NEAR(s.card, 0xF2, 1);       // the palette's light grey
      EXPECT_NEAR(s.edgeGreen, 0xA3, 1);  // the teal accent
      EXPECT_GE(s.unblended, 1u);
    } else if (s.card > 0) {
      between.insert(s.card);
    }
  }
  EXPECT_GE(between.size(), 5u);
}

// ---- the level grid ----------------------------------------------------------------------

TEST_F(MenusTest, FromAFreshSaveTheGridHasTheTutorialOpenAndEveryOtherCellLocked) {
  std::vector<Button> grid;
  int32_t focused = -2, tutorialId = -1;
  double modesVisible = -1, backVisible = -1;
  int arrivedAt = -1;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (arrivedAt < 0 && Room() == rm_LevelSelect) arrivedAt = frame;
        // Five frames after arrival the manager has built its grid and moved the focus. Everything
        // is read in this one frame, so the focused id and the tutorial button's id belong to the
        // same state.
        if (arrivedAt > 0 && frame == arrivedAt + 5) {
          grid = Grid();
          focused = FocusedId();
          tutorialId = id_of(ButtonFor(rm_Primer));
          // The sum is 0 only when both buttons are hidden, so one check covers the two.
          modesVisible = get_on(o_normalmode, v_visible).Real() + get_on(o_endlessmode, v_visible).Real();
          backVisible = get_on(o_backbutton, v_visible).Real();
          return true;
        }
        return false;
      },
      // Straight from the start screen (a player on a fresh save leaves the title
      // sequence for the tutorial).
      [&](int frame) {
        if (frame == 3) room_goto(rm_LevelSelect);
      });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  EXPECT_TRUE(Has(r.output, "Total difficulties beaten: 0")) << r.output;
  EXPECT_TRUE(Has(r.output, "Should have moved focus to level button.")) << r.output;
  std::vector<double> locks;
  int open = 0;
  for (const Button& b : grid) {
    if (b.target != 0) {
      ++open;
      EXPECT_EQ(b.object, o_tutorialselect);
      EXPECT_EQ(b.target, rm_Primer);
      EXPECT_EQ(b.x, 343);
      EXPECT_EQ(b.y, 316);
    } else {
      locks.push_back(b.locked);
    }
  }
  EXPECT_EQ(open, 1);
  // Sorted because the order of creation is not what is tested here. With nothing beaten, each
  // number is the full threshold of its cell: twelve placeholders and the open tutorial make the
  // grid's 13 cells.
  std::sort(locks.begin(), locks.end());
  // The side switch gave its place to a placeholder counting the steps to the B-side.
  EXPECT_EQ(locks, (std::vector<double>{1, 1, 3, 6, 9, 12, 15, 18, 21, 24, 27, 33}));
  EXPECT_EQ(focused, tutorialId);
  EXPECT_EQ(modesVisible, 0);
  EXPECT_EQ(backVisible, 0);
}

// One run, driven by what it observes: the click at kArrived enters the tutorial, the back key
// follows 20 frames after the entry, and the grid is read 2 and 60 frames after the return, once
// while the bridges build and once when they must be at rest.
TEST_F(MenusTest, ClickingTheTutorialEntersItAndTheBackKeyReturnsWithTheNextLevelsOpenAndBridgesBuilding) {
  int wx = 0, wy = 0, enteredAt = -1, backAt = -1;
  double level = -1, points = -1, lastEntered = -1, completedAfter = -9;
  std::vector<Button> grid;
  int bridgesX = -1, bridgesY = -1, bridgesZ = -1;
  bool bridgesBuilding = false, bridgesRest = false;
  GameRun r = Run(
      {},
      [&](int frame) {
        Calibrate(frame);
        if (frame == kGo) room_goto(rm_LevelSelect);
        if (frame == kArrived - 2) ToWindow(343, 316, &wx, &wy);
        if (enteredAt < 0 && frame > kArrived && Room() == rm_Primer) {
          enteredAt = frame;
          level = global(v_level).Real();
          points = global(v_points).Real();
          lastEntered = global(v_lastenteredroom).Real();
        }
        // The limit of 20 frames is the moment of the key press, so only a return caused by that
        // press is taken as the way back.
        if (enteredAt > 0 && backAt < 0 && frame > enteredAt + 20 && Room() == rm_LevelSelect) backAt = frame;
        if (backAt > 0 && frame == backAt + 2) {
          grid = Grid();
          completedAfter = global(v_completed).At(rm_Primer).Real();
          // Counting o_bridgex includes the o_bridgey and o_bridgez instances, so they are
          // subtracted to get the plain ones. Here the total is 2, one of them an o_bridgey, which
          // leaves 1.
          bridgesX = instance_number(o_bridgex) - instance_number(o_bridgey) - instance_number(o_bridgez);
          bridgesY = instance_number(o_bridgey);
          bridgesZ = instance_number(o_bridgez);
          bridgesBuilding = true;
          for (int32_t i = 0; i < instance_number(o_bridgex); ++i) {
            CInstance* b = instance_find(o_bridgex, i);
            // The last image is image_number - 1; anything below it means the bridge is still
            // being built. One finished bridge is enough to make the result false.
            bridgesBuilding &= lt(get(b, v_image_index), get(b, v_image_number).Real() - 1);
          }
        }
        if (backAt > 0 && frame == backAt + 60) {
          // Starts from whether there are bridges at all, since a loop over none would otherwise
          // report them as resting.
          bridgesRest = instance_number(o_bridgex) > 0;
          for (int32_t i = 0; i < instance_number(o_bridgex); ++i) {
            CInstance* b = instance_find(o_bridgex, i);
            bridgesRest &= eq(get(b, v_image_index), get(b, v_image_number).Real() - 1) && eq(get(b, v_image_speed), 0);
          }
          return true;
        }
        return false;
      },
      [&](int frame) {
        Click(frame, kArrived, wx, wy);
        // The guard matters: while enteredAt is still -1 the tap would fall on frame 19 and leave
        // the start screen.
        if (enteredAt > 0) Tap(frame, enteredAt + 20, kKeyEsc);
      });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  ASSERT_GT(enteredAt, 0) << r.output;
  EXPECT_EQ(level, 1);
  EXPECT_EQ(points, 0);
  EXPECT_EQ(lastEntered, rm_Primer);
  ASSERT_GT(backAt, 0) << r.output;
  // Leaving the tutorial with the back button counts it beaten: one step opens the next two.
  EXPECT_TRUE(Has(r.output, "Total difficulties beaten: 1")) << r.output;
  std::vector<int32_t> open;
  for (const Button& b : grid) {
    if (b.target == 0) continue;
    open.push_back(b.target);
    EXPECT_EQ(b.isNew, b.target == rm_Primer ? 0 : 1) << b.target;
  }
  std::sort(open.begin(), open.end());
  EXPECT_EQ(open, (std::vector<int32_t>{rm_Primer, rm_MullerLyer, rm_HermannGrid}));
  // The tutorial's cell joins its upper-right and lower-right neighbours; the reveal is
  // shown once.
  EXPECT_EQ(bridgesX, 1);
  EXPECT_EQ(bridgesY, 1);
  EXPECT_EQ(bridgesZ, 0);
  EXPECT_TRUE(bridgesBuilding);
  EXPECT_TRUE(bridgesRest);  // the build plays once and rests on its last frame
  // The reveal has been played, so the entry is 0 and a later visit to the grid will not play it
  // again.
  EXPECT_EQ(completedAfter, 0);
}

// Each case clicks once on a cell and reads the outcome two frames later, while the transition is
// still covering the screen: its target tells which level was chosen, before the room itself
// changes.
TEST_F(MenusTest, ReleaseOnAButtonEntersItsLevelAtTheStepItsProgressHoldsOnlyWhenThePressBeganThere) {
  struct Case {
    const char* name;
    int32_t room;
    double x, y, progress;
    bool pressElsewhere, enters;
    double level, points;
    bool refused;
  };
  // Progress 60 is 2 * 25 + 10, hence step 3 with 10 points. The tutorial ignores its 10 points
  // and starts at step 1 with none. For the cases that do not enter, level and points are not
  // compared.
  const Case cases[] = {
      {"level with progress", rm_MullerLyer, 509, 233, 60, false, true, 3, 10, false},
      {"tutorial starts without points", rm_Primer, 343, 316, 10, false, true, 1, 0, false},
      {"press began elsewhere", rm_MullerLyer, 509, 233, 0, true, false, 0, 0, false},
      {"locked placeholder", rm_Zollner, 675, 150, 0, false, false, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int wx = 0, wy = 0, ex = 0, ey = 0;
    int32_t target = -9;
    double level = -1, points = -1;
    bool refused = false;
    GameRun r = Run(
        {},
        [&](int frame) {
          Calibrate(frame);
          if (frame == kGo) {
            // A beaten tutorial opens the Müller-Lyer cell but leaves Zollner locked, which gives
            // the table both an open level and a placeholder to click.
            global(v_completed).Elem(rm_Primer) = 0;
            global(v_progress).Elem(c.room) = c.progress;
            room_goto(rm_LevelSelect);
          }
          if (frame == kArrived - 3) {
            ToWindow(c.x, c.y, &wx, &wy);
            // For the press that begins elsewhere: 200 to the left of the button and 100 below it,
            // in room pixels.
            ToWindow(c.x - 200, c.y + 100, &ex, &ey);
          }
          if (frame == kArrived + 2) {
            // Without a transition the target reads -1, the value expected whenever no level is
            // entered.
            target = instance_exists(o_transition) ? get_on(o_transition, v_target).I32() : -1;
            level = global(v_level).Real();
            points = global(v_points).Real();
            refused = instance_exists(o_validation);
            return true;
          }
          return false;
        },
        [&](int frame) {
          if (c.pressElsewhere) {
            // The pointer is moved a frame before the press, and then onto the button in the same
            // frame as the release. The button thus sees a release over itself without ever having
            // seen the press.
            if (frame == kArrived - 1) IO_OnMouseMove(ex, ey);
            if (frame == kArrived) IO_OnMouseDown(1, ex, ey);
            if (frame == kArrived + 1) {
              IO_OnMouseMove(wx, wy);
              IO_OnMouseUp(1, wx, wy);
            }
          } else {
            Click(frame, kArrived, wx, wy);
          }
        });
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
    EXPECT_EQ(target, c.enters ? c.room : -1);
    if (c.enters) {
      EXPECT_EQ(level, c.level);
      EXPECT_EQ(points, c.points);
    }
    EXPECT_EQ(refused, c.refused);
  }
}

TEST_F(MenusTest, ClickingADifficultyDotPicksTheStartingStepOnlyOnABeatenLevel) {
  struct Case {
    bool beaten;
    int dot;
    double progress;
  };
  // Dot n sets the progress to n * 25, so dot 0 gives 0 and dot 4 gives 100. On the level that is
  // not beaten the click must leave the 60 it started with.
  for (const Case c : {Case{true, 0, 0}, Case{true, 4, 100}, Case{false, 0, 60}}) {
    SCOPED_TRACE(std::to_string(c.dot) + (c.beaten ? " beaten" : ""));
    int wx = 0, wy = 0;
    double progress = -1;
    GameRun r = Run(
        {},
        [&](int frame) {
          Calibrate(frame);
          if (frame == kGo) {
            global(v_completed).Elem(rm_Primer) = 0;
            if (c.beaten) global(v_completed).Elem(rm_MullerLyer) = 0;
            global(v_progress).Elem(rm_MullerLyer) = 60;  // step 2 of 5
            room_goto(rm_LevelSelect);
          }
          if (frame == kArrived - 3) {
            CInstance* b = ButtonFor(rm_MullerLyer);
            // Without the button the run stops here with progress at -1, which none of the cases
            // expects.
            if (!b) return true;
            // Five dots 16 apart centred under the button.
            const double x = 509 + c.dot * 16 - 32, y = 233 + get(b, v_sprite_height).Real() / 2 + 10;
            ToWindow(x, y, &wx, &wy);
          }
          if (frame == kArrived + 3) {
            progress = global(v_progress).At(rm_MullerLyer).Real();
            return true;
          }
          return false;
        },
        [&](int frame) { Click(frame, kArrived, wx, wy); });
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
    EXPECT_EQ(progress, c.progress);
  }
}

TEST_F(MenusTest, SideSwitchOpensAtThirtyThreeStepsAndLeadsToTheBSide) {
  struct Case {
    int beaten;
    bool open;
  };
  // The two sides of the threshold. With 32 steps a placeholder with 1 left to go stands in the
  // switch's place; with 33 the switch itself is there.
  for (const Case c : {Case{32, false}, Case{33, true}}) {
    SCOPED_TRACE(c.beaten);
    int wx = 0, wy = 0, switchedAt = -1;
    double lockedInPlace = -1, label = 0, bridgesDone = 1;
    std::string labelA, labelB;
    double activeset = -1, visited = -1;
    int32_t focused = -2, switchId = -1;
    GameRun r = Run(
        {},
        [&](int frame) {
          Calibrate(frame);
          if (frame == kGo) {
            Beat(c.beaten);
            room_goto(rm_LevelSelect);
          }
          if (frame == kArrived - 2) {
            CInstance* s = ButtonFor(rm_LevelSelect);
            label = s != nullptr;
            if (s) labelB = text(var(s, v_illusionname));
            for (const Button& b : Grid()) {
              if (b.target == 0 && b.x == 343 && b.y == 648 - 60) lockedInPlace = b.locked;
            }
            for (int32_t i = 0; i < instance_number(o_bridgex); ++i) {
              CInstance* b = instance_find(o_bridgex, i);
              // Beat marks its levels as already revealed, so by now no bridge may still be
              // building; a single one short of its last image clears the flag.
              if (ne(get(b, v_image_index), get(b, v_image_number).Real() - 1)) bridgesDone = 0;
            }
            ToWindow(343, 588, &wx, &wy);
          }
          // The locked case has all it needs from two frames before and stops here, without
          // waiting for a change of side that will not come.
          if (!c.open) return frame == kArrived;
          if (switchedAt < 0 && frame > kArrived && eq(global(v_activeset), 1)) switchedAt = frame;
          // After the side has changed the grid is built anew; 20 frames later the switch must
          // carry the other label and have the focus.
          if (switchedAt > 0 && frame == switchedAt + 20) {
            activeset = global(v_activeset).Real();
            visited = global(v_visited_side_b).Real();
            CInstance* s = ButtonFor(rm_LevelSelect);
            if (s) labelA = text(var(s, v_illusionname));
            switchId = id_of(s);
            focused = FocusedId();
            return true;
          }
          return false;
        },
        [&](int frame) { Click(frame, kArrived, wx, wy); });
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
    EXPECT_EQ(bridgesDone, 1);
    if (!c.open) {
      EXPECT_EQ(label, 0);
      EXPECT_EQ(lockedInPlace, 1);
      continue;
    }
    EXPECT_EQ(labelB, "To the B-side");
    EXPECT_EQ(activeset, 1);
    EXPECT_EQ(visited, 1);
    EXPECT_EQ(labelA, "To the A-side");
    EXPECT_EQ(focused, switchId);
  }
}

// ---- modes -------------------------------------------------------------------------------

TEST_F(MenusTest, EndlessModeButtonsShowFromTenStepsAndTheEndlessButtonSwitchesTheMode) {
  struct Case {
    int beaten;
    bool shown, viaTab;  // the endless button clicked, or Tab under focus control
  };
  // Nine steps and ten are the two sides of the threshold, each tried with the mouse and with Tab,
  // so that neither way reaches endless mode too early.
  for (const Case c : {Case{9, false, false}, Case{10, true, false}, Case{9, false, true}, Case{10, true, true}}) {
    SCOPED_TRACE(std::to_string(c.beaten) + (c.viaTab ? " tab" : " click"));
    int wx = 0, wy = 0;
    double visible = -1, endless = -1, visitedEndless = -1, normalClickable = -1, endlessClickable = -1;
    GameRun r = Run(
        {},
        [&](int frame) {
          Calibrate(frame);
          if (frame == kGo) {
            Beat(c.beaten);
            room_goto(rm_LevelSelect);
          }
          if (frame == kGo + 5) {
            visible = get_on(o_endlessmode, v_visible).Real() + get_on(o_normalmode, v_visible).Real();
            ToWindow(200, 630, &wx, &wy);
          }
          if (frame == kGo + 10) {
            endless = global(v_endlessmode).Real();
            visitedEndless = global(v_visitedendless).Real();
            // The flag is set on a button that cannot be clicked, so it is inverted here. The
            // button of the mode in force is the one that is off: after a switch to endless,
            // normal can be clicked and endless cannot.
            normalClickable = 1 - get_on(o_normalmode, v_i_cantbefaker).Real();
            endlessClickable = 1 - get_on(o_endlessmode, v_i_cantbefaker).Real();
            return true;
          }
          return false;
        },
        [&](int frame) {
          if (c.viaTab) {
            Tap(frame, kGo + 7, kKeyTab);
          } else {
            Click(frame, kGo + 7, wx, wy);
          }
        });
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
    EXPECT_EQ(visible, c.shown ? 2 : 0);
    EXPECT_EQ(endless, c.shown ? 1 : 0);
    EXPECT_EQ(visitedEndless, c.shown ? 1 : 0);
    EXPECT_EQ(normalClickable, c.shown ? 1 : 0);
    EXPECT_EQ(endlessClickable, c.shown ? 0 : 1);
  }
}

// The key rebuilds the grid in place, so a rebuild that left the old cells or bridges behind would
// show up as higher counts. The different start values of `before` and `after` make a run that
// ended early fail.
TEST_F(MenusTest, RebuildingTheGridInDebugModeLeavesNoDuplicates) {
  int before[2] = {-1, -1}, after[2] = {-2, -2};
  GameRun r = Run(
      {"-debug"},
      [&](int frame) {
        if (frame == kGo) {
          Beat(12);
          room_goto(rm_LevelSelect);
        }
        if (frame == kGo + 5) {
          before[0] = int(Grid().size());
          before[1] = instance_number(o_bridgex);
        }
        if (frame == kGo + 10) {
          after[0] = int(Grid().size());
          after[1] = instance_number(o_bridgex);
          return true;
        }
        return false;
      },
      [&](int frame) { Tap(frame, kGo + 7, kKeyP); });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  // Twelve steps are enough for bridges to exist; without this check the comparison below could
  // pass on 0 and 0.
  EXPECT_GT(before[1], 0);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[1]);
}

TEST_F(MenusTest, BeatingTheFinalLevelOpensTheCreditsOneStepAfterTheGridAndSavesItShown) {
  double state = -1, completed = -9;
  std::string saved;
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) {
      // Beaten, with the reveal not shown yet. That is what makes the grid open the credits by
      // itself and then turn the entry into 0.
      global(v_completed).Elem(rm_Shuffle) = -1;
      room_goto(rm_LevelSelect);
    }
    if (frame == kGo + 3) {
      state = menus::MenuState(nullptr, nullptr);
      completed = global(v_completed).At(rm_Shuffle).Real();
      // Read while the game is still running, so the file comes from showing the credits and not
      // from anything done at the end of the run.
      saved = ReadFile(Folder() / "save.ini");
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  EXPECT_TRUE(Has(r.output, "Showing credits")) << r.output;
  EXPECT_EQ(state, 2);
  EXPECT_EQ(completed, 0);
  EXPECT_FALSE(saved.empty());
}

// A second manager raises a non-fatal error (a dialog in a windowed run, none headless):
// the game goes on, and both managers build their grids.
TEST_F(MenusTest, ASecondManagerRaisesANonFatalErrorAndBothBuildTheirGrids) {
  int grid = -1, framesAfter = 0;
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) room_goto(rm_LevelSelect);
    if (frame == kGo + 2) instance_create_depth(0, 0, 0, o_levelselect);
    if (frame == kGo + 4) grid = int(Grid().size());
    // Counts frames kGo + 3 to kGo + 8, six in all; a game stopped by the error would give fewer.
    if (frame > kGo + 2) ++framesAfter;
    return frame >= kGo + 8;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(Has(r.output, "ERROR!!! :: ")) << r.output;
  EXPECT_TRUE(Has(r.output, "Multiple level select managers detected.")) << r.output;
  EXPECT_FALSE(Has(r.output, "FATAL")) << r.output;
  EXPECT_EQ(framesAfter, 6) << "the game goes on after the report";
  // Each manager builds the full 13 cells, so two of them give 26.
  EXPECT_EQ(grid, 2 * 13);
}

// Endless mode is on in both cases, so only the number of beaten steps differs: the highlight
// needs the mode to be open as well as set.
TEST_F(MenusTest, ModeHighlightShowsGreyBehindTheEndlessButtonInEndlessPlayOnceItIsOpen) {
  struct Case {
    int beaten;
    bool grey;
  };
  for (const Case c : {Case{9, false}, Case{10, true}}) {
    SCOPED_TRACE(c.beaten);
    int px = 0, py = 0;
    int32_t pixel = -1;
    GameRun r = Run({}, [&](int frame) {
      Calibrate(frame);
      if (frame == kGo) {
        Beat(c.beaten);
        global(v_endlessmode) = 1;
        room_goto(rm_LevelSelect);
      }
      if (frame == kGo + 10) {
        // Just inside the top of the highlight behind the endless-mode button at (200, 630).
        ToWindow(200, 576, &px, &py);
        CInstance* k = instance_find(o_KORVATEL, 0);
        // The mask drops the alpha byte. The expected grey has three equal channels, so the order
        // of red and blue does not matter.
        pixel = gametest::Builtin("surface_getpixel", get(k, v_application_surface), px, py).I32() & 0xFFFFFF;
        return true;
      }
      return false;
    });
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(pixel == 0x808080, c.grey) << std::hex << pixel << std::dec << " at " << px << "," << py;
  }
}

// ---- back and close ----------------------------------------------------------------------

TEST_F(MenusTest, BackKeyInALevelStoresItsScoreOutsideEndlessModeAndReturnsToTheGrid) {
  struct Case {
    int32_t room;
    bool endless;
    double level, points, progress, completed;
  };
  // Level and points become (level - 1) * 25 + points: 25 + 10 = 35 for step 2, and 0 + 10 = 10
  // for the tutorial at step 1. In endless mode nothing is stored and the progress stays 0.
  const Case cases[] = {
      {rm_MullerLyer, false, 2, 10, 35, -2},
      {rm_MullerLyer, true, 2, 10, 0, -2},
      {rm_Primer, false, 1, 10, 10, 0},  // left with the back button, the tutorial counts as seen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.room) + (c.endless ? " endless" : ""));
    int backAt = -1;
    double progress = -1, completed = -9;
    GameRun r = Run(
        {},
        [&](int frame) {
          if (frame == kGo) {
            global(v_endlessmode) = c.endless ? 1 : 0;
            room_goto(c.room);
          }
          if (frame == kGo + 3) {
            global(v_level) = c.level;
            global(v_points) = c.points;
          }
          // Read in the first frame in which the grid's room is seen, by which time the score has
          // been stored and the grid built.
          if (frame > kGo + 5 && backAt < 0 && Room() == rm_LevelSelect) {
            backAt = frame;
            progress = global(v_progress).At(c.room).Real();
            completed = global(v_completed).At(c.room).Real();
            return true;
          }
          return false;
        },
        [&](int frame) { Tap(frame, kGo + 10, kKeyEsc); });
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "Esc pressed")) << r.output;
    ASSERT_GT(backAt, 0) << r.output;
    EXPECT_EQ(progress, c.progress);
    // The grid's build shows the tutorial's reveal once and marks it shown.
    EXPECT_EQ(completed, c.completed);
  }
}

TEST_F(MenusTest, CloseButtonEndsTheGameThroughATransition) {
  int wx = 0, wy = 0;
  int32_t target = 0;
  double freeze = -1;
  GameRun r = Run(
      {},
      [&](int frame) {
        Calibrate(frame);
        if (frame == kGo) room_goto(rm_LevelSelect);
        if (frame == kArrived - 2) ToWindow(get_on(o_close, v_xstart).Real(), get_on(o_close, v_ystart).Real(), &wx, &wy);
        if (frame == kArrived + 2 && instance_exists(o_transition)) {
          target = get_on(o_transition, v_target).I32();
          freeze = get_on(o_transition, v_freeze).Real();
        }
        // The watcher never stops the run: the game has to end by itself, and r.frames tells when
        // it did.
        return false;
      },
      [&](int frame) { Click(frame, kArrived, wx, wy); });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  EXPECT_EQ(target, -3);
  EXPECT_EQ(freeze, 75);  // held only once the cover is complete
  // Covered after 10 steps, the game ends 75 steps later.
  EXPECT_GE(r.frames, kArrived + 85);
  EXPECT_LE(r.frames, kArrived + 90);
}

// ---- credits -----------------------------------------------------------------------------

TEST_F(MenusTest, CreditsScrollOnTheirScreenAndCloseByThemselvesOrWithTheBackKey) {
  struct Case {
    bool backKey;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.backKey);
    int wx = 0, wy = 0, openedAt = -1, closedAt = -1;
    double camAt20 = -1, backAt4 = -1, backAt6 = -1, y1 = 0, y2 = 0, camBack = -1, show = -1;
    std::string date;
    GameRun r = Run(
        {},
        [&](int frame) {
          Calibrate(frame);
          if (frame == kGo) room_goto(rm_LevelSelect);
          if (frame == kArrived - 2) {
            ToWindow(get_on(o_creditstoggle, v_xstart).Real(), get_on(o_creditstoggle, v_ystart).Real(), &wx, &wy);
            date = text(get_on(o_credits, v_date));
          }
          const double state = menus::MenuState(nullptr, nullptr);
          if (openedAt < 0 && eq(state, 2)) openedAt = frame;
          // Gives up ten frames after the click if the credits did not open; the assertion on
          // openedAt then reports it.
          if (openedAt < 0) return frame > kArrived + 10;
          const int t = frame - openedAt;
          if (t == 4) backAt4 = get_on(o_backbutton, v_visible).Real();
          if (t == 6) backAt6 = get_on(o_backbutton, v_visible).Real();
          if (t == 10) y1 = get_on(o_credits, v_y).Real();
          if (t == 12) y2 = get_on(o_credits, v_y).Real();
          if (t == 20) camAt20 = global(v_camx).Real();
          // Far down the list, so it ends as soon as it has fully faded in.
          if (t == 21 && !c.backKey) set_on(o_credits, v_y, get_on(o_credits, v_ystart).Real() - 6000);
          if (closedAt < 0 && t > 0 && eq(state, 0)) {
            closedAt = frame;
            show = get_on(o_credits, v_show).Real();
          }
          // The camera needs some frames to travel back, so its position is read 20 frames after
          // closing and not at once.
          if (closedAt > 0 && frame == closedAt + 20) {
            camBack = global(v_camx).Real();
            return true;
          }
          return false;
        },
        [&](int frame) {
          Click(frame, kArrived, wx, wy);
          if (c.backKey && openedAt > 0) Tap(frame, openedAt + 30, kKeyEsc);
        });
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
    ASSERT_GT(openedAt, 0);
    EXPECT_EQ(backAt4, 0);
    EXPECT_EQ(backAt6, 1);
    // The two readings are two frames apart, and y falls as the list moves up.
    EXPECT_EQ(y1 - y2, 1);  // half a pixel a step
    EXPECT_EQ(camAt20, 1280);
    ASSERT_GT(closedAt, 0) << r.output;
    if (c.backKey) {
      EXPECT_GE(closedAt, openedAt + 30);
    } else {
      // The list is moved to its end at frame 21, so closing by 25 leaves it four frames to
      // notice.
      EXPECT_LE(closedAt, openedAt + 25);
    }
    EXPECT_EQ(show, 0);
    EXPECT_EQ(camBack, 0);
    // The build date, without leading zeros.
    EXPECT_TRUE(std::regex_match(date, std::regex("20[0-9][0-9]-[1-9][0-9]?-[1-9][0-9]?"))) << date;
    // Closing saves.
    EXPECT_TRUE(std::filesystem::exists(Folder() / "save.ini"));
  }
}

TEST_F(MenusTest, ThankYouScreenDrawsWithoutError) {
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) room_goto(rm_ThankYou);
    return frame == kGo + 5;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
}

// ---- transitions -------------------------------------------------------------------------

TEST_F(MenusTest, TransitionChangesTheRoomAfterItsCoverAndHoldAndSetsTheNextRoundsStep) {
  struct Case {
    int freeze;
    bool levelUp, endless;
    int changeAfter, goneAfter;
    double level;
    std::vector<double> flags;
  };
  // The room changes after 10 steps of cover, the hold and one more: 10 + 5 + 1 = 16, or 11
  // without a hold. Ten steps later the transition is gone. In normal play the flag set is number
  // level - 2, so level 2 sets flag 0 and level 3 flag 1. In endless play the flags stay as they
  // were.
  const Case cases[] = {
      {5, false, false, 16, 26, 2, {1, 0, 0, 0, 0}},
      {0, false, false, 11, 21, 2, {1, 0, 0, 0, 0}},
      {5, true, false, 16, 26, 3, {0, 1, 0, 0, 0}},
      {5, true, true, 16, 26, 3, {0, 0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.freeze) + (c.levelUp ? " level-up" : "") + (c.endless ? " endless" : ""));
    int changedAt = -1, goneAt = -1;
    double level = -1, won = -1;
    std::vector<double> flags;
    GameRun r = Run({}, [&](int frame) {
      if (frame == kGo) {
        global(v_level) = 2;
        global(v_endlessmode) = c.endless ? 1 : 0;
        // Flag 3 matches neither level 2 nor level 3, so it shows whether the flags were set anew
        // or left alone.
        for (int i = 0; i < 5; ++i) global(v_distractions).Elem(i) = i == 3 ? 1 : 0;
        CInstance* t = instance_create_depth(0, 0, 0, o_transition);
        var(t, v_target) = int32_t(rm_KeyMap);
        // The cases with 5 do not write the value, so they test the transition's own default as
        // well.
        if (c.freeze != 5) var(t, v_freeze) = c.freeze;  // 5 is the transition's own
        var(t, v_leveluplogic) = c.levelUp ? 1 : 0;
        // Set so that the check for 0 after the room change proves the transition resets it.
        global(v_won) = 1;
      }
      if (frame <= kGo) return false;
      if (changedAt < 0 && Room() == rm_KeyMap) {
        changedAt = frame;
        level = global(v_level).Real();
        won = global(v_won).Real();
        for (int i = 0; i < 5; ++i) flags.push_back(global(v_distractions).At(i).Real());
      }
      if (changedAt > 0 && goneAt < 0 && !instance_exists(o_transition)) goneAt = frame;
      return goneAt > 0;
    });
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
    EXPECT_EQ(changedAt - kGo, c.changeAfter);
    EXPECT_EQ(goneAt - kGo, c.goneAfter);
    EXPECT_EQ(level, c.level);
    EXPECT_EQ(won, 0);
    EXPECT_EQ(flags, c.flags);
  }
}

TEST_F(MenusTest, TransitionHeldForAPromptNeitherCountsDownNorChangesTheRoom) {
  double freeze = -1, anim = -1;
  int room = -1;
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) {
      CInstance* t = instance_create_depth(0, 0, 0, o_transition);
      var(t, v_target) = int32_t(rm_KeyMap);
      var(t, v_promptcontinue) = 1;
    }
    // Forty frames are well past the 16 after which an unprompted transition changes the room. The
    // cover must be complete, at 1, with the hold still at its full 5.
    if (frame == kGo + 40) {
      freeze = get_on(o_transition, v_freeze).Real();
      anim = get_on(o_transition, v_anim).Real();
      room = Room();
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(freeze, 5);
  EXPECT_EQ(anim, 1);
  EXPECT_EQ(room, rm_Start);
}

TEST_F(MenusTest, SoftTransitionAloneCountsAsATransitionAndHoldsItsVeilAtAThird) {
  double active = -1, alph = -1, after = -1;
  GameRun r = Run({}, [&](int frame) {
    CInstance* k = instance_find(o_KORVATEL, 0);
    // Late enough that the start-up's rescale, which ends any veil, is over.
    constexpr int kAt = 120;
    if (frame == kAt) instance_create_depth(0, 0, -1000, o_softtransition);
    if (frame == kAt + 5) {
      active = menus::TransitionActive() ? 1 : 0;
      alph = get_on(o_softtransition, v_alph).Real();
      // Removed in the frame that read it, so that the next frame shows the active state ending
      // with the veil.
      instance_destroy_target(k, k, o_softtransition);
    }
    if (frame == kAt + 6) {
      after = menus::TransitionActive() ? 1 : 0;
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(active, 1);
  EXPECT_DOUBLE_EQ(alph, 0.3);
  EXPECT_EQ(after, 0);
}

TEST_F(MenusTest, MenuStateIsTheManagersAndReadsZeroWithoutOne) {
  double without = -1, written = -1;
  GameRun r = Run({}, [&](int frame) {
    CInstance* k = instance_find(o_KORVATEL, 0);
    if (frame == 2) {
      // With no manager in the start room there is nothing to hold the state: the 1 written here
      // must be lost, and the read that follows must give 0.
      menus::MenuState(k, k, 1);
      without = menus::MenuState(k, k);
      room_goto(rm_LevelSelect);
    }
    if (frame == 5) {
      menus::MenuState(k, k, 2);
      written = menus::MenuState(k, k);
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(without, 0);
  EXPECT_EQ(written, 2);
}

// ---- translations ------------------------------------------------------------------------

TEST_F(MenusTest, MenuTextsFollowTheLanguageAndCountryOfTheLocale) {
  struct Case {
    const char* lang;
    std::vector<std::string> flags;
    bool dutch;
  };
  // Dutch is chosen by the language or by the country: nl_BE and en_NL each match on one of them,
  // fr_BE on neither. Debug mode overrides the locale and keeps English.
  const Case cases[] = {
      {"nl_NL.UTF-8", {}, true},  {"nl_BE.UTF-8", {}, true},  {"en_NL.UTF-8", {}, true},
      {"fr_BE.UTF-8", {}, false}, {"en_US.UTF-8", {}, false}, {"nl_NL.UTF-8", {"-debug"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + (c.flags.empty() ? "" : " debug"));
    const char* saved[3] = {getenv("LC_ALL"), getenv("LC_MESSAGES"), getenv("LANG")};
    // Copied before the environment is changed, as the pointers from getenv may not outlive that.
    // Afterwards `saved` is used only to tell a variable that was unset from one that was empty.
    const std::string keep[3] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : ""};
    // LC_ALL and LC_MESSAGES take precedence over LANG, so a value from the machine running the
    // tests would hide the case's own.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", c.lang, 1);
    std::string name, sideB, header, thanks;
    GameRun r = Run(c.flags, [&](int frame) {
      name = text(global(v_l_languagename));
      sideB = text(global(v_l_side_b));
      header = text(global(v_l_warningheader));
      thanks = text(global(v_l_thxforplaying));
      return frame == 2;
    });
    const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // Put back before the assertions, so a failing case does not leave its locale to later tests.
    for (int i = 0; i < 3; ++i) {
      if (saved[i]) {
        setenv(names[i], keep[i].c_str(), 1);
      } else {
        unsetenv(names[i]);
      }
    }
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(name, c.dutch ? "Nederlands" : "English");
    EXPECT_EQ(sideB, c.dutch ? "Naar de B-zijde" : "To the B-side");
    EXPECT_EQ(header, c.dutch ? "EPILEPSIEWAARSCHUWING" : "PHOTOSENSITIVE EPILEPSY WARNING");
    EXPECT_EQ(thanks, c.dutch ? "Bedankt voor het spelen!" : "Thanks for playing!");
    EXPECT_EQ(Has(r.output, "Switching to default language because of debug mode"), !c.flags.empty());
  }
}

}  // namespace
