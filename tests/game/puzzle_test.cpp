// The puzzle on the built data file, in this process: rounds dealt by the level
// controller, pieces clicked through injected mouse input, judging, its marks and save,
// the intermission prompts, the tutorial's stages, shuffle runs and difficulty steps, each
// as the running game has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "game_run.h"
#include "input/input.h"
#include "screen_tour.h"
#include "scripts.h"

namespace {

using namespace kit;
using gametest::Builtin;
using gametest::GameRun;

class PuzzleTest : public gametest::GameRunTest {
protected:
  static double G(const GameVarRef& v) { return global(v).Real(); }
  static std::vector<CInstance*> Pieces(int32_t object) {
    std::vector<CInstance*> out;
    for (int32_t i = 0; i < instance_number(object); ++i) out.push_back(instance_find(object, i));
    return out;
  }
  static CInstance* Faker(int32_t object) {
    for (CInstance* p : Pieces(object)) {
      if (eq(var(p, v_shape), 1)) return p;
    }
    return nullptr;
  }
  // A left click at a window point: the pointer moves there, then the button is pressed
  // in one frame and released in the next.
  static void Click(int frame, int at, int x, int y) {
    if (frame == at - 1) IO_OnMouseMove(x, y);
    if (frame == at) IO_OnMouseDown(1, x, y);
    if (frame == at + 1) IO_OnMouseUp(1, x, y);
  }
  // The window point that shows a room point: the pointer is moved to two known window
  // points first (Calibrate in frames 1 to 3, before a test leaves the start room), and
  // the room points they land on give the view's scale and offset (a window narrowed by
  // the display letterboxes the view).
  static void Calibrate(int frame) {
    CInstance* k = instance_find(o_KORVATEL, 0);
    if (frame == 1) IO_OnMouseMove(100, 100);
    if (frame == 2) {
      s_offX = get(k, v_mouse_x).Real();
      s_offY = get(k, v_mouse_y).Real();
      IO_OnMouseMove(300, 300);
    }
    if (frame == 3) {
      s_scaleX = (get(k, v_mouse_x).Real() - s_offX) / 200;
      s_scaleY = (get(k, v_mouse_y).Real() - s_offY) / 200;
      s_offX -= 100 * s_scaleX;
      s_offY -= 100 * s_scaleY;
    }
  }
  static void ToWindow(double rx, double ry, int* wx, int* wy) {
    *wx = int(std::lround((rx - s_offX) / s_scaleX));
    *wy = int(std::lround((ry - s_offY) / s_scaleY));
  }
  static inline double s_scaleX = 1, s_scaleY = 1, s_offX = 0, s_offY = 0;
  static bool Has(const std::string& output, const std::string& line) {
    return output.find(line) != std::string::npos;
  }
};

constexpr int kGo = 3;       // the frame in which a test sends the game to its room
constexpr int kDealt = 5;    // the round is dealt in the room's first step

// ---- the round set-up --------------------------------------------------------------------

TEST_F(PuzzleTest, RoundFromAKnownListPositionNumbersNineShapesAndPicksTheListsFaker) {
  constexpr int kPointer = 100;  // the list holds 200 more entries every step
  double expected = -1, rand = -2, prevrandom = -2;
  std::vector<int> nids, iids;
  int fakers = 0, fakerIid = -1;
  bool focusOnFifth = false, startOnFifth = false;
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) {
      global(v_points) = 5;  // stage 2: nine candidates
      global(v_prevrandom) = -1;
      global(v_randompointer) = kPointer;
      // Nine draws choose the candidates, the tenth the faker among the nine.
      const double u = Builtin("ds_list_find_value", global(v_randomlist), kPointer + 10).Real();
      expected = std::floor(u * 9);
      room_goto(rm_Primer);
    }
    if (frame != kDealt) return false;
    CInstance* c = instance_find(o_shapescontroller, 0);
    if (!c) return true;
    rand = var(c, v_rand).Real();
    prevrandom = G(v_prevrandom);
    // The focus starts on the middle one of the nine, position 4.
    const int32_t fifth = id_of(instance_find(o_shape, 4));
    focusOnFifth = eq(get_on(o_focus, v_focusedinstance), fifth);
    startOnFifth = eq(get_on(o_focus, v_startinstance), fifth);
    for (CInstance* p : Pieces(o_shape)) {
      nids.push_back(var(p, v_nid).I32());
      iids.push_back(var(p, v_iid).I32());
      if (eq(var(p, v_shape), 1)) {
        ++fakers;
        fakerIid = var(p, v_iid).I32();
      }
    }
    return true;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  EXPECT_TRUE(Has(r.output, "Viable fakers: 9")) << r.output;
  EXPECT_EQ(rand, expected);
  EXPECT_EQ(prevrandom, expected);
  EXPECT_TRUE(Has(r.output, "Chose nr " + std::to_string(int(expected) + 1) + " out of 9 instances.")) << r.output;
  EXPECT_EQ(nids, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(iids, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(fakers, 1);
  EXPECT_EQ(fakerIid, int(expected));
  EXPECT_TRUE(focusOnFifth);
  EXPECT_TRUE(startOnFifth);
  EXPECT_TRUE(Has(r.output, "\n4\n")) << r.output;
  // The colour stage's pieces went with their controller.
  EXPECT_FALSE(Has(r.output, "No viable faker"));
}

// ---- the tutorial -------------------------------------------------------------------------

TEST_F(PuzzleTest, TutorialFirstRoundOffersOnlyTheCircleAndAHitOnItGivesFivePoints) {
  int numbered = -1, colours = -1, hintsVisible = -1;
  double points = -1, won = -1, fakerNid = -9, accused = -9, blend = -1;
  int cx = 0, cy = 0;
  GameRun r = Run({}, [&](int frame) {
    Calibrate(frame);
    if (frame == kGo) room_goto(rm_Primer);
    if (frame == kDealt) {
      numbered = 0;
      for (CInstance* p : Pieces(o_shape)) numbered += ge(var(p, v_nid), 0) ? 1 : 0;
      colours = instance_number(o_colortut);
      hintsVisible = 0;
      for (int32_t h : {o_tutorialmousehint, o_tutorialkeyhint, o_tutorialbuttonhint}) {
        if (CInstance* i = instance_find(h, 0)) hintsVisible += truthy(get(i, v_visible)) ? 1 : 0;
      }
      CInstance* f = Faker(o_shape);
      if (!f) return true;
      fakerNid = var(f, v_nid).Real();
      ToWindow(get(f, v_x).Real() + 100, get(f, v_y).Real() + 100, &cx, &cy);
    }
    Click(frame, kDealt + 1, cx, cy);
    if (frame == kDealt + 3) {
      points = G(v_points);
      won = G(v_won);
      if (CInstance* f = Faker(o_shape)) accused = var(f, v_accusedstate).Real();
      blend = get(instance_find(o_KORVATEL, 0), v_image_blend).Real();
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  EXPECT_TRUE(Has(r.output, "Viable fakers: 1")) << r.output;
  EXPECT_EQ(numbered, 1);
  EXPECT_EQ(fakerNid, 0);
  EXPECT_EQ(colours, 0);
  EXPECT_EQ(hintsVisible, 3);
  EXPECT_EQ(points, 5);
  EXPECT_EQ(won, 1);
  EXPECT_EQ(accused, -1);
  EXPECT_EQ(blend, 32768);
}

TEST_F(PuzzleTest, TutorialMissIsFreeButFlashesRedAndMarksTheShape) {
  double points = -1, won = -1, accused = -9, blend = -1, alpha = -1, consecutive = -1;
  int cx = 0, cy = 0, marks = -1, frame0 = -1;
  GameRun r = Run({}, [&](int frame) {
    Calibrate(frame);
    if (frame == kGo) {
      global(v_points) = 5;
      global(v_consecutivewins) = 4;
      room_goto(rm_Primer);
    }
    if (frame == kDealt) {
      for (CInstance* p : Pieces(o_shape)) {
        if (!eq(var(p, v_shape), 1)) {
          ToWindow(get(p, v_x).Real() + 100, get(p, v_y).Real() + 100, &cx, &cy);
          break;
        }
      }
    }
    Click(frame, kDealt + 1, cx, cy);
    if (frame == kDealt + 3) {
      points = G(v_points);
      won = G(v_won);
      consecutive = G(v_consecutivewins);
      for (CInstance* p : Pieces(o_shape)) {
        if (ne(var(p, v_accusedstate), 0)) accused = var(p, v_accusedstate).Real();
      }
      CInstance* c = instance_find(o_KORVATEL, 0);
      blend = get(c, v_image_blend).Real();
      alpha = get(c, v_image_alpha).Real();
      marks = instance_number(o_validation);
      if (CInstance* m = instance_find(o_validation, 0)) frame0 = get(m, v_image_index).I32();
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  EXPECT_EQ(points, 5);
  EXPECT_EQ(won, 0);
  EXPECT_EQ(accused, 1);
  EXPECT_EQ(consecutive, 0);
  EXPECT_EQ(blend, 255);
  EXPECT_GT(alpha, 1.4);
  EXPECT_EQ(marks, 1);
  EXPECT_EQ(frame0, 0);
}

// Pressing on a shape and letting go elsewhere accuses nothing; a shape near the right
// edge is hovered through its copy one room width to the left.
TEST_F(PuzzleTest, APressMovedOffAccusesNothingAndAWrapCopyCountsAsThePiece) {
  double heldAfter = -1, drawxoff = 1, over = -1;
  int marks = -1, ax = 0, ay = 0, bx = 0, by = 0, copyX = 0, copyY = 0;
  GameRun r = Run({}, [&](int frame) {
    Calibrate(frame);
    if (frame == kGo) {
      global(v_points) = 5;
      room_goto(rm_Primer);
    }
    CInstance* a = instance_find(o_shape, 0);
    CInstance* edge = instance_find(o_shape, 8);
    if (frame == kDealt) {
      ToWindow(get(a, v_x).Real() + 100, get(a, v_y).Real() + 100, &ax, &ay);
      ToWindow(get(a, v_x).Real() + 100, get(a, v_y).Real() + 450, &bx, &by);
      // A shape whose right part hangs over the right edge, hovered at its left copy.
      const double w = get(edge, v_room_width).Real();
      var(edge, v_i_wraphoroff) = 0;  // copies at the room's own width; it stays put
      var(edge, v_i_borderhor) = 0;
      set(edge, v_x, w - 50);
      ToWindow(100, get(edge, v_y).Real() + 100, &copyX, &copyY);
    }
    if (frame == kDealt) IO_OnMouseMove(ax, ay);
    if (frame == kDealt + 1) IO_OnMouseDown(1, ax, ay);
    if (frame == kDealt + 2) IO_OnMouseMove(bx, by);
    if (frame == kDealt + 3) IO_OnMouseUp(1, bx, by);
    if (frame == kDealt + 4) {
      heldAfter = var(a, v_i_held).Real();
      marks = instance_number(o_validation);
      IO_OnMouseMove(copyX, copyY);
    }
    if (frame == kDealt + 6) {
      over = var(edge, v_i_mouseover).Real();
      drawxoff = var(edge, v_i_drawxoff).Real();
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  EXPECT_EQ(heldAfter, 0);
  EXPECT_EQ(marks, 0);
  EXPECT_EQ(over, 1);
  EXPECT_LT(drawxoff, 0);
}

TEST_F(PuzzleTest, ConfirmOnTheFocusedShapeAccusesItUnderFocusControl) {
  constexpr int kEnter = 13;
  double accused = -9, shape = -9, method = -1;
  int marks = -1;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame == kGo) {
          global(v_points) = 5;
          CInstance* k = instance_find(o_KORVATEL, 0);
          input::UseFocusControl(k, k);  // focus control, as a first key press gives
          room_goto(rm_Primer);
        }
        if (frame == kDealt + 4) {
          CInstance* fifth = instance_find(o_shape, 4);
          if (!fifth) return true;
          accused = var(fifth, v_accusedstate).Real();
          shape = var(fifth, v_shape).Real();
          method = G(v_inputmethod);
          marks = instance_number(o_validation);
          return true;
        }
        return false;
      },
      [](int frame) {
        if (frame == kDealt + 1) IO_OnKeyDown(kEnter, false);
        if (frame == kDealt + 2) IO_OnKeyUp(kEnter);
      });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  EXPECT_EQ(method, 1);
  // The focus started on position 4: that shape is judged, hit or miss.
  EXPECT_EQ(accused, eq(shape, 1) ? -1 : 1);
  EXPECT_EQ(marks, 1);
}

// A press sounds once, from the piece pressed: by the pointer on a candidate, or by confirm
// on the focused one; the other candidates stay silent.
TEST_F(PuzzleTest, OnlyThePressedCandidatePlaysThePressSound) {
  constexpr int kEnter = 13;
  for (const bool keys : {false, true}) {
    int candidates = -1, sounds = -1, before = 0, ax = 0, ay = 0, pressAt = -1;
    double held = -1;
    GameRun r = Run(
        {},
        [&](int frame) {
          Calibrate(frame);
          CInstance* k = instance_find(o_KORVATEL, 0);
          if (frame == kGo) {
            global(v_points) = 5;  // the second tutorial round: nine numbered shapes
            if (keys) input::UseFocusControl(k, k);
            room_goto(rm_Primer);
          }
          // A candidate (the round numbers some of the shapes).
          CInstance* a = nullptr;
          for (CInstance* p : Pieces(o_shape)) {
            if (ge(var(p, v_nid), 0)) {
              a = p;
              break;
            }
          }
          if (frame >= kDealt && pressAt < 0 && a && truthy(Builtin("audio_group_is_loaded", 1)) &&
              truthy(Builtin("audio_group_is_loaded", 2))) {
            pressAt = frame + 2;
            candidates = 0;
            for (CInstance* p : Pieces(o_shape)) candidates += ge(var(p, v_nid), 0) ? 1 : 0;
            ToWindow(get(a, v_x).Real() + 100, get(a, v_y).Real() + 100, &ax, &ay);
            if (keys) input::MoveFocus(k, k, id_of(a), false);
          }
          // Each sound is a new o_spatialAudio, which may already be gone again by the end of
          // the frame: the sounds are counted by the instance ids handed out meanwhile.
          auto nextId = [] {
            CInstance* probe = instance_create_depth(0, 0, 0, o_spatialAudio);
            const int32_t id = id_of(probe);
            instance_destroy(probe);
            return id;
          };
          if (pressAt > 0 && frame == pressAt - 1) before = nextId();
          if (pressAt > 0 && frame == pressAt) {
            sounds = nextId() - before - 1;
            held = a ? var(a, v_i_held).Real() : -1;
            return true;
          }
          return frame > 600;
        },
        [&](int frame) {
          if (!keys && pressAt > 0 && frame == pressAt - 1) IO_OnMouseMove(ax, ay);
          if (!keys && pressAt > 0 && frame == pressAt) IO_OnMouseDown(1, ax, ay);
          if (keys && pressAt > 0 && frame == pressAt) IO_OnKeyDown(kEnter, false);
        });
    ASSERT_EQ(r.code, 0) << r.output;
    ASSERT_GT(pressAt, 0) << "the sound groups never loaded\n" << r.output;
    EXPECT_EQ(candidates, 9) << r.output;
    EXPECT_EQ(sounds, 1) << (keys ? "confirm" : "pointer");
    EXPECT_EQ(held, 1) << (keys ? "confirm" : "pointer");
  }
}

// A piece wholly past the left boundary moves right by the room width and the wrap offset
// while it is drawn; one whose origin is above the room moves down by the room height.
TEST_F(PuzzleTest, PiecesThatDriftPastAnEdgeReappearOnTheOtherSide) {
  double width = 0, height = 0, leftX = 0, topY = 0, keptX = 0;
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) {
      global(v_points) = 5;
      room_goto(rm_Primer);
    }
    CInstance* a = instance_find(o_shape, 0);
    CInstance* b = instance_find(o_shape, 1);
    CInstance* c = instance_find(o_shape, 2);
    if (frame == kDealt) {
      width = get(a, v_room_width).Real();
      height = get(a, v_room_height).Real();
      set(a, v_x, -250);  // right edge at -50, left of the boundary at 100
      set(b, v_y, -1);
      set(c, v_x, -50);  // right edge at 150: across the boundary, only copied
    }
    if (frame == kDealt + 1) {
      leftX = get(a, v_x).Real();
      topY = get(b, v_y).Real();
      keptX = get(c, v_x).Real();
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  EXPECT_EQ(leftX, -250 + width + 100);
  EXPECT_EQ(topY, -1 + height);
  EXPECT_EQ(keptX, -50);
}

// A verdict mark grows for 10 steps and fades for 26; ripples end with their animation.
TEST_F(PuzzleTest, AVerdictMarkLivesThirtySixStepsAndTwoAccusationsGiveTwoMarks) {
  int born = -1, gone = -1, twoMarks = -1;
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) room_goto(rm_MullerLyer);
    if (frame == kDealt) {
      CInstance* p = instance_find(o_MLline, 0);
      puzzle::Judge(p, p, 100, 100, 0);
      puzzle::Judge(p, p, 200, 100, 0);
      twoMarks = instance_number(o_validation);
      born = frame;
    }
    if (born > 0 && gone < 0 && instance_number(o_validation) == 0) gone = frame;
    return gone > 0 || frame > 80;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(twoMarks, 2);
  EXPECT_EQ(gone - born, 36);
}

// ---- judging in a level and the intermission ----------------------------------------------

// The intermission by keys alone: a released key moves on to the prompts; Tab gives the
// difficulty slider the focus and Tab again hands it to the continue prompt, which
// confirm then answers; the held transition goes on.
TEST_F(PuzzleTest, TheIntermissionIsPlayedByKeys) {
  constexpr int kTab = 9, kEnter = 13, kRight = 39;
  constexpr int kJudge = 6, kOn = 8, kTab1 = 12, kTab2 = 16, kConfirm = 20;
  int prompts = -1, focusAfterTab1 = -1, focusAfterTab2 = -1, promptsAfter = -1;
  double held = -1, heldAfter = -1;
  auto focused = [] {
    const double f = get_on(o_focus, v_focusedinstance).Real();
    CInstance* i = f >= 0 ? instance_by_id(int32_t(f)) : nullptr;
    return i ? get(i, v_object_index).I32() : -1;
  };
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame == kGo) {
          global(v_points) = 20;
          global(v_level) = 1;
          CInstance* k = instance_find(o_KORVATEL, 0);
          input::UseFocusControl(k, k);
          room_goto(rm_MullerLyer);
        }
        if (frame == kJudge) {
          CInstance* piece = instance_find(o_MLline, 0);
          if (!piece) return true;
          puzzle::Judge(piece, piece, 300, 300, 1);
        }
        if (frame == kOn + 2) {
          prompts = instance_number(o_promptcontinue) + instance_number(o_prompttakebreak);
          held = get_on(o_transition, v_promptcontinue).Real();
        }
        if (frame == kTab1 + 2) focusAfterTab1 = focused();
        if (frame == kTab2 + 2) focusAfterTab2 = focused();
        if (frame == kConfirm + 2) {
          promptsAfter = instance_number(o_promptcontinue);
          heldAfter = get_on(o_transition, v_promptcontinue).Real();
          return true;
        }
        return false;
      },
      [&](int frame) {
        if (frame == kOn) IO_OnKeyDown(kRight, false);
        if (frame == kOn + 1) IO_OnKeyUp(kRight);
        if (frame == kTab1) IO_OnKeyDown(kTab, false);
        if (frame == kTab1 + 1) IO_OnKeyUp(kTab);
        if (frame == kTab2) IO_OnKeyDown(kTab, false);
        if (frame == kTab2 + 1) IO_OnKeyUp(kTab);
        if (frame == kConfirm) IO_OnKeyDown(kEnter, false);
        if (frame == kConfirm + 1) IO_OnKeyUp(kEnter);
      });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(prompts, 2) << r.output;
  EXPECT_EQ(held, 1);
  EXPECT_EQ(focusAfterTab1, o_difficultyslider);
  EXPECT_EQ(focusAfterTab2, o_promptcontinue) << r.output;
  EXPECT_TRUE(gametest::LinesInOrder(r.output, {"[Intermission] Put focus on difficulty slider",
                                                "[Intermission] Put focus on prompt button"}))
      << r.output;
  EXPECT_EQ(promptsAfter, 0);
  EXPECT_EQ(heldAfter, 0);
}

TEST_F(PuzzleTest, BeatingADifficultySavesAndTheNextClickHoldsTheTransitionForThePrompts) {
  constexpr int kJudge = 6, kGoOn = 8, kContinue = 12;
  double points = -1, won = -1, markDepth = 0, markFrame = -1;
  bool beatenSound = false, hitSound = true;
  std::string saveBefore, saveAfter;
  int transitions = -1, sliders = -1, continues = -1, breaks = -1;
  double held = -1, freeze = -1, heldAfter = -1;
  int promptsAfter = -1;
  int px = 0, py = 0;
  double ww = 0, wh = 0;
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) {
      global(v_points) = 20;
      global(v_level) = 1;
      room_goto(rm_MullerLyer);
    }
    if (frame == kJudge) {
      saveBefore = ReadFile(Folder() / "save.ini");
      CInstance* piece = instance_find(o_MLline, 0);
      if (!piece) return true;
      // The level's own accusation is not written yet: accuse as it will, with a hit.
      puzzle::Judge(piece, piece, 300, 300, 1);
      points = G(v_points);
      won = G(v_won);
      beatenSound = truthy(Builtin("audio_is_playing", 16));
      hitSound = truthy(Builtin("audio_is_playing", 18)) || truthy(Builtin("audio_is_playing", 19)) ||
                 truthy(Builtin("audio_is_playing", 20));
      if (CInstance* m = instance_find(o_validation, 0)) {
        markDepth = get(m, v_depth).Real();
        markFrame = get(m, v_image_index).Real();
      }
      saveAfter = ReadFile(Folder() / "save.ini");
    }
    Click(frame, kGoOn, 640, 700);
    if (frame == kGoOn + 2) {
      transitions = instance_number(o_transition);
      sliders = instance_number(o_difficultyslider);
      continues = instance_number(o_promptcontinue);
      breaks = instance_number(o_prompttakebreak);
      held = get_on(o_transition, v_promptcontinue).Real();
      if (CInstance* p = instance_find(o_promptcontinue, 0)) {
        px = int(get(p, v_x).Real());
        py = int(get(p, v_y).Real());
        ww = Builtin("window_get_width").Real();
        wh = Builtin("window_get_height").Real();
      }
    }
    // While no room transition counts as running (the transition is not written yet), a
    // second click would start another one: the prompt is used through its action.
    if (frame == kContinue) {
      if (CInstance* p = instance_find(o_promptcontinue, 0)) event_user(p, p, 0);
    }
    if (frame == kContinue + 1) {
      heldAfter = get_on(o_transition, v_promptcontinue).Real();
      freeze = get_on(o_transition, v_freeze).Real();
      promptsAfter = instance_number(o_promptcontinue) + instance_number(o_prompttakebreak);
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  EXPECT_EQ(points, 25);
  EXPECT_EQ(won, 1);
  EXPECT_TRUE(beatenSound);
  EXPECT_FALSE(hitSound);
  EXPECT_EQ(markDepth, -500);
  EXPECT_EQ(markFrame, 1);
  // The level's section of save.ini, up to the next section.
  auto mullerLyer = [](const std::string& file) {
    const size_t at = file.find("[MullerLyer]\r\n");
    if (at == std::string::npos) return std::string();
    const size_t end = file.find("\r\n[", at);
    return file.substr(at, end == std::string::npos ? std::string::npos : end - at);
  };
  EXPECT_FALSE(Has(mullerLyer(saveBefore), "\r\nProgress=\"25.000000\""));
  EXPECT_TRUE(Has(mullerLyer(saveAfter), "\r\nProgress=\"25.000000\"")) << saveAfter;
  EXPECT_EQ(transitions, 1);
  EXPECT_EQ(sliders, 1);
  EXPECT_EQ(continues, 1);
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(held, 1);
  // In the GUI layer, right of the window's centre.
  EXPECT_EQ(px, std::lround(ww / 2 + 300));
  EXPECT_EQ(py, std::lround(wh / 2 - 70));
  // Continue, clicked: the transition goes on after 15 steps and both prompts are gone.
  EXPECT_EQ(heldAfter, 0);
  EXPECT_EQ(freeze, 15);
  EXPECT_EQ(promptsAfter, 0);
}

// While the prompts hold a beaten difficulty's transition, the level-up badge grows to its
// full size at the screen's centre; the prompts stand above and right of it. Shot with
// the prompts and the slider hidden, the places the prompts take (their frames with the
// focus's reach, their key hints inside) show only the black cover, while the badge shows
// beside them.
class PromptBadgeTest : public PuzzleTest, public testing::WithParamInterface<const char*> {
protected:
  void SetUp() override {
    PuzzleTest::SetUp();
    setenv("VX_HEADLESS_DISPLAY", GetParam(), 1);
  }
  void TearDown() override {
    unsetenv("VX_HEADLESS_DISPLAY");
    PuzzleTest::TearDown();
  }
};

TEST_P(PromptBadgeTest, TheLevelUpBadgeStaysOutOfThePromptsPlaces) {
  constexpr int kJudge = 6, kGoOn = 8, kCovered = 30;
  struct Place {
    double l, t, r, b;
  };
  std::vector<Place> places;
  int64_t inPlaces = -1, badge = -1;
  double gw = 0, gh = 0;
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) {
      global(v_points) = 20;
      global(v_level) = 1;
      room_goto(rm_MullerLyer);
    }
    if (frame == kJudge) {
      CInstance* piece = instance_find(o_MLline, 0);
      if (!piece) return true;
      puzzle::Judge(piece, piece, 300, 300, 1);
    }
    Click(frame, kGoOn, 640, 700);
    if (frame == kCovered) {
      for (int32_t object : {o_promptcontinue, o_prompttakebreak}) {
        for (CInstance* p : Pieces(object)) {
          // The frame grows by 5 while the prompt has the focus.
          const double x = get(p, v_x).Real(), y = get(p, v_y).Real(), pad = var(p, v_i_right).Real() + 5;
          places.push_back({x - pad, y - pad, x + pad, y + pad});
          set(p, v_visible, 0);
        }
      }
      for (CInstance* s : Pieces(o_difficultyslider)) set(s, v_visible, 0);
      gw = Builtin("display_get_gui_width").Real();
      gh = Builtin("display_get_gui_height").Real();
    }
    if (frame == kCovered + 1) {
      const screens::Picture shot = screens::CaptureWindow();
      if (shot.width <= 0 || gw <= 0) return true;
      const double sx = shot.width / gw, sy = shot.height / gh;
      inPlaces = badge = 0;
      for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
          const uint8_t* c = &shot.rgba[(size_t(y) * shot.width + x) * 4];
          const bool lit = std::max({c[0], c[1], c[2]}) > 40;
          if (!lit) continue;
          bool in = false;
          for (const Place& p : places)
            in = in || (x >= p.l * sx && x < p.r * sx && y >= p.t * sy && y < p.b * sy);
          ++(in ? inPlaces : badge);
        }
      }
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  ASSERT_EQ(places.size(), 2u) << r.output;
  EXPECT_GT(badge, 2000) << "the badge shows";
  EXPECT_EQ(inPlaces, 0) << "pixels of the badge in the prompts' places";
}

INSTANTIATE_TEST_SUITE_P(Displays, PromptBadgeTest, testing::Values("1280x720", "1920x1080"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "1280x720" ? "GameSize" : "FullHd";
                         });

TEST_F(PuzzleTest, AMissInALevelCostsAPointAndTheLastLevelRuleVoidsTheNextHit) {
  struct Case {
    bool lastLevel;
    double pointsAfterMiss, pointsAfterHit;
  };
  for (const Case& c : {Case{false, 2, 7}, Case{true, 0, 0}}) {
    double afterMiss = -1, afterHit = -1, blend = -1;
    int marked = -1, pieces = -1;
    GameRun r = Run({}, [&](int frame) {
      if (frame == kGo) {
        global(v_points) = 3;
        if (c.lastLevel) {
          global(v_shufflemode) = 1;
          global(v_shuffletype) = int32_t(rm_UltimateShuffle);
          global(v_level) = 6;
        }
        room_goto(rm_MullerLyer);
      }
      if (frame == kDealt + 1) {
        CInstance* ctl = instance_find(o_mullerlyercontrol, 0);
        const int32_t object = var(ctl, v_illusioninstance).I32();
        const Value faker = var(ctl, v_rand);
        CInstance* wrong = nullptr;
        CInstance* right = nullptr;
        for (CInstance* p : Pieces(object)) {
          if (eq(var(p, v_iid), faker)) right = p;
          else if (!wrong && eq(var(p, v_i_cantbefaker), 0)) wrong = p;
        }
        if (!wrong || !right) return true;
        puzzle::Judge(wrong, wrong, 0, 0, 0);
        afterMiss = G(v_points);
        blend = get(instance_find(o_KORVATEL, 0), v_image_blend).Real();
        marked = 0;
        pieces = int(Pieces(object).size());
        for (CInstance* p : Pieces(object)) marked += eq(var(p, v_accusedstate), 1) ? 1 : 0;
        puzzle::Judge(right, right, 0, 0, 1);
        afterHit = G(v_points);
        return true;
      }
      return false;
    });
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
    EXPECT_EQ(afterMiss, c.pointsAfterMiss) << c.lastLevel;
    EXPECT_EQ(blend, 255);
    EXPECT_EQ(afterHit, c.pointsAfterHit) << c.lastLevel;
    // The last level marks every piece but the faker.
    EXPECT_EQ(marked, c.lastLevel ? pieces - 1 : 1) << c.lastLevel;
  }
}

// ---- endless play's step toggles and the room distractions ------------------------------

TEST_F(PuzzleTest, EndlessTogglesWrapTheirFocusTabOpensTheDrawerAndAToggleRestartsWithItsStep) {
  constexpr int kTab = 9;
  int toggles = -1, expectedToggles = -2, transitions = -1;
  bool wrapDown = false, wrapUp = false, focusedFirst = false;
  double vis = -1, step = -1, justToggled = -9;
  bool neverAllOff = true;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame == kGo) {
          global(v_endlessmode) = 1;
          CInstance* k = instance_find(o_KORVATEL, 0);
          input::UseFocusControl(k, k);
          room_goto(rm_MullerLyer);
        }
        if (frame == kDealt) {
          expectedToggles = global(v_difficulties).At(rm_MullerLyer).I32() - 1;
          toggles = instance_number(o_difficultytoggle);
          CInstance* first = instance_find(o_difficultytoggle, 0);
          CInstance* last = instance_find(o_difficultytoggle, toggles - 1);
          wrapDown = eq(var(first, v_downoverwrite), id_of(last));
          wrapUp = eq(var(last, v_upoverwrite), id_of(first));
        }
        if (frame == kDealt + 8) {
          CInstance* first = instance_find(o_difficultytoggle, 0);
          focusedFirst = eq(get_on(o_focus, v_focusedinstance), id_of(first));
          vis = var(first, v_vis).Real();
          CInstance* second = instance_find(o_difficultytoggle, 1);
          event_user(second, second, 0);
          step = global(v_distractions).At(1).Real();
          transitions = instance_number(o_transition);
          justToggled = G(v_diffjusttoggled);
          // The switcher flips at random but never leaves every step off.
          CInstance* s = instance_create_depth(0, 0, 0, o_difftoggler);
          global(v_won) = 0;
          for (int i = 0; i < 5; ++i) global(v_distractions).Elem(i) = i == 0 ? 1 : 0;
          for (int n = 0; n < 40; ++n) {
            event_perform(s, s, 2, 0);  // its alarm 0
            bool any = false;
            for (int i = 0; i < 5; ++i) any = any || eq(global(v_distractions).At(i), 1);
            neverAllOff = neverAllOff && any;
          }
          return true;
        }
        return false;
      },
      [](int frame) {
        if (frame == kDealt + 1) IO_OnKeyDown(kTab, false);
        if (frame == kDealt + 2) IO_OnKeyUp(kTab);
      });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  EXPECT_GT(expectedToggles, 1);
  EXPECT_EQ(toggles, expectedToggles);
  EXPECT_TRUE(wrapDown);
  EXPECT_TRUE(wrapUp);
  EXPECT_TRUE(focusedFirst);
  EXPECT_EQ(vis, 1);
  EXPECT_EQ(step, 1);
  EXPECT_EQ(transitions, 1);
  EXPECT_EQ(justToggled, 1);
  EXPECT_TRUE(neverAllOff);
  EXPECT_TRUE(Has(r.output, "Switching distraction ")) << r.output;
}

TEST_F(PuzzleTest, TheOrbShowsAfterTenStepsAndMovingObjectsEnterAtAnEdge) {
  double alph10 = 9, alph11 = -9, speed = -1, x = 0, y = 0, width = 0, height = 0, direction = -1;
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) room_goto(rm_MullerLyer);
    if (frame == kDealt) {
      instance_create_depth(0, 0, -1000, o_blockerorb);
      CInstance* grid = instance_find(o_mullerlyercontrol, 0);
      var(grid, v_firstcolumn) = 100;
      var(grid, v_amountofcolumns) = 1;
      var(grid, v_firstrow) = 200;
      var(grid, v_amountofrows) = 1;
      var(grid, v_spacebetween) = 50;
      puzzle::CreateMovingObject(grid, grid, int32_t(o_HermannShadow), 30, 40, 2);
      CInstance* mover = instance_find(o_HermannShadow, 0);
      x = get(mover, v_x).Real();
      y = get(mover, v_y).Real();
      speed = get(mover, v_speed).Real();
      direction = get(mover, v_direction).Real();
      width = get(grid, v_room_width).Real();
      height = get(grid, v_room_height).Real();
    }
    CInstance* orb = instance_find(o_blockerorb, 0);
    if (frame == kDealt + 10) alph10 = var(orb, v_alph).Real();
    if (frame == kDealt + 11) {
      alph11 = var(orb, v_alph).Real();
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  EXPECT_LE(alph10, 0);
  EXPECT_GT(alph11, 0);
  EXPECT_EQ(speed, 2);
  // One lane each way: the row at 200, the column at 100.
  const bool fromLeft = x == -30 && y == 100 && direction == 0;
  const bool fromRight = x == width + 40 && y == 100 && direction == 180;
  const bool fromTop = x == 200 && y == -30 && direction == 270;
  const bool fromBottom = x == 200 && y == height + 40 && direction == 90;
  EXPECT_TRUE(fromLeft || fromRight || fromTop || fromBottom) << x << "," << y << " " << direction;
}

// ---- shuffle runs and difficulty steps -----------------------------------------------------

TEST_F(PuzzleTest, UltimateShuffleAtTwiceThePointsStartsAtLevelThreeWithStepsTwoAndFour) {
  double level = -1, mode = -1;
  std::vector<int> steps;
  int roomLater = -1;
  GameRun r = Run({}, [&](int frame) {
    if (frame == kGo) {
      global(v_progress).Elem(rm_UltimateShuffle) = 50;
      room_goto(rm_UltimateShuffle);
    }
    if (frame == kGo + 1) {
      level = G(v_level);
      mode = G(v_shufflemode);
      for (int i = 0; i < 5; ++i) steps.push_back(global(v_distractions).At(i).I32());
    }
    if (frame == kGo + 4) {
      // No level is open yet: the run leads back to the start room.
      roomLater = get(instance_find(o_KORVATEL, 0), v_room).I32();
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  EXPECT_EQ(level, 3);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(steps, (std::vector<int>{1, 0, 1, 0, 0}));
  EXPECT_EQ(roomLater, rm_Start);
}

TEST_F(PuzzleTest, StepsAnswerAndShufflePairsFollowTheLevel) {
  struct Seen {
    std::vector<int> plain, sixOnly, level3, level6, endless;
    int choice = -1, choiceAll = -1, ultimateMax = -1;
  } seen;
  GameRun r = Run({}, [&](int frame) {
    if (frame != kGo) return false;
    CInstance* c = instance_find(o_KORVATEL, 0);
    auto answers = [&] {
      std::vector<int> out;
      for (int n = 1; n <= 6; ++n) out.push_back(puzzle::StepOn(n) ? 1 : 0);
      return out;
    };
    auto entries = [] {
      std::vector<int> out;
      for (int i = 0; i < 5; ++i) out.push_back(global(v_distractions).At(i).I32());
      return out;
    };
    puzzle::DisableDistractions();
    seen.plain = answers();
    global(v_distractions).Elem(4) = 1;
    seen.sixOnly = answers();
    global(v_level) = 3;
    puzzle::SetShuffleDistractions();
    seen.level3 = entries();
    global(v_level) = 6;
    puzzle::SetShuffleDistractions();
    seen.level6 = entries();
    global(v_level) = 1;
    global(v_endlessmode) = 1;
    global(v_distractions).Elem(3) = 1;
    puzzle::SetShuffleDistractions();
    seen.endless = entries();
    seen.choice = puzzle::ChooseShuffleLevel(c, c, rm_Shuffle);
    global(v_set_unlock_all) = 1;
    seen.choiceAll = puzzle::ChooseShuffleLevel(c, c, rm_Shuffle);
    for (int k = 0; k < 200; ++k) {
      seen.ultimateMax = std::max(seen.ultimateMax, puzzle::ChooseShuffleLevel(c, c, rm_UltimateShuffle));
    }
    return true;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(seen.plain, (std::vector<int>{1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(seen.sixOnly, (std::vector<int>{0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(seen.level3, (std::vector<int>{1, 0, 1, 0, 0}));
  EXPECT_EQ(seen.level6, (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(seen.endless, (std::vector<int>{0, 0, 0, 1, 0}));
  EXPECT_EQ(seen.choice, 0);
  const std::vector<int> pool = {8, 7, 9, 5, 6, 10, 11, 14, 13, 12};
  EXPECT_NE(std::find(pool.begin(), pool.end(), seen.choiceAll), pool.end()) << seen.choiceAll;
  EXPECT_EQ(seen.ultimateMax, rm_Munker);
}

}  // namespace
